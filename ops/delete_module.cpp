#include "ops/delete_module.h"

#include <windows.h>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/module_name.h"

namespace {

const size_t kQuestionSize = 1024;

// Anything but a number 0 asks, a missing setting included.
bool WarnOnDelete() { return ReadNumberSetting(0, kModuleName, "WarnOnDelete", 1) != 0; }

bool Confirmed(const char* module) {
    const char* original = "Are you sure you want to delete module \"%s\"?";
    char question[kQuestionSize];
    FormatText(question, sizeof question, CheckedFormat(Translate(original), original), module);
    return MessageBoxA(nullptr, question, Translate("Confirm Module Deletion"), MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace

bool DeleteModule(const char* module, HostContact contact, bool noQuestion) {
    // Nothing to delete: no question either.
    if (ModuleIsEmpty(contact, module)) return false;
    if (!noQuestion && WarnOnDelete() && !Confirmed(module)) return false;
    // The names are taken after the question, so what was written while it
    // was open goes as well.
    NameList settings;
    bool listed = ListSettings(contact, module, &settings);
    if (listed)
        for (const NameNode* node = settings.head; node; node = node->next) DeleteSetting(contact, module, node->text);
    FreeNameList(&settings);
    return listed;
}

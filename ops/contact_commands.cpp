#include "ops/contact_commands.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_walk.h"
#include "ops/copy_module.h"
#include "plugin/host.h"
#include "ui/main/settings_list.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

const size_t kQuestionSize = 1024;

// The host's own contact-list setting: a number whose first byte is 0 means
// contacts go without a question. A text or a blob there is no such number.
bool ConfirmationWanted() {
    ReadValue confirm(0, "CList", "ConfirmDelete");
    if (!confirm.ok()) return true;
    uint8_t type = confirm.value().type;
    bool number = type == kTypeByte || type == kTypeWord || type == kTypeDword;
    return !(number && confirm.value().byteValue == 0);
}

bool UserAgrees(const char* label) {
    char question[kQuestionSize];
    const char* original = "Are you sure you want to delete contact \"%s\"?";
    snprintf(question, sizeof question, CheckedFormat(Translate(original), original), label);
    return MessageBoxA(nullptr, question, Translate("Confirm Contact Delete"), MB_YESNO | MB_ICONWARNING) == IDYES;
}

}  // namespace

bool DeleteContact(const char* label, HostContact contact) {
    if (ConfirmationWanted() && !UserAgrees(label)) return false;
    UndoStep step(UndoLabel("Delete contact \"%s\"", label));
    // What the contact holds is read for the journal only when a step records it.
    std::vector<SettingChange> held;
    if (JournalRecording()) held = ReadContactSettings(contact);
    if (!DeleteHostContact(contact)) return false;
    JournalContactDeleted(contact, std::move(held));
    return true;
}

HostContact CloneContact(HostContact source, const char* label) {
    UndoStep step(UndoLabel("Clone contact \"%s\"", label));
    HostContact clone = AddHostContact();
    if (!clone) return 0;
    JournalContactAdded(clone);
    NameList modules;
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        ShowError("Error Loading Module List");
        return 0;
    }
    for (const NameNode* module = modules.head; module; module = module->next)
        CopyModule(module->text, source, clone);
    FreeNameList(&modules);
    return clone;
}

/*
 * Renames a module of one contact by moving its settings one by one: each is read, written under
 * the new name and then deleted under the old. RenameModule settles everything that can refuse the
 * change first, so the undo step is opened only when moving is about to start. The setting names
 * are listed before the first write and freed on each way out.
 */
#include "ops/rename_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/host_limits.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "ui/main/settings_list.h"
#include "ui/messages.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {


// Settings of the moved module replace same-named ones of the module it joins.
bool MergeWanted(const char* newName) {
    const char* original = "Module \"%s\" already exists. Merge into it? Settings with the same name will be replaced.";
    return ConfirmReplacing(original, newName, Translate("Confirm Module Merge"));
}

// Settings of other types are not moved and stay under the old name.
bool Moved(uint8_t type) {
    return type == kTypeByte || type == kTypeWord || type == kTypeDword || type == kTypeString ||
           type == kTypeBlob;
}

// True when the setting now lives under the new module name only.
bool MoveSetting(HostContact contact, const char* oldName, const char* newName, const char* setting) {
    ReadValue read(contact, oldName, setting);
    if (!read.ok() || !Moved(read.value().type)) return false;
    // What the host did not store stays where it was.
    if (WriteSettingValue(contact, newName, setting, read.value()) != 0) return false;
    // Deleting comes last, so the value is under at least one of the two names throughout.
    DeleteSetting(contact, oldName, setting);
    return true;
}

}  // namespace

bool RenameModule(const char* oldName, const char* newName, HostContact contact) {
    if (!newName[0] || strcmp(oldName, newName) == 0) return false;
    if (strnlen(newName, kMaxModuleNameLength + 1) > kMaxModuleNameLength) {
        ShowError("The module name is too long!");
        return false;
    }
    NameList settings;
    if (!ListSettings(contact, oldName, &settings)) {
        FreeNameList(&settings);
        ShowError("Error Loading Setting List");
        return false;
    }
    // Asked only once the old module is known to be listable, so nobody confirms a merge that
    // cannot begin.
    if (!ModuleIsEmpty(contact, newName) && !MergeWanted(newName)) {
        FreeNameList(&settings);
        return false;
    }
    UndoStep step(UndoLabel("Rename module \"%s\" to \"%s\"", oldName, newName));
    // One success is enough. If three of five settings move and two cannot be stored, the result
    // is true and the contact holds both modules.
    bool moved = false;
    for (const NameNode* node = settings.head; node; node = node->next)
        if (MoveSetting(contact, oldName, newName, node->text)) moved = true;
    FreeNameList(&settings);
    return moved;
}

#include "ops/rename_module.h"

#include <cstdlib>
#include <cstring>

#include "config/known_modules.h"
#include "db/host_limits.h"
#include "db/names.h"
#include "db/read_value.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

// The tree's images of a known and of an unknown module, closed and open.
const int kKnownImage = 1;
const int kKnownOpenImage = 2;
const int kUnknownImage = 5;
const int kUnknownOpenImage = 6;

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
    DeleteSetting(contact, oldName, setting);
    return true;
}

bool ReadModuleItem(HWND tree, HTREEITEM item, char* label, size_t size, TreeItemData** data) {
    TVITEMA read = {};
    read.mask = TVIF_TEXT | TVIF_PARAM;
    read.hItem = item;
    read.pszText = label;
    read.cchTextMax = static_cast<int>(size);
    if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return false;
    *data = reinterpret_cast<TreeItemData*>(read.lParam);
    return IsModuleItem(*data);
}

// A module item has no children; the tree's deletion notice releases its record.
void RemoveItem(HWND tree, HTREEITEM item, TreeItemData*) { TreeView_DeleteItem(tree, item); }

// The module a merge went into already had its item beside the renamed one.
void RemoveOtherItemsNamed(HWND tree, HTREEITEM keep, HostContact contact, const char* label) {
    HTREEITEM parent = TreeView_GetParent(tree, keep);
    HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree);
    while (item) {
        HTREEITEM next = TreeView_GetNextSibling(tree, item);
        char text[kTreeWalkLabelSize] = "";
        TreeItemData* data = nullptr;
        if (item != keep && ReadModuleItem(tree, item, text, sizeof text, &data) && data->contact == contact &&
            strcmp(text, label) == 0)
            RemoveItem(tree, item, data);
        item = next;
    }
}

void Relabel(HWND tree, HTREEITEM item, TreeItemData* data, const char* label) {
    bool known = IsKnownModule(label) != 0;
    data->kind = known ? kItemKnownModule : kItemUnknownModule;
    TVITEMA change = {};
    change.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    change.hItem = item;
    change.pszText = const_cast<char*>(label);
    change.iImage = known ? kKnownImage : kUnknownImage;
    change.iSelectedImage = known ? kKnownOpenImage : kUnknownOpenImage;
    SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
    HTREEITEM parent = TreeView_GetParent(tree, item);
    if (parent) SendMessageA(tree, TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(parent));
}

// A list that showed either module shows the merged one.
void FollowInSettingsList(HWND list, HostContact contact, const char* oldName, const char* newName) {
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    if (!shown || !shown->module || shown->contact != contact) return;
    if (strcmp(shown->module, oldName) == 0 || strcmp(shown->module, newName) == 0)
        FillSettingsList(list, contact, newName);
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
    UndoStep step(UndoLabel("Rename module \"%s\" to \"%s\"", oldName, newName));
    bool moved = false;
    for (const NameNode* node = settings.head; node; node = node->next)
        if (MoveSetting(contact, oldName, newName, node->text)) moved = true;
    FreeNameList(&settings);
    return moved;
}

void FollowModuleRename(HWND tree, HTREEITEM item, const char* oldName, const char* newName) {
    TreeItemData* data = GetTreeItemData(tree, item);
    if (!IsModuleItem(data)) return;
    HostContact contact = data->contact;
    if (!ModuleIsEmpty(contact, oldName)) {
        // Settings stayed behind under the old name: show the database as it is.
        RefreshTree(tree);
        return;
    }
    RemoveOtherItemsNamed(tree, item, contact, newName);
    Relabel(tree, item, data, newName);
    FollowInSettingsList(GetDlgItem(GetParent(tree), IDC_SETTINGS), contact, oldName, newName);
}

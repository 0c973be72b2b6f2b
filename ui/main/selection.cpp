/*
 * Answers what the main window's tree has selected, reading the selected item's label and record
 * afresh on each call and keeping nothing in between.
 */
#include "ui/main/selection.h"

#include <commctrl.h>

#include "db/host_limits.h"
#include "res/resource.h"
#include "ui/main/tree.h"

bool SelectedContactAndModule(HWND mainWindow, HostContact* contact, std::string* module) {
    char label[kMaxModuleNameLength + 1] = "";
    TreeItemData* data = nullptr;
    if (!SelectedTreeItem(mainWindow, label, sizeof label, &data)) return false;
    // Items of other kinds are refused before either output is written.
    if (data->kind != kItemContact && !IsModuleItem(data)) return false;
    *contact = data->contact;
    module->assign(IsModuleItem(data) ? label : "");
    return true;
}

bool SelectedTreeItem(HWND mainWindow, char* label, size_t size, TreeItemData** data) {
    HWND tree = GetDlgItem(mainWindow, IDC_TREE);
    HTREEITEM item = tree ? TreeView_GetSelection(tree) : nullptr;
    // An item without a record counts as no selection, so after true the caller can use the record
    // unchecked.
    return item && ReadTreeItem(tree, item, label, size, data) && *data;
}

std::string SelectedModuleContactLabel(HWND mainWindow, HostContact contact) {
    HWND tree = GetDlgItem(mainWindow, IDC_TREE);
    HTREEITEM module = tree ? TreeView_GetSelection(tree) : nullptr;
    HTREEITEM parent = module ? TreeView_GetParent(tree, module) : nullptr;
    char label[kTreeLabelSize] = "";
    TreeItemData* data = nullptr;
    // The parent's label is used only when its record names the same contact.
    if (parent && ReadTreeItem(tree, parent, label, sizeof label, &data) && data && data->contact == contact)
        return label;
    return std::string();
}

/*
 * Carries the tree's state over a rebuild in two calls: SaveTreeShape reads the old items and
 * RestoreTreeShape applies the result to the new ones. Item handles do not outlive their items, so
 * the shape holds contact handles and module labels, and each item is looked up again afterwards.
 * A contact's module items may not exist yet when they are needed; expanding and selecting both
 * create them through SyncModuleItems first.
 */
#include "ui/main/tree_shape.h"

#include <commctrl.h>

#include <cstring>

#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree_item_data.h"
#include "ui/main/tree_items.h"

namespace {

bool Expanded(HWND tree, HTREEITEM item) {
    return item && (TreeView_GetItemState(tree, item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

HostContact ContactOf(HWND tree, HTREEITEM item) {
    const TreeItemData* data = item ? GetTreeItemData(tree, item) : nullptr;
    return data ? data->contact : 0;
}

void SaveSelection(HWND tree, TreeShape* shape) {
    HTREEITEM item = TreeView_GetSelection(tree);
    char label[kTreeLabelSize] = "";
    TreeItemData* data = nullptr;
    // Without a readable item "selected" stays false, and the restore then leaves the selection
    // alone.
    if (!item || !ReadTreeItem(tree, item, label, sizeof label, &data) || !data) return;
    shape->selected = true;
    shape->selectedContacts = data->kind == kItemContacts;
    shape->contact = data->contact;
    HTREEITEM contactItem = item;
    if (IsModuleItem(data)) {
        shape->module = label;
        // Neighbours are taken at contact level, so a module item steps up to its contact first.
        contactItem = TreeView_GetParent(tree, item);
        HWND list = GetDlgItem(GetParent(tree), IDC_SETTINGS);
        const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
        shape->listShowedModule = ShowsModule(shown, data->contact, label);
    }
    // With contacts A, B, C and B selected, the neighbours become C, then A.
    if (shape->contact == 0 || !contactItem) return;
    if (HTREEITEM next = TreeView_GetNextSibling(tree, contactItem)) shape->neighbours.push_back(ContactOf(tree, next));
    if (HTREEITEM previous = TreeView_GetPrevSibling(tree, contactItem))
        shape->neighbours.push_back(ContactOf(tree, previous));
}


void ExpandItem(HWND tree, HTREEITEM item, HostContact contact) {
    // An item without children cannot be expanded, so the module items have to be made before the
    // message goes out.
    if (contact != 0 && !TreeView_GetChild(tree, item)) SyncModuleItems(tree, item, contact);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
}

// The item to select again, or none.
HTREEITEM SelectionTarget(HWND tree, const TreeShape& shape) {
    if (shape.selectedContacts) return ContactsItem(tree);
    HTREEITEM contact = FindContactItem(tree, shape.contact);
    if (contact && !shape.module.empty()) {
        // The module can only be found by its label once the contact has its module items.
        if (shape.contact != 0 && !TreeView_GetChild(tree, contact)) SyncModuleItems(tree, contact, shape.contact);
        if (HTREEITEM module = FindChildLabelled(tree, contact, shape.module.c_str())) return module;
    }
    if (contact) return contact;
    for (HostContact neighbour : shape.neighbours)
        if (HTREEITEM item = FindContactItem(tree, neighbour)) return item;
    return nullptr;
}

}  // namespace

TreeShape SaveTreeShape(HWND tree) {
    TreeShape shape;
    HTREEITEM settings = SettingsItem(tree);
    HTREEITEM contacts = ContactsItem(tree);
    shape.settingsExpanded = Expanded(tree, settings);
    shape.contactsExpanded = Expanded(tree, contacts);
    // A contact whose item is not found yields a null handle, which Expanded counts as collapsed.
    for (HostContact contact : OpenedContacts())
        if (Expanded(tree, FindContactItem(tree, contact))) shape.expanded.push_back(contact);
    SaveSelection(tree, &shape);
    HWND focus = GetFocus();
    HWND window = GetParent(tree);
    // The tree's label editor goes with the rebuild: the focus goes back to the tree.
    if (focus && GetParent(focus) == tree) focus = tree;
    // A focus outside the main window is not recorded, so the restore does not pull it away from
    // there.
    if (focus && IsChild(window, focus)) shape.focus = focus;
    return shape;
}

void RestoreTreeShape(HWND tree, const TreeShape& shape) {
    SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
    // Contacts first, while "Contacts" is still collapsed: the control does
    // far less for items out of view.
    for (HostContact contact : shape.expanded)
        if (HTREEITEM item = FindContactItem(tree, contact)) ExpandItem(tree, item, contact);
    if (shape.settingsExpanded)
        if (HTREEITEM settings = SettingsItem(tree)) ExpandItem(tree, settings, 0);
    if (shape.contactsExpanded)
        if (HTREEITEM contacts = ContactsItem(tree)) ExpandItem(tree, contacts, 0);
    HTREEITEM target = shape.selected ? SelectionTarget(tree, shape) : nullptr;
    if (target) TreeView_SelectItem(tree, target);
    // Nothing was painted while redrawing was off, so the whole tree is invalidated once it is on
    // again.
    SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(tree, nullptr, TRUE);
    if (target) TreeView_EnsureVisible(tree, target);
    const TreeItemData* data = target ? GetTreeItemData(tree, target) : nullptr;
    // When the selection fell back to a contact or a neighbour, the target is no longer the saved
    // module and the list is not filled with it.
    if (shape.listShowedModule && IsModuleItem(data) && data->contact == shape.contact)
        FillSettingsList(GetDlgItem(GetParent(tree), IDC_SETTINGS), shape.contact, shape.module.c_str());
    // The control may have been destroyed or hidden since the shape was saved.
    if (shape.focus && IsWindow(shape.focus) && IsWindowVisible(shape.focus)) SetFocus(shape.focus);
}

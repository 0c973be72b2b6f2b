#include "ui/main/tree_commands.h"

#include <commctrl.h>

#include <cstdio>

#include "compare/compare_window.h"
#include "db/value_text.h"
#include "ops/add_module_dialog.h"
#include "ops/add_to_known_modules.h"
#include "ops/contact_commands.h"
#include "ops/copy_module_dialog.h"
#include "ops/delete_module.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "search/find_dialog.h"
#include "transfer/export.h"
#include "transfer/import_dialog.h"
#include "transfer/import_file.h"
#include "ui/edit/clipboard_commands.h"
#include "ui/main/list_filter.h"
#include "ui/main/settings_list.h"
#include "ui/main/tree.h"
#include "ui/main/tree_items.h"
#include "ui/keys.h"
#include "ui/popup_menu.h"
#include "undo/journal.h"
#include "undo/undo_commands.h"
#include "undo/label.h"
#include "watch/watch_list.h"
#include "watch/watch_store.h"
#include "watch/watch_window.h"
#include "ui/subclass.h"



namespace {

const size_t kCaptionSize = 1024;
const int kNoMenu = -1;

// The item a command acts on, read once. Labels are read whole: a module
// name may take the database's full 255 bytes.
struct TreeTarget {
    HTREEITEM item = nullptr;
    char label[kTreeLabelSize] = "";
    TreeItemData* data = nullptr;
};

bool ReadTarget(HWND tree, HTREEITEM item, TreeTarget* target) {
    target->item = item;
    return item && ReadTreeItem(tree, item, target->label, sizeof target->label, &target->data) && target->data;
}

int MenuPosition(const TreeItemData& data) {
    if (data.kind == kItemContact && data.contact != 0) return POS_CONTEXT_CONTACT;
    if (IsModuleItem(&data)) return POS_CONTEXT_MODULE;
    if (data.kind == kItemContact) return POS_CONTEXT_NULL_CONTACT;
    return kNoMenu;
}

HWND ListOf(HWND mainWindow) { return GetDlgItem(mainWindow, IDC_SETTINGS); }

void ToggleModuleWatch(const TreeTarget& target, int found) {
    ToggleStoredWatch(target.data->contact, target.label, nullptr, found);
    RefillWatchWindow();
}

// Deletes the module of the item's contact, asking first as the preferences
// say; when it is gone, so are its item (and with it the item's record, on
// the tree's deletion notice) and the rows of the list, and the selection
// goes to the contact.
void DeleteModuleItem(HWND tree, const TreeTarget& target) {
    UndoStep step(UndoLabel("Delete module \"%s\"", target.label));
    HostContact contact = target.data->contact;
    if (!DeleteModule(target.label, contact, false)) return;
    FollowModulesChanged(tree, contact);
}

void OpenAddModule(HWND mainWindow, const TreeTarget& target) {
    HWND dialog = OpenAddModuleDialog(mainWindow, target.data->contact);
    if (!dialog) return;
    char caption[kCaptionSize];
    const char* original = "Add module to contact \"%s\"";
    snprintf(caption, sizeof caption, CheckedFormat(Translate(original), original), target.label);
    SetWindowTextA(dialog, caption);
}

void RunModuleCommand(HWND tree, const TreeTarget& target, UINT command, int watch) {
    HostContact contact = target.data->contact;
    switch (command) {
        case ID_MODULE_RENAME:
            SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(target.item));
            break;
        case ID_MODULE_COPY_TO_CONTACT:
            OpenCopyModuleDialog(target.label, contact);
            break;
        case ID_MODULE_WATCH:
            ToggleModuleWatch(target, watch);
            break;
        case ID_MODULE_EXPORT:
            ExportSettings(contact, target.label);
            break;
        case ID_MODULE_DELETE:
            DeleteModuleItem(tree, target);
            break;
        case ID_MODULE_ADD_TO_KNOWN:
            AddToKnownModules(target.label);
            break;
    }
}

// The "Contact menu" and the "NULL contact menu" share their commands; the
// "Settings" item's contact is 0.
void RunContactCommand(HWND mainWindow, HWND tree, const TreeTarget& target, UINT command) {
    HostContact contact = target.data->contact;
    switch (command) {
        case ID_CONTACT_CLONE:
            if (HostContact clone = CloneContact(contact, target.label)) AddContactItem(tree, clone);
            break;
        case ID_CONTACT_DELETE:
            if (DeleteContact(target.label, contact)) RemoveContactItem(tree, target.item, contact);
            break;
        case ID_CONTACT_EXPORT:
            ExportSettings(contact, nullptr);
            break;
        case ID_CONTACT_IMPORT_FROM_FILE:
            ImportFromFile(contact);
            break;
        case ID_CONTACT_IMPORT_FROM_TEXT:
            OpenImportTextDialog(contact);
            break;
        case ID_CONTACT_ADD_MODULE:
            OpenAddModule(mainWindow, target);
            break;
    }
}

// Shows the settings of the selected item when it is a module, or nothing.
void FollowSelection(HWND tree) {
    HWND list = ListOf(GetParent(tree));
    TreeTarget selected;
    if (ReadTarget(tree, TreeView_GetSelection(tree), &selected) && IsModuleItem(selected.data)) {
        FillSettingsList(list, selected.data->contact, selected.label);
    } else {
        ClearSettingsList(list);
    }
}

// Acts on a released key. False when the message should just go on, without
// the selection being followed.
bool OnKeyReleased(HWND tree, WPARAM key) {
    TreeTarget target;
    if (!ReadTarget(tree, TreeView_GetSelection(tree), &target)) return false;
    HostContact contact = target.data->contact;
    switch (key) {
        case VK_DELETE:
            if (IsModuleItem(target.data)) {
                DeleteModuleItem(tree, target);
            } else if (target.data->kind == kItemContact && contact != 0) {
                if (!DeleteContact(target.label, contact)) return false;
                RemoveContactItem(tree, target.item, contact);
            }
            return true;
        case VK_F2:
            if (IsModuleItem(target.data))
                SendMessageA(tree, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(target.item));
            return true;
        case VK_F5:
            RefreshTree(tree);
            return false;
        case VK_F3:
            OpenFindDialog(tree);
            return false;
        case VK_UP:
        case VK_DOWN:
            return true;
    }
    return false;
}

// Ctrl+C copies the selected item as export text, Ctrl+L goes to the filter.
bool OnEditKey(HWND tree, WPARAM key) {
    if (!KeyHeld(VK_CONTROL) || KeyHeld(VK_SHIFT)) return false;
    if (key == 'C') RunClipboardCommand(GetParent(tree), ID_EDIT_COPY, true);
    if (key == 'L') FocusFilterBox(GetParent(tree));
    return key == 'C' || key == 'L';
}

// Shift+F10 or the Apps key: the selected item's menu, below its label.
void ShowKeyboardMenu(HWND tree) {
    HTREEITEM item = TreeView_GetSelection(tree);
    if (!item) return;
    TreeView_EnsureVisible(tree, item);
    RECT label = {};
    POINT place = {0, 0};
    if (TreeView_GetItemRect(tree, item, &label, TRUE)) place = {label.left, label.bottom};
    ClientToScreen(tree, &place);
    TreeItemMenu(GetParent(tree), tree, item, &place);
}

bool IsCommandKey(WPARAM key) {
    return key == VK_DELETE || key == VK_F2 || key == VK_F3 || key == VK_F5 || key == VK_UP || key == VK_DOWN;
}

}  // namespace

void TreeContextMenu(HWND mainWindow, NMHDR* notification) {
    HWND tree = notification->hwndFrom;
    TreeItemMenu(mainWindow, tree, TreeItemAtMessage(tree), nullptr);
}

void TreeItemMenu(HWND mainWindow, HWND tree, HTREEITEM item, const POINT* place) {
    TreeTarget target;
    if (!ReadTarget(tree, item, &target)) return;
    int position = MenuPosition(*target.data);
    if (position == kNoMenu) return;
    HMENU menu = LoadMenuA(gPlugin.instance, MAKEINTRESOURCEA(IDM_CONTEXT));
    if (!menu) return;
    // The whole menu first, then the pop-up shown.
    TranslateMenuItems(menu);
    HMENU popup = GetSubMenu(menu, position);
    TranslateMenuItems(popup);
    if (position == POS_CONTEXT_MODULE && FindWatch(target.data->contact, target.label, nullptr) != kNoWatch)
        CheckMenuItem(popup, ID_MODULE_WATCH, MF_BYCOMMAND | MF_CHECKED);
    UINT command = place ? TrackMenuAt(popup, mainWindow, *place) : TrackMenuAtCursor(popup, mainWindow);
    DestroyMenu(menu);
    // Showing the menu let other messages in: the item may be gone, and the
    // watch list may have moved, so the watch is looked up again.
    TreeTarget chosen;
    if (!command || !ReadTarget(tree, target.item, &chosen) || chosen.data != target.data) return;
    if (position == POS_CONTEXT_MODULE) {
        RunModuleCommand(tree, chosen, command, FindWatch(chosen.data->contact, chosen.label, nullptr));
    } else {
        RunContactCommand(mainWindow, tree, chosen, command);
    }
}

LRESULT CALLBACK TreeSubclassProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HandleUndoKey(GetParent(tree), message, wParam)) return 0;
    if (IsCompareKey(message, wParam)) {
        OpenCompareWindow(GetParent(tree));
        return 0;
    }
    if (message == WM_KEYDOWN && OnEditKey(tree, wParam)) return 0;
    // The characters those keys type would start the tree's search by typing.
    if (message == WM_CHAR && (wParam == 0x03 || wParam == 0x0C) && KeyHeld(VK_CONTROL)) return 0;
    if (IsKeyboardMenuRequest(message, wParam, lParam)) {
        ShowKeyboardMenu(tree);
        return 0;
    }
    if (message == WM_KEYUP && IsCommandKey(wParam)) {
        if (OnKeyReleased(tree, wParam)) FollowSelection(tree);
    } else if (message == WM_RBUTTONDOWN) {
        if (HTREEITEM item = TreeItemAtMessage(tree))
            SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }
    return CallPreviousProc(tree, message, wParam, lParam);
}

// The settings list's commands: its context menu, clicks and keys. Every
// command acts on the contact and module the list shows; the list follows the
// writes through the host's change notifications.
#include "ui/edit/settings_commands.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compare/compare_window.h"
#include "db/read_value.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "search/find_dialog.h"
#include "ui/edit/clipboard_commands.h"
#include "ui/edit/convert.h"
#include "ui/edit/edit_dialog.h"
#include "ui/edit/in_place_edit.h"
#include "ui/keys.h"
#include "ui/main/list_filter.h"
#include "ui/main/settings_list.h"
#include "ui/popup_menu.h"
#include "undo/journal.h"
#include "undo/undo_commands.h"
#include "undo/label.h"
#include "watch/watch_list.h"
#include "watch/watch_store.h"
#include "watch/watch_window.h"
#include "plugin/module_name.h"
#include "ui/subclass.h"



namespace {

const int kTypeTextSize = 8;

// Item positions of the row menu before it is trimmed.
const int kItemEdit = 0;
const int kItemFirstSeparator = 1;
const int kItemConvert = 3;
const int kItemEncryption = 4;
const int kItemWatch = 6;

std::string RowType(HWND list, int row) {
    char type[kTypeTextSize] = "";
    ListView_GetItemText(list, row, 2, type, sizeof type);
    return type;
}

int SelectedCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0)); }

// Editing in place is off when "DontAllowInLineEdit" says so, and before
// version 5 of the operating system.
bool InPlaceEditingAllowed() {
    if (ReadNumberSetting(0, kModuleName, "DontAllowInLineEdit", 0) != 0) return false;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version.dwMajorVersion >= 5;
}

void CommitEditor(SettingsListData* data) {
    if (data && data->inPlaceEditor) SendMessageA(data->inPlaceEditor, WM_COMMAND, IDOK, 0);
}

struct Hit {
    int row;
    int column;
    bool onIcon;
};

Hit HitTest(HWND list, POINT point) {
    LVHITTESTINFO hit = {};
    hit.pt = point;
    SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    bool onRow = hit.iItem >= 0 && (hit.flags & LVHT_ONITEM);
    return Hit{onRow ? hit.iItem : -1, hit.iSubItem, (hit.flags & LVHT_ONITEMICON) != 0};
}

uint8_t NewType(UINT command) {
    switch (command) {
        case ID_SETTING_NEW_BYTE: return kTypeByte;
        case ID_SETTING_NEW_WORD: return kTypeWord;
        case ID_SETTING_NEW_DWORD: return kTypeDword;
        case ID_SETTING_NEW_STRING: return kTypeString;
        default: return 0;
    }
}

// The menu shows at the pointer for a click, at the row for a key (place given).
UINT TrackMenu(HMENU popup, HWND mainWindow, const POINT* place) {
    return place ? TrackMenuAt(popup, mainWindow, *place) : TrackMenuAtCursor(popup, mainWindow);
}

void ShowNewMenu(HWND mainWindow, const SettingsListData& data, const POINT* place) {
    HMENU menu = LoadMenuA(gPlugin.instance, MAKEINTRESOURCEA(IDM_CONTEXT));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, POS_CONTEXT_NEW_ITEM);
    TranslateMenuItems(popup);
    UINT command = TrackMenu(popup, mainWindow, place);
    DestroyMenu(menu);
    if (uint8_t type = NewType(command)) OpenNewSettingDialog(data.contact, data.module, type, mainWindow);
}

// Removes the row menu's items that do not apply to this row, or to several rows.
void TrimRowMenu(HMENU popup, const std::string& type, int selected) {
    auto remove = [&](std::initializer_list<int> positions) {
        for (int position : positions) DeleteMenu(popup, static_cast<UINT>(position), MF_BYPOSITION);
    };
    if (selected > 1) {
        remove({kItemWatch, kItemEncryption, kItemConvert, kItemFirstSeparator, kItemEdit});
        return;
    }
    if (type == Translate("STRING")) {
        remove({kItemConvert});
    } else if (type == Translate("BYTE") || type == Translate("WORD") || type == Translate("DWORD")) {
        UINT own = type == Translate("BYTE") ? ID_SETTING_CONVERT_BYTE
                   : type == Translate("WORD") ? ID_SETTING_CONVERT_WORD
                                               : ID_SETTING_CONVERT_DWORD;
        DeleteMenu(GetSubMenu(popup, kItemConvert), own, MF_BYCOMMAND);
        remove({kItemEncryption});
    } else if (type == Translate("BLOB")) {
        remove({kItemEncryption, kItemConvert, kItemFirstSeparator, kItemEdit});
    }
}

// The row then shows what the database holds: the new type, or the old one
// when nothing was converted.
void Convert(HWND list, const SettingsListData& data, const std::string& name, UINT command) {
    UndoStep step(UndoLabel("Convert setting \"%s\"", name.c_str()));
    ConvertSetting(data.contact, data.module, name.c_str(), static_cast<int>(command - ID_SETTING_CONVERT_BYTE));
    UpdateSettingRow(list, data.contact, data.module, name.c_str());
}

// Decodes or encodes the stored text through the host, to show it or to store it.
void Crypt(const SettingsListData& data, const std::string& name, UINT command) {
    ReadValue read(data.contact, data.module, name.c_str());
    if (!read.ok() || read.value().type != kTypeString) return;
    std::vector<char> copy(read.value().text, read.value().text + strlen(read.value().text) + 1);
    bool decode = command == ID_SETTING_VIEW_DECRYPTED || command == ID_SETTING_DECRYPT;
    CallHostService(decode ? "DB/Crypt/DecodeString" : "DB/Crypt/EncodeString", copy.size(),
                    reinterpret_cast<HostLParam>(copy.data()));
    if (command == ID_SETTING_VIEW_DECRYPTED || command == ID_SETTING_VIEW_ENCRYPTED) {
        MessageBoxA(nullptr, copy.data(), decode ? "Decoded string.." : "Encoded string..", MB_OK);
    } else {
        UndoStep step(UndoLabel(decode ? "Decrypt setting \"%s\"" : "Encrypt setting \"%s\"", name.c_str()));
        WriteStringSetting(data.contact, data.module, name.c_str(), copy.data());
    }
}

void ToggleWatch(const SettingsListData& data, const std::string& name, int found) {
    ToggleStoredWatch(data.contact, data.module, name.c_str(), found);
    RefillWatchWindow();
}

// Every selected name is taken before the first delete: each delete removes
// its row from the list at once.
void DeleteSelected(HWND list, const SettingsListData& data, int row) {
    int selected = SelectedCount(list);
    if (selected == 0) return;
    if (selected == 1) {
        std::string name = SettingRowName(list, row);
        UndoStep step(UndoLabel("Delete setting \"%s\"", name.c_str()));
        DeleteSetting(data.contact, data.module, name.c_str());
        return;
    }
    std::vector<std::string> names = SelectedSettingNames(list);
    // The record may go while the rows change; the contact and module are kept.
    HostContact contact = data.contact;
    std::string module = data.module;
    UndoStep step(UndoLabel("Delete %s settings", GroupedCount(names.size()).c_str()));
    for (const std::string& name : names) DeleteSetting(contact, module.c_str(), name.c_str());
}

void RunRowCommand(HWND mainWindow, HWND list, const SettingsListData& data, int row, const std::string& name,
                   UINT command, int watch) {
    switch (command) {
        case ID_SETTING_EDIT:
            OpenEditSettingDialog(data.contact, data.module, name.c_str());
            break;
        case ID_SETTING_CONVERT_BYTE:
        case ID_SETTING_CONVERT_WORD:
        case ID_SETTING_CONVERT_DWORD:
        case ID_SETTING_CONVERT_STRING:
            Convert(list, data, name, command);
            break;
        case ID_SETTING_VIEW_DECRYPTED:
        case ID_SETTING_VIEW_ENCRYPTED:
        case ID_SETTING_DECRYPT:
        case ID_SETTING_ENCRYPT:
            Crypt(data, name, command);
            break;
        case ID_SETTING_WATCH:
            ToggleWatch(data, name, watch);
            break;
        case ID_SETTING_DELETE:
            DeleteSelected(list, data, row);
            break;
        default:
            if (uint8_t type = NewType(command)) OpenNewSettingDialog(data.contact, data.module, type, mainWindow);
            break;
    }
}

void OnDoubleClick(HWND list, SettingsListData* data, POINT point) {
    Hit hit = HitTest(list, point);
    if (hit.row < 0) return;
    if ((hit.column == 0 || hit.column == 1) && !hit.onIcon && InPlaceEditingAllowed()) {
        BeginInPlaceEdit(list, hit.row, hit.column);
        return;
    }
    CommitEditor(data);
    data = GetSettingsListData(list);
    if (!data) return;
    OpenEditSettingDialog(data->contact, data->module, SettingRowName(list, hit.row).c_str());
}

void OnClick(HWND list, SettingsListData* data, POINT point) {
    if (!InPlaceEditingAllowed()) return;
    Hit hit = HitTest(list, point);
    bool nameOrData = hit.column == 0 || hit.column == 1;
    if (hit.row >= 0 && nameOrData && !hit.onIcon && hit.row == data->lastClickedRow) {
        BeginInPlaceEdit(list, hit.row, hit.column);
        return;
    }
    CommitEditor(data);
    data = GetSettingsListData(list);
    if (data) data->lastClickedRow = hit.row >= 0 ? hit.row : kNoRow;
}

// Fetches the list's record for a key, or says that there is none.
SettingsListData* RecordForKey(HWND list) {
    SettingsListData* data = GetSettingsListData(list);
    if (!data) MessageBoxA(nullptr, "ERROR...", kModuleName, MB_OK);
    return data;
}

int SelectionMark(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0)); }

// The row a key's menu is for: the focused row when it is selected, else the
// first selected one; kNoRow with none selected.
int KeyboardMenuRow(HWND list) {
    int focused = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0 && (ListView_GetItemState(list, focused, LVIS_SELECTED) & LVIS_SELECTED)) return focused;
    return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Shift+F10 or the Apps key: the menu a right click on the row would open,
// shown below the row's label (or at the list's corner for the "new" menu).
void ShowKeyboardMenu(HWND list) {
    int row = KeyboardMenuRow(list);
    POINT place = {0, 0};
    RECT cell = {};
    cell.left = LVIR_LABEL;
    if (row >= 0) {
        SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        if (SendMessageA(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)))
            place = {cell.left, cell.bottom};
    }
    ClientToScreen(list, &place);
    ShowRowMenu(GetParent(list), list, row, &place);
}

// The "&Edit" keys of the list; true when the key was one of them.
bool OnEditKey(HWND list, WPARAM key) {
    if (!KeyHeld(VK_CONTROL)) return false;
    HWND mainWindow = GetParent(list);
    switch (key) {
        case 'C':
            RunClipboardCommand(mainWindow, KeyHeld(VK_SHIFT) ? ID_EDIT_COPY_PATH : ID_EDIT_COPY, false);
            return true;
        case 'V':
            RunClipboardCommand(mainWindow, ID_EDIT_PASTE, false);
            return true;
        case 'L':
            FocusFilterBox(mainWindow);
            return true;
    }
    return false;
}

// The characters Ctrl+C, Ctrl+V and Ctrl+L type: the list's search by typing
// must not take them as a name's first letter.
bool IsEditKeyCharacter(WPARAM character) { return character == 0x03 || character == 0x16 || character == 0x0C; }

// True when the key was consumed.
bool OnKeyDown(HWND list, WPARAM key) {
    if (OnEditKey(list, key)) return true;
    switch (key) {
        case VK_DELETE: {
            SettingsListData* data = RecordForKey(list);
            if (!data || SelectedCount(list) == 0) return false;
            DeleteSelected(list, *data, SelectionMark(list));
            return true;
        }
        case VK_F2: {
            if (SelectedCount(list) != 1) return false;
            SettingsListData* data = GetSettingsListData(list);
            if (!data) return false;
            OpenEditSettingDialog(data->contact, data->module, SettingRowName(list, SelectionMark(list)).c_str());
            return true;
        }
        case VK_F5: {
            SettingsListData* data = RecordForKey(list);
            if (!data) return false;
            std::string module = data->module;      // the reload replaces the record
            FillSettingsList(list, data->contact, module.c_str());
            return true;
        }
        case VK_F3:
            OpenFindDialog(list);       // a new Find dialog each time; the key goes on to the list
            return false;
    }
    return false;
}

}  // namespace

void ShowSettingContextMenu(HWND mainWindow, NMHDR* notification) {
    HWND list = notification->hwndFrom;
    Hit hit = HitTest(list, reinterpret_cast<NMITEMACTIVATE*>(notification)->ptAction);
    ShowRowMenu(mainWindow, list, hit.row, nullptr);
}

void ShowRowMenu(HWND mainWindow, HWND list, int row, const POINT* place) {
    SettingsListData* data = GetSettingsListData(list);
    if (!data) return;
    if (row < 0) {
        ShowNewMenu(mainWindow, *data, place);
        return;
    }
    HMENU menu = LoadMenuA(gPlugin.instance, MAKEINTRESOURCEA(IDM_CONTEXT));
    if (!menu) return;
    HMENU popup = GetSubMenu(menu, POS_CONTEXT_ITEM);
    TranslateMenuItems(popup);
    std::string name = SettingRowName(list, row);
    TrimRowMenu(popup, RowType(list, row), SelectedCount(list));
    int watch = FindWatch(data->contact, data->module, name.c_str());
    if (watch != kNoWatch) CheckMenuItem(popup, ID_SETTING_WATCH, MF_BYCOMMAND | MF_CHECKED);
    UINT command = TrackMenu(popup, mainWindow, place);
    DestroyMenu(menu);
    // The record is taken again: showing the menu let other changes in.
    data = GetSettingsListData(list);
    if (data) RunRowCommand(mainWindow, list, *data, row, name, command, watch);
}

void OnSettingsListNotify(HWND mainWindow, NMHDR* notification) {
    HWND list = notification->hwndFrom;
    POINT point = reinterpret_cast<NMITEMACTIVATE*>(notification)->ptAction;
    switch (notification->code) {
        case NM_RCLICK:
            ShowSettingContextMenu(mainWindow, notification);
            break;
        case NM_DBLCLK:
            if (SettingsListData* data = GetSettingsListData(list)) OnDoubleClick(list, data, point);
            break;
        case NM_CLICK:
            if (SettingsListData* data = GetSettingsListData(list)) OnClick(list, data, point);
            break;
        case LVN_COLUMNCLICK:
            CommitEditor(GetSettingsListData(list));
            SortSettingsListBy(list, reinterpret_cast<NMLISTVIEW*>(notification)->iSubItem);
            break;
    }
}

LRESULT CALLBACK SettingsListKeyProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && OnKeyDown(list, wParam)) return 0;
    if (HandleUndoKey(GetParent(list), message, wParam)) return 0;
    if (IsCompareKey(message, wParam)) {
        OpenCompareWindow(GetParent(list));
        return 0;
    }
    if (message == WM_CHAR && IsEditKeyCharacter(wParam) && KeyHeld(VK_CONTROL)) return 0;
    // A menu from the keyboard: Shift+F10 and the Apps key are handled here,
    // and kept from the default handling that would ask again with
    // WM_CONTEXTMENU at -1,-1 (which is answered the same way).
    if (IsKeyboardMenuRequest(message, wParam, lParam)) {
        ShowKeyboardMenu(list);
        return 0;
    }
    return CallPreviousProc(list, message, wParam, lParam);
}

// The watch window's dialog procedure, its rows and its commands.
#include "watch/watch_window.h"

#include <commctrl.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/main/settings_list.h"
#include "ui/translate_dialog.h"
#include "watch/watch_store.h"
#include "ui/resize_dialog.h"

namespace {

enum { kColumnContact, kColumnModule, kColumnSetting, kColumnType, kColumnData };

const ListColumn kColumns[] = {{"Contact", 80}, {"Module", 80}, {"Setting", 80}, {"Type", 60}, {"Data", 300}};

const size_t kContactNameSize = 256;

// Set while a refill posted by another thread waits to be carried out.
std::atomic<bool> gRefillPosted{false};
// Set while a change's refill waits for the refill timer.
std::atomic<bool> gChangeRefillPosted{false};
// The window's thread only: when a change last refilled the window, and
// whether the refill timer runs.
DWORD gLastChangeRefill = 0;
bool gRefillTimerSet = false;
const UINT WM_CHANGEREFILL = WM_USER + 111;

void ChangeRefill(HWND window) {
    gLastChangeRefill = GetTickCount();
    FillWatchWindow(GetDlgItem(window, IDC_WATCH_LIST));
}

// A change's refill on the window's thread: now, or when the refill timer ends.
void OnChangeRefill(HWND window) {
    gChangeRefillPosted = false;
    DWORD since = GetTickCount() - gLastChangeRefill;
    if (since >= kWatchRefillMs) {
        ChangeRefill(window);
        return;
    }
    if (gRefillTimerSet) return;
    gRefillTimerSet = SetTimer(window, kWatchRefillTimer, kWatchRefillMs - since, nullptr) != 0;
    if (!gRefillTimerSet) ChangeRefill(window);
}

// "NULL" for the NULL contact, else the host's display name.
void ContactName(HostContact contact, char* name, size_t size) {
    if (contact == 0) {
        FormatText(name, size, "NULL");
        return;
    }
    HostResult shown = CallHostService("CList/GetContactDisplayName", contact, 0);
    bool named = shown != 0 && shown != kServiceNotFound;
    FormatText(name, size, "%s", named ? reinterpret_cast<const char*>(shown) : "");
}

// The control sorts the row into place by its first column.
int InsertRow(HWND list, HostContact contact) {
    char name[kContactNameSize];
    ContactName(contact, name, sizeof name);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0x7FFFFFFF;
    item.pszText = name;
    item.lParam = static_cast<LPARAM>(contact);
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// Type and Data stay empty for a type without a name, and when the Data
// text cannot be given a buffer.
void SetValueCells(HWND list, int row, const SettingValue& value) {
    const char* type = TypeName(value.type);
    size_t size = WatchDataSize(value);
    if (!type || size == 0) return;
    char* data = static_cast<char*>(malloc(size));
    if (!data) return;
    FormatWatchData(value, data, size);
    SetListCell(list, row, kColumnType, type);
    SetListCell(list, row, kColumnData, data);
    free(data);
}

void ShowRow(HWND list, HostContact contact, const char* module, const char* setting, const SettingValue& value) {
    int row = InsertRow(list, contact);
    if (row < 0) return;
    SetListCell(list, row, kColumnModule, module);
    SetListCell(list, row, kColumnSetting, setting);
    SetValueCells(list, row, value);
}

// One row per setting the contact holds in the module now, in the host's order.
void ShowModuleRows(HWND list, const WatchEntry& entry) {
    NameList names;
    if (!ListSettings(entry.contact, entry.module, &names)) {
        FreeNameList(&names);
        return;
    }
    for (NameNode* node = names.head; node; node = node->next) {
        ReadValue read(entry.contact, entry.module, node->text);
        if (read.ok()) ShowRow(list, entry.contact, entry.module, node->text, read.value());
    }
    FreeNameList(&names);
}

void SetupColumns(HWND list) { AddListColumns(list, kColumns, sizeof kColumns / sizeof kColumns[0]); }

BOOL Initialise(HWND window) {
    // Known before the first fill reads the watches: a change made by another
    // thread from then on asks this window for a refill, none falls between.
    gPlugin.watchWindow = window;
    gRefillPosted = false;      // a refill posted to a window closed since is lost with it
    gChangeRefillPosted = false;
    gRefillTimerSet = false;
    gLastChangeRefill = GetTickCount() - kWatchRefillMs;
    HWND list = GetDlgItem(window, IDC_WATCH_LIST);
    SetupColumns(list);
    FillWatchWindow(list);
    HMENU bar = GetMenu(window);
    TranslateMenuItems(bar);
    TranslateMenuItems(bar ? GetSubMenu(bar, 0) : nullptr);
    TranslateDialog(window);
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN))));
    return TRUE;
}

void RequestLayout(HWND window) {
    RequestDialogLayout(window, IDD_WATCH, 0, LayoutWatchWindow);
}

void ReadCell(HWND list, int row, int column, char* text, size_t size) {
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(size);
    text[0] = 0;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// A double click on a row shows its setting in the open main window.
void JumpToRow(HWND list, POINT click) {
    HWND mainWindow = gPlugin.mainWindow;
    if (!mainWindow) return;
    LVHITTESTINFO hit = {};
    hit.pt = click;
    int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (row < 0 || !(hit.flags & LVHT_ONITEM)) return;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return;
    SearchResult jump = {};
    jump.kind = 1;
    jump.contact = static_cast<HostContact>(item.lParam);
    ReadCell(list, row, kColumnModule, jump.module, sizeof jump.module);
    ReadCell(list, row, kColumnSetting, jump.setting, sizeof jump.setting);
    SendMessageA(mainWindow, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
}

void OnNotify(const NMHDR* notification) {
    if (notification->idFrom != IDC_WATCH_LIST || notification->code != NM_DBLCLK) return;
    const NMITEMACTIVATE* click = reinterpret_cast<const NMITEMACTIVATE*>(notification);
    JumpToRow(notification->hwndFrom, click->ptAction);
}

void Close(HWND window) {
    if (gPlugin.watchWindow == window) gPlugin.watchWindow = nullptr;
    DestroyWindow(window);
}

void OnCommand(HWND window, int command) {
    HWND list = GetDlgItem(window, IDC_WATCH_LIST);
    switch (command) {
        case IDCANCEL:
        case ID_WATCH_EXIT:
            Close(window);
            break;
        case ID_WATCH_DELETE_ALL:
            RemoveAllStoredWatches();
            SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
            break;
        case ID_WATCH_RELOAD:
            FillWatchWindow(list);
            break;
    }
}

}  // namespace

int LayoutWatchWindow(void*, HostLParam, ResizeControl* control) {
    if (control->control == IDC_WATCH_LIST) {
        control->left = 0;
        control->top = 0;
        control->right = control->newWidth;
        control->bottom = control->newHeight;
    }
    return 0;
}

void FillWatchWindow(HWND list) {
    if (!list) return;
    if (GetWindowThreadProcessId(list, nullptr) != GetCurrentThreadId()) {
        SendMessageA(GetParent(list), WM_REFILLWATCHES, 0, 0);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    WatchList& watches = Watches();
    for (int i = 0; i < watches.count; ++i) ShowWatchRows(list, &watches.entries[i]);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void ShowWatchRows(HWND list, WatchEntry* entry) {
    if (!entry || !entry->module) return;
    if (!entry->setting) {
        ShowModuleRows(list, *entry);
        return;
    }
    if (RereadWatchValue(entry)) ShowRow(list, entry->contact, entry->module, entry->setting, entry->value);
}

// A refill is asked for on the window's own thread at once; from any other
// thread it is posted, and asks made while one is waiting are covered by it:
// the flag goes down before the refill reads, so no change is missed.
void RefillWatchWindow() {
    HWND window = gPlugin.watchWindow;
    if (!window) return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        SendMessageA(window, WM_REFILLWATCHES, 0, 0);
        return;
    }
    if (!gRefillPosted.exchange(true) && !PostMessageA(window, WM_REFILLWATCHES, 0, 0)) gRefillPosted = false;
}

void RequestWatchRefill() {
    HWND window = gPlugin.watchWindow;
    if (!window) return;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        OnChangeRefill(window);
        return;
    }
    if (!gChangeRefillPosted.exchange(true) && !PostMessageA(window, WM_CHANGEREFILL, 0, 0))
        gChangeRefillPosted = false;
}

void OpenWatchWindow() {
    if (gPlugin.watchWindow) {
        SetForegroundWindow(gPlugin.watchWindow);
        return;
    }
    gPlugin.watchWindow = CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_WATCH), nullptr, WatchWindowProc, 0);
}

INT_PTR CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(window);
        case WM_SIZE:
            RequestLayout(window);
            return FALSE;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = kWatchMinWidth;
            limits->ptMinTrackSize.y = kWatchMinHeight;
            return FALSE;
        }
        case WM_NOTIFY:
            OnNotify(reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        case WM_COMMAND:
            OnCommand(window, LOWORD(wParam));
            return TRUE;
        case WM_REFILLWATCHES:
            gRefillPosted = false;
            FillWatchWindow(GetDlgItem(window, IDC_WATCH_LIST));
            return TRUE;
        case WM_CHANGEREFILL:
            OnChangeRefill(window);
            return TRUE;
        case WM_TIMER:
            if (wParam != kWatchRefillTimer) return FALSE;
            KillTimer(window, kWatchRefillTimer);
            gRefillTimerSet = false;
            ChangeRefill(window);
            return TRUE;
        case WM_DESTROY:
            KillTimer(window, kWatchRefillTimer);
            gRefillTimerSet = false;
            if (gPlugin.watchWindow == window) gPlugin.watchWindow = nullptr;
            return FALSE;
    }
    return FALSE;
}

// Handler of "DB/Contact/SettingChanged": keeps the main window's settings
// list current for the module it shows, and for a watched setting refills the
// watch window and raises a pop-up.
//
// Threads: it runs on whichever thread wrote the setting. It reaches the
// windows only by messages to them, and it holds the watch list's lock only
// while it looks for a matching watch, never while it sends a message or calls
// the host: the user-interface thread it may wait for never waits for it.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "db/read_value.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/main/settings_list.h"
#include "watch/setting_changed.h"
#include "watch/popup.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"

namespace {

const char kModule[] = "Korvane";
const size_t kRowNameSize = 256;        // a setting name, up to 255 bytes, and its zero

bool PopUpsOn() { return ReadNumberSetting(0, kModule, "UsePopUps", 0) != 0; }

// The row named exactly this: the list's own search ignores case, so each row
// it offers is checked byte for byte before it counts.
int FindExactRow(HWND list, const char* name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    int row = -1;
    for (;;) {
        row = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&find)));
        if (row < 0) return kNoRow;
        char text[kRowNameSize] = "";
        LVITEMA item = {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        if (strcmp(text, name) == 0) return row;
    }
}

// The settings list when it shows this contact's module, or none.
HWND ListShowing(HostContact contact, const char* module) {
    HWND mainWindow = gPlugin.mainWindow;
    if (!mainWindow) return nullptr;
    HWND list = GetDlgItem(mainWindow, IDC_SETTINGS);
    const SettingsListData* shown = list ? GetSettingsListData(list) : nullptr;
    if (!shown || shown->contact != contact || !shown->module || strcmp(shown->module, module) != 0) return nullptr;
    return list;
}

}  // namespace

// True when the change was the deletion of a shown setting: that ends the handling.
// Runs on the main window's thread, so one change is applied to the list whole.
bool FollowShownModule(HostContact contact, const SettingWrite& write) {
    HWND list = ListShowing(contact, write.module);
    if (!list) return false;
    if (write.value.type == kTypeDeleted) {
        int row = FindExactRow(list, write.setting);
        if (row != kNoRow) SendMessageA(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
        return true;
    }
    UpdateSettingRow(list, contact, write.module, write.setting);
    return false;
}

namespace {

// The list is read and changed only on its own thread: a writer on another
// thread hands the whole update over in one message, so the rows cannot shift
// between the steps of an update, and the list's record cannot go meanwhile.
bool FollowOnWindowThread(HostContact contact, const SettingWrite& write) {
    HWND mainWindow = gPlugin.mainWindow;
    if (!mainWindow) return false;
    if (GetWindowThreadProcessId(mainWindow, nullptr) == GetCurrentThreadId()) return FollowShownModule(contact, write);
    return SendMessageA(mainWindow, WM_FOLLOWCHANGE, static_cast<WPARAM>(contact), reinterpret_cast<LPARAM>(&write)) != 0;
}

}  // namespace

int OnSettingChanged(HostWParam wParam, HostLParam lParam) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(lParam);
    if (!write || !write->module || !write->setting) return 0;
    HostContact contact = static_cast<HostContact>(wParam);
    if (FollowOnWindowThread(contact, *write)) return 0;
    if (!gPlugin.watchWindow && !PopUpsOn()) return 0;
    if (FindWatchOfChange(contact, write->module, write->setting) == kNoWatch) return 0;
    if (PopUpsOn()) ShowChangePopup(contact, write->module, write->setting);
    RefillWatchWindow();
    return 0;
}

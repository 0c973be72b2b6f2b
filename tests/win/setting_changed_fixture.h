// The fixture of the setting-changed tests: the plug-in in process with a
// main window, the watch window, pop-ups, and threads that write meanwhile.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/known_modules.h"
#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "ui/main/list_follow.h"
#include "ui/main/main_window.h"
#include "watch/popup.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"


namespace {

const char kWatchCaption[] = "Watched Database Variables";
const unsigned kStressWait = 100000;   // below the test runner's own limit


// Each row as its cells joined by '|', the first columns only.
std::vector<std::string> Rows(HWND list, int columns) {
    std::vector<std::string> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string row = ListCell(list, i, 0);
        for (int c = 1; c < columns; ++c) row += "|" + ListCell(list, i, c);
        rows.push_back(row);
    }
    return rows;
}

// Runs the work on a thread of its own while this thread carries out what it
// sends to the windows. False when it did not end in time.
inline bool RunOnAnotherThread(std::function<void()> work, unsigned milliseconds = kWait) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work, done] {
        work();
        *done = true;
    });
    bool finished = host::PumpUntil([&] { return done->load(); }, milliseconds);
    if (finished) {
        thread.join();
    } else {
        thread.detach();
    }
    host::PumpPending();
    return finished;
}

inline std::string Message(const char* module, const char* setting, const std::string& value) {
    return std::string("Database Setting Changed: \nModule: \"") + module + "\" , Setting: \"" + setting +
           "\"\nNew Value: " + value;
}

// The plug-in's code runs in this program, started by the host as the DLL is.
class SettingChangedTest : public PluginInProcessTest {
protected:

    // The main window, filled, showing this module of this contact.
    HWND ShowModule(HostContact contact, const char* module) {
        HWND window = gPlugin.mainWindow ? gPlugin.mainWindow : OpenFilled();
        if (!window) return nullptr;
        JumpToModule(window, contact, module);
        return window;
    }
    static std::vector<std::string> Shown(HWND mainWindow) { return Rows(GetDlgItem(mainWindow, IDC_SETTINGS), 3); }
    // Changes of other threads reach the list in batches: the rows once the
    // window has applied them (or as they are when the time is up).
    static std::vector<std::string> ShownOnceApplied(HWND mainWindow, const std::vector<std::string>& expected) {
        host::PumpUntil([&] { return Shown(mainWindow) == expected; }, kWait);
        return Shown(mainWindow);
    }
    // A setting's pop-ups come at most once a second: after this pause its
    // next change is a single change again, raised at once.
    static void PausePopups() { host::PumpUntil([] { return false; }, kPopupSpacingMs + 50); }

    // The watch window through "&View all"; the main window is closed again
    // unless it was open before.
    HWND OpenWatches() {
        bool wasOpen = gPlugin.mainWindow != nullptr;
        HWND mainWindow = wasOpen ? gPlugin.mainWindow : Open();
        if (!mainWindow) return nullptr;
        PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
        HWND window = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (window = FindDialog(kWatchCaption)) != nullptr; }, kWait));
        if (!wasOpen) Close(mainWindow);
        return window;
    }
    // Sorted: the window keeps rows of one contact in no particular order.
    static std::vector<std::string> Watched(HWND watchWindow) {
        std::vector<std::string> rows = Rows(GetDlgItem(watchWindow, IDC_WATCH_LIST), 5);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static void UsePopUps(int on) {
        if (on < 0) {
            hostcall::Delete(0, "Korvane", "UsePopUps");
        } else {
            hostcall::WriteByte(0, "Korvane", "UsePopUps", static_cast<uint8_t>(on));
        }
        host::ClearPopupsShown();
    }
    static std::vector<std::string> PopupMessages() {
        std::vector<std::string> messages;
        for (const host::PopupShown& shown : host::PopupsShown()) messages.push_back(shown.message);
        return messages;
    }
};

// What the user-interface thread does in the stress test, one step per
// message to its window: the "Watch" command's toggle (remove the watch
// found, or add one, then refill) and a write of its own.
struct Churn {
    static const UINT kStep = WM_APP + 1;
    HWND list = nullptr;
    int writes = 0;
    int toggles = 0;

    HWND Start() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = "KorvaneTestChurn";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowA("KorvaneTestChurn", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return window;
    }
    // Sixteen watches go on and off in turn: the list keeps growing by new
    // slots, and its array moves each time it passes a multiple of 32.
    void Step() {
        std::string setting = "c" + std::to_string(toggles % 16);
        int found = FindWatch(0, "Churn", setting.c_str());
        if (found != kNoWatch) {
            RemoveWatch(found);
        } else {
            AddWatch(0, "Churn", setting.c_str());
        }
        ++toggles;
        FillWatchWindow(list);
        hostcall::WriteDword(0, "Stress", "ui", static_cast<uint32_t>(++writes));
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Churn* churn = reinterpret_cast<Churn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message != kStep || !churn) return DefWindowProcA(window, message, wParam, lParam);
        churn->Step();
        return 0;
    }
};

// A pop-up record as a plug-in hands it to the service.
inline PopupRecord Record(const char* title, const char* message, int32_t timeout) {
    PopupRecord record = {};
    record.contact = 7;
    lstrcpynA(record.title, title, sizeof record.title);
    lstrcpynA(record.message, message, sizeof record.message);
    record.background = 0x00123456;
    record.textColour = 0x00FFFFFF;
    record.timeout = timeout;
    return record;
}

}  // namespace

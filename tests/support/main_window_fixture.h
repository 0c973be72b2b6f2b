// The real DLL's main window, opened through the host's menu item.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "host/host_services.h"
#include "host/services.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/ui.h"
#include "tests/support/win_host.h"

const unsigned kWait = 5000;

// Pumps until a dialog with this caption is open, and returns it.
inline HWND WaitForDialog(const std::string& caption) {
    HWND dialog = nullptr;
    EXPECT_TRUE(host::PumpUntil([&] { return (dialog = FindDialog(caption)) != nullptr; }, kWait)) << caption;
    return dialog;
}

class MainWindowTest : public WinHostTest {
protected:
    void SetUp() override { StartWith({KorvaneDllPath()}); }
    void TearDown() override {
        KeyUp(VK_ESCAPE);
        WinHostTest::TearDown();
    }

    HWND Open() {
        EXPECT_TRUE(host::ChooseMainMenuItem("Korvane"));
        HWND window = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (window = FindDialog("Korvane")) != nullptr; }, kWait));
        host::PumpPending();
        return window;
    }

    // Opens the window and waits until the tree's fill has ended.
    HWND OpenFilled() {
        HWND window = Open();
        if (!window) return nullptr;
        EXPECT_TRUE(host::PumpUntil(
            [&] { return host::RunningPluginThreads() == 0 && TreeView_GetRoot(GetDlgItem(window, IDC_TREE)); },
            kWait));
        host::PumpPending();
        return window;
    }

    void Close(HWND window) {
        PostCommandAndPump(window, ID_MAIN_EXIT);
        ASSERT_TRUE(host::PumpUntil([&] { return !IsWindow(window); }, kWait));
    }

    static uint32_t Stored(const char* key) { return hostcall::Get(0, "Korvane", key).number; }
    static bool IsStored(const char* key) { return hostcall::Get(0, "Korvane", key).result == 0; }

    static void StorePlacement(int x, int y, int width, int height) {
        hostcall::WriteDword(0, "Korvane", "x", static_cast<uint32_t>(x));
        hostcall::WriteDword(0, "Korvane", "y", static_cast<uint32_t>(y));
        hostcall::WriteDword(0, "Korvane", "width", static_cast<uint32_t>(width));
        hostcall::WriteDword(0, "Korvane", "height", static_cast<uint32_t>(height));
    }

    // Drags the splitter with the mouse to a point given in the splitter's own client x.
    static void DragSplitterTo(HWND window, int clientX) {
        HWND splitter = GetDlgItem(window, IDC_SPLITTER);
        SendMessageA(splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 10));
        SendMessageA(splitter, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(clientX), 10));
        SendMessageA(splitter, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(clientX), 10));
        host::PumpPending();
    }
};


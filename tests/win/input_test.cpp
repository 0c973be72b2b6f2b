// Main-window behaviour that depends on the keyboard and the foreground
// window, which all programs on the desktop share: these run one at a time.
#include "tests/support/main_window_fixture.h"

TEST_F(MainWindowTest, EscapeClosesNothingButTheCloseBoxAndExitDo) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    SetForegroundWindow(window);
    SetFocus(GetDlgItem(window, IDC_SETTINGS));
    KeyDown(VK_ESCAPE);                  // through the dialog manager: the cancel command
    PostCommandAndPump(window, IDCANCEL);
    KeyUp(VK_ESCAPE);
    host::PumpPending();
    EXPECT_TRUE(IsWindow(window));

    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(window); }, kWait));

    window = Open();
    ASSERT_NE(window, nullptr);
    Close(window);
}

TEST_F(MainWindowTest, SecondMenuCommandBringsTheOneWindowForward) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HWND other = CreateWindowA("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(host::ChooseMainMenuItem("Korvane"));
    EXPECT_TRUE(host::PumpUntil([&] { return GetForegroundWindow() == window; }, kWait));
    EXPECT_EQ(CountDialogs("Korvane"), 1);
    DestroyWindow(other);
}

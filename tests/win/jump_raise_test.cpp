// A jump from the Find results or the watch window brings the main window to
// the front (restored when it was minimised) with the keyboard on the found
// row. The tests take the foreground, so they run with the input tests.
#include <cstdio>
#include <string>

#include "tests/support/menu_chooser.h"
#include "tests/win/list_fixture.h"

namespace {

// Runs two ways of jumping to one setting and holds both to the same end state. SetUp puts "Zebra"
// in module "M" among 200 other rows, and adds a second module, "Other", where the main window can
// stand meanwhile. Each test first moves the main window off "Zebra" and takes the foreground away
// from it, then double-clicks a row in the other window and calls ExpectRaisedOnZebra.
class JumpRaiseTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        for (int i = 0; i < 200; ++i) {
            char name[16];
            snprintf(name, sizeof name, "Row%03d", i);
            hostcall::WriteByte(0, "M", name, 1);
        }
        hostcall::WriteString(0, "M", "Zebra", "found here");
        hostcall::WriteByte(0, "Other", "o", 1);
    }
    void ExpectRaisedOnZebra() {
        EXPECT_FALSE(IsIconic(window_));
        EXPECT_EQ(GetForegroundWindow(), window_);
        EXPECT_EQ(GetFocus(), list_);
        EXPECT_EQ(Selected(), std::vector<std::string>{"Zebra"});
        EXPECT_TRUE(InView("Zebra"));
    }
};

}  // namespace

TEST_F(JumpRaiseTest, TheFindResultsBringTheMinimisedWindowBackOnTheFoundRow) {
    OpenOn(0, "Other");
    PostCommandAndPump(window_, ID_MAIN_FIND);
    HWND find = WaitForDialog("Korvane Find Dialog");
    ASSERT_NE(find, nullptr);
    SetDlgItemTextA(find, IDC_FIND_TEXT, "found here");
    SendDlgItemMessageA(find, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    // The search works on a plug-in thread, so its results are complete only when that thread has
    // ended and its posted messages are pumped.
    ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    host::PumpPending();
    ShowWindow(window_, SW_MINIMIZE);
    SetForegroundWindow(find);
    host::PumpPending();
    // Without this the restore check at the end could pass on a window that was never minimised.
    ASSERT_TRUE(IsIconic(window_));

    HWND results = GetDlgItem(find, IDC_FIND_RESULTS);
    DoubleClickListBoxLine(results, 2);     // the first hit
    ExpectRaisedOnZebra();
}

TEST_F(JumpRaiseTest, TheWatchWindowBringsTheMainWindowToTheFront) {
    OpenOn(0, "M");
    Select({"Zebra"});
    SetFocus(list_);
    {
        MenuChooser chooser(ID_SETTING_WATCH);
        Press(list_, VK_APPS);
        ASSERT_TRUE(chooser.shown());
    }
    // Leaves "M", so the jump has to change the module as well as the row.
    Show(0, "Other");
    PostCommandAndPump(window_, ID_MAIN_WATCHES_VIEW_ALL);
    HWND watches = WaitForDialog("Watched Database Variables");
    ASSERT_NE(watches, nullptr);
    SetForegroundWindow(watches);
    host::PumpPending();
    ASSERT_NE(GetForegroundWindow(), window_);
    HWND rows = GetDlgItem(watches, IDC_WATCH_LIST);
    RECT cell = {};
    // LVM_GETITEMRECT reads the wanted part from the left field, then overwrites the whole
    // rectangle with coordinates.
    cell.left = LVIR_LABEL;
    SendMessageA(rows, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
    DoubleClickAt(rows, POINT{cell.left + 4, (cell.top + cell.bottom) / 2});
    ExpectRaisedOnZebra();
}

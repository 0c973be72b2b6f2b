// Main-window behaviour that depends on the keyboard and the foreground
// window, which all programs on the desktop share: these run one at a time.
#include "tests/support/main_window_fixture.h"

#include <string>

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

namespace {

// Clicks the tree where a user would: the cursor goes there and the button
// goes down and up at that point.
void ClickTree(HWND tree, HTREEITEM item, bool onButton) {
    RECT area = {};
    TreeView_GetItemRect(tree, item, &area, TRUE);   // the label's rectangle
    POINT point = {onButton ? area.left - 24 : (area.left + area.right) / 2, (area.top + area.bottom) / 2};
    POINT screen = point;
    ClientToScreen(tree, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    host::PumpPending();
}

}  // namespace

TEST_F(MainWindowTest, ClicksOnModuleContactAndExpandButton) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "M", "b", 2);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "N", "c", 3);
    hostcall::WriteByte(0, "Korvane", "ExpandSettingsOnOpen", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = GetDlgItem(window, IDC_TREE);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    HTREEITEM settings = TreeView_GetRoot(tree);
    HTREEITEM module = nullptr;
    for (HTREEITEM child = TreeView_GetChild(tree, settings); child; child = TreeView_GetNextSibling(tree, child)) {
        char text[64] = "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = child;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        TreeView_GetItem(tree, &item);
        if (std::string(text) == "M") module = child;
    }
    ASSERT_NE(module, nullptr);

    ClickTree(tree, module, false);
    EXPECT_EQ(ListView_GetItemCount(list), 2);

    HTREEITEM contacts = TreeView_GetNextSibling(tree, settings);
    ClickTree(tree, contacts, true);          // the expand button: the list keeps its rows
    EXPECT_EQ(ListView_GetItemCount(list), 2);

    ClickTree(tree, contacts, false);         // a non-module item empties the list
    EXPECT_EQ(ListView_GetItemCount(list), 0);
}

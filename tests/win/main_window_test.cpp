// The main window of the real DLL, opened through the host's menu item.
#include "tests/support/main_window_fixture.h"


// The tests open the window with Open(), resize, drag or close it, and then compare child
// rectangles and the database values that Stored() reads back. The stored values link one opening
// to the next: x, y, width and height describe the normal window, Maximised its state, and
// Splitter the left edge of the list. A test that needs a certain start therefore writes them
// before Open(). Rectangles are given as left, top, right, bottom, so the expected edges are sums
// of a position and a size.
TEST_F(MainWindowTest, FirstOpeningUsesTheDefaultPlacementAndLayout) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    RECT expected = {0, 0, 500, 250};
    EXPECT_TRUE(OuterRect(window) == expected) << Describe(OuterRect(window));
    EXPECT_FALSE(IsZoomed(window));
    RECT client;
    GetClientRect(window, &client);
    // The default splitter value is 300, where the list begins. The 3 pixel splitter lies left of
    // that, so the tree ends at 300 - 3 = 297.
    RECT tree = {0, 0, 297, client.bottom};
    RECT splitter = {297, 0, 300, client.bottom};
    // The filter box stands above the list, as wide as it.
    RECT filter = {300, 0, client.right, 20};
    // The list's top is the filter's height of 20 plus a gap of 2.
    RECT list = {300, 22, client.right, client.bottom};
    EXPECT_TRUE(ChildRect(window, IDC_TREE) == tree) << Describe(ChildRect(window, IDC_TREE));
    EXPECT_TRUE(ChildRect(window, IDC_SPLITTER) == splitter) << Describe(ChildRect(window, IDC_SPLITTER));
    EXPECT_TRUE(ChildRect(window, IDC_FILTER) == filter) << Describe(ChildRect(window, IDC_FILTER));
    EXPECT_TRUE(ChildRect(window, IDC_SETTINGS) == list) << Describe(ChildRect(window, IDC_SETTINGS));
    EXPECT_EQ(Stored("Maximised"), 0u);
}

TEST_F(MainWindowTest, LayoutFollowsTheWindowsSizeAndTheStoredSplitter) {
    // Written before the opening, so the first layout already has to use it: the list starts at
    // 120 and the tree ends at 120 - 3 = 117.
    hostcall::WriteWord(0, "Korvane", "Splitter", 120);
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    MoveWindow(window, 10, 10, 700, 400, TRUE);
    host::PumpPending();
    RECT client;
    GetClientRect(window, &client);
    // Outer width minus client width is the frame, so this holds exactly when the outer width is
    // 700, whatever frame the system draws.
    EXPECT_EQ(client.right, 700 - (OuterRect(window).right - OuterRect(window).left - client.right));
    RECT tree = {0, 0, 117, client.bottom};
    RECT filter = {120, 0, client.right, 20};
    RECT list = {120, 22, client.right, client.bottom};
    EXPECT_TRUE(ChildRect(window, IDC_TREE) == tree) << Describe(ChildRect(window, IDC_TREE));
    EXPECT_TRUE(ChildRect(window, IDC_FILTER) == filter) << Describe(ChildRect(window, IDC_FILTER));
    EXPECT_TRUE(ChildRect(window, IDC_SETTINGS) == list) << Describe(ChildRect(window, IDC_SETTINGS));
}

TEST_F(MainWindowTest, PlacementIsStoredOnCloseAndRestoredAtTheNextOpening) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    MoveWindow(window, 40, 30, 620, 410, TRUE);
    Close(window);
    EXPECT_EQ(Stored("x"), 40u);
    EXPECT_EQ(Stored("y"), 30u);
    EXPECT_EQ(Stored("width"), 620u);
    EXPECT_EQ(Stored("height"), 410u);
    EXPECT_EQ(Stored("Maximised"), 0u);

    window = Open();
    // The right edge is 40 + 620 and the bottom edge 30 + 410.
    RECT expected = {40, 30, 660, 440};
    EXPECT_TRUE(OuterRect(window) == expected) << Describe(OuterRect(window));
}

TEST_F(MainWindowTest, ClosingMaximisedStoresNoPositionAndReopensMaximised) {
    // A known normal placement to start from: the maximised window's own rectangle must not
    // replace these numbers at closing.
    StorePlacement(50, 60, 600, 300);
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MAXIMIZE);
    host::PumpPending();
    // The flag is checked before Close, so it has to be stored when the window's state changes.
    EXPECT_EQ(Stored("Maximised"), 1u);
    Close(window);
    EXPECT_EQ(Stored("x"), 50u);
    EXPECT_EQ(Stored("width"), 600u);

    window = Open();
    EXPECT_TRUE(IsZoomed(window));
    ShowWindow(window, SW_RESTORE);
    host::PumpPending();
    // Restoring has to lead back to the stored placement, 50 + 600 = 650 and 60 + 300 = 360,
    // although this window was opened maximised.
    RECT normal = {50, 60, 650, 360};
    EXPECT_TRUE(OuterRect(window) == normal) << Describe(OuterRect(window));
    EXPECT_EQ(Stored("Maximised"), 0u);
}

TEST_F(MainWindowTest, ClosingMinimisedStoresNoPositionAndReopensMaximised) {
    StorePlacement(70, 80, 640, 320);
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MINIMIZE);
    host::PumpPending();
    // Minimising sets the same flag as maximising, which is why the next opening below is zoomed
    // and not minimised.
    EXPECT_EQ(Stored("Maximised"), 1u);
    Close(window);
    EXPECT_EQ(Stored("x"), 70u);
    EXPECT_EQ(Stored("height"), 320u);
    window = Open();
    EXPECT_TRUE(IsZoomed(window));
}

TEST_F(MainWindowTest, SplitterStopsAtBothLimits) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    DragSplitterTo(window, -1000);
    EXPECT_EQ(Stored("Splitter"), 65u);
    EXPECT_EQ(ChildRect(window, IDC_SETTINGS).left, 65);

    DragSplitterTo(window, 3000);
    // The upper limit follows the window's width: 500 - 65 = 435. The tree then ends 3 pixels
    // before the list, at 432.
    EXPECT_EQ(Stored("Splitter"), 500u - 65u);
    EXPECT_EQ(ChildRect(window, IDC_SETTINGS).left, 435);
    EXPECT_EQ(ChildRect(window, IDC_TREE).right, 432);

    // Without the button held the splitter ignores the mouse.
    HWND splitter = GetDlgItem(window, IDC_SPLITTER);
    // A drag that has ended must have given the mouse capture back, or the next message would
    // still count as part of it.
    EXPECT_EQ(GetCapture(), nullptr);
    // The zero WPARAM carries no MK_LBUTTON, so the stored value has to stay at 435.
    SendMessageA(splitter, WM_MOUSEMOVE, 0, MAKELPARAM(5, 10));
    EXPECT_EQ(Stored("Splitter"), 435u);
}

TEST_F(MainWindowTest, SplitterDragFollowsThePointer) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    HWND splitter = GetDlgItem(window, IDC_SPLITTER);
    RECT before = ChildRect(window, IDC_SPLITTER);
    DragSplitterTo(window, -100);   // 100 pixels left of the splitter's own left edge
    // The list starts one pixel right of the pointer plus half the splitter's width.
    RECT client;
    GetClientRect(splitter, &client);
    // The division is in whole pixels. With a left edge of 297 and a client width of 3 this gives
    // 297 - 100 + 1 + 1 = 199.
    int expected = before.left - 100 + client.right / 2 + 1;
    EXPECT_EQ(static_cast<int>(Stored("Splitter")), expected);
    EXPECT_EQ(ChildRect(window, IDC_SETTINGS).left, expected);
}

TEST_F(MainWindowTest, MinimumSizeFollowsTheSplitter) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    MINMAXINFO limits = {};
    // The message is sent directly, so the limits can be read without resizing the window.
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 365);
    EXPECT_EQ(limits.ptMinTrackSize.y, 150);
    DragSplitterTo(window, -1000);      // splitter at 65: 65 + 40 is not above 200
    // The structure still holds the 365 of the first request, so the window has to write the
    // smaller limit over it.
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 200);
}

TEST_F(MainWindowTest, SplitterMoveWhileMaximisedKeepsMaximised) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_MAXIMIZE);
    host::PumpPending();
    // The drag stores a new splitter value while the window is zoomed. Neither the stored flag nor
    // the zoomed state may be lost by that.
    DragSplitterTo(window, -50);
    host::PumpPending();
    EXPECT_EQ(Stored("Maximised"), 1u);
    EXPECT_TRUE(IsZoomed(window));
}

TEST_F(MainWindowTest, ClosedWindowCanBeOpenedAgain) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    Close(window);
    // No window may be left here, otherwise the count after the second opening could not show that
    // exactly one was created.
    EXPECT_EQ(CountDialogs("Korvane"), 0);
    EXPECT_NE(Open(), nullptr);
    EXPECT_EQ(CountDialogs("Korvane"), 1);
}

TEST_F(MainWindowTest, UnloadWithTheWindowOpenStoresItsPlacement) {
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    MoveWindow(window, 15, 25, 555, 333, TRUE);
    // There is no Close before this, so unloading has to end the window and store its placement by
    // itself.
    host::UnloadPlugins(host::kPluginThreadWaitMs);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(Stored("x"), 15u);
    EXPECT_EQ(Stored("y"), 25u);
    EXPECT_EQ(Stored("width"), 555u);
    EXPECT_EQ(Stored("height"), 333u);
}

TEST_F(MainWindowTest, CaptionAndMenuAreTranslated) {
    // The translations are added before the window exists, because its caption and menu are
    // checked as soon as it is found.
    host::AddTranslation("Korvane", "Korvane (de)");
    host::AddTranslation("Main", "Haupt");
    host::AddTranslation("Find", "Suchen");
    ASSERT_TRUE(host::ChooseMainMenuItem("Korvane"));
    HWND window = nullptr;
    // The search goes by the translated caption, so an untranslated one makes the wait run out and
    // the test stop here.
    ASSERT_TRUE(host::PumpUntil([&] { return (window = FindDialog("Korvane (de)")) != nullptr; }, kWait));
    char text[64] = "";
    GetMenuStringA(GetMenu(window), 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Haupt");
    // Submenus are addressed by position from 0, so this is the second menu of the bar.
    HMENU actions = GetSubMenu(GetMenu(window), 1);
    bool foundFind = false;
    for (int i = 0; i < GetMenuItemCount(actions); ++i) {
        GetMenuStringA(actions, i, text, sizeof text, MF_BYPOSITION);
        // A hit is kept while the loop goes on, so the entry may stand anywhere in the menu.
        foundFind = foundFind || std::string(text) == "Suchen";
    }
    EXPECT_TRUE(foundFind);
}

// The filter box above the settings list, typed into as a user types.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/modal.h"
#include "tests/win/list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Two small modules under contact 0 are the data; the tests type into the box with posted keys and
// check the rows shown, the hidden count in the window's title and, after a delete, the database.
// OpenOn has to come first in each test, since it sets the window handles that the helpers use.
class ListFilterTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        hostcall::WriteString(0, "M", "Nick", "Bob");
        hostcall::WriteString(0, "M", "FirstName", "Robert");
        hostcall::WriteByte(0, "M", "Status", 7);
        hostcall::WriteDword(0, "M", "Timeout", 3000);
        hostcall::WriteString(0, "Other", "Nickname", "bobby");
        hostcall::WriteString(0, "Other", "Mail", "x@y");
    }
    std::string Title() const { return Text(window_); }
};

}  // namespace

TEST_F(ListFilterTest, TypingNarrowsTheRowsByNameOrDataIgnoringCase) {
    OpenOn(0, "M");
    ASSERT_EQ(Names().size(), 4u);
    struct Case { const char* typed; Texts shown; const char* title; };
    const Case cases[] = {
        // "Robert", "Bob", and the data "0x00000BB8 (3000)" of Timeout
        {"b", {"FirstName", "Nick", "Timeout"}, "Korvane - 1 settings hidden by the filter"},
        {"o", {"Nick"}, "Korvane - 3 settings hidden by the filter"},      // "bo"
        {"B", {"Nick"}, "Korvane - 3 settings hidden by the filter"},      // "boB"
    };
    // The box is not cleared between cases, so each key adds to the text before it. "bo" drops
    // "Robert", which has "ob" but no "bo", and leaves 1 of 4 rows: 3 hidden.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(filter_, c.typed);
        EXPECT_EQ(Names(), c.shown);
        EXPECT_EQ(Title(), c.title);
    }
    // One Backspace for each of the three letters empties the box, so "3000" is matched alone and
    // not as "boB3000".
    for (int i = 0; i < 3; ++i) Press(filter_, VK_BACK);
    EXPECT_EQ(Names().size(), 4u);
    Type(filter_, "3000");      // a number's data text: "0x00000BB8 (3000)"
    EXPECT_EQ(Names(), Texts{"Timeout"});
}

TEST_F(ListFilterTest, TheFilterStaysWhileTheUserMovesBetweenModulesAndEscapeClearsIt) {
    OpenOn(0, "M");
    Type(filter_, "nick");
    EXPECT_EQ(Names(), Texts{"Nick"});
    // Nothing is typed again here: the kept text filters the new module's two settings, and "Mail"
    // is the 1 hidden.
    Show(0, "Other");
    EXPECT_EQ(Names(), Texts{"Nickname"});
    EXPECT_EQ(Text(filter_), "nick");
    EXPECT_EQ(Text(window_), "Korvane - 1 settings hidden by the filter");
    Show(0, "M");
    EXPECT_EQ(Names(), Texts{"Nick"});

    Press(filter_, VK_ESCAPE);
    EXPECT_EQ(Text(filter_), "");
    EXPECT_EQ(Names().size(), 4u);
    EXPECT_EQ(Text(window_), "Korvane");
    EXPECT_TRUE(IsWindow(window_)) << "Escape in the box closes nothing";
}

TEST_F(ListFilterTest, CtrlLFromTheTreeOrTheListGoesToTheBox) {
    OpenOn(0, "M");
    for (HWND from : {tree_, list_}) {
        SetFocus(from);
        Ctrl(from, 'L');
        EXPECT_EQ(GetFocus(), filter_);
    }
    // The loop left the keyboard in the box, so it is moved away first; otherwise the check would
    // pass even if the command did nothing.
    SetFocus(list_);
    PostCommandAndPump(window_, ID_EDIT_FILTER);
    EXPECT_EQ(GetFocus(), filter_);
}

TEST_F(ListFilterTest, CommandsActOnTheRowsShownOnly) {
    OpenOn(0, "M");
    // Taken before the delete, as the base for what must survive it.
    std::vector<std::string> before = Database();
    Type(filter_, "o");      // "Robert", "Bob", "Timeout"; "Status" and its "0x07 (7)" hold none
    ASSERT_EQ(Names(), (Texts{"FirstName", "Nick", "Timeout"}));
    SetFocus(list_);
    ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);   // every row shown
    Press(list_, VK_DELETE);
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(hostcall::SettingNames(0, "M"), Texts{"Status"});
    std::vector<std::string> expected;
    // Keeps each line outside module M of contact 0, plus Status. The space after "Status" ends
    // the name, so a longer name beginning the same way would not match.
    for (const std::string& line : before)
        if (line.rfind("0/M/", 0) != 0 || line.rfind("0/M/Status ", 0) == 0) expected.push_back(line);
    EXPECT_EQ(Database(), expected);

    // A new setting the filter hides gets no row, one it shows does.
    hostcall::WriteByte(0, "M", "Hidden", 1);
    hostcall::WriteString(0, "M", "Shown", "ok");
    // Read without pumping: a write on this thread has to be in the list when it returns. The
    // title's 2 are Status and Hidden.
    EXPECT_EQ(Names(), Texts{"Shown"});
    EXPECT_EQ(Text(window_), "Korvane - 2 settings hidden by the filter");
}

TEST_F(ListFilterTest, TwoThousandRowsAreFilteredWhole) {
    for (int i = 0; i < 2000; ++i) {
        char name[16];
        snprintf(name, sizeof name, "Item%d", i);
        hostcall::WriteDword(0, "Big", name, static_cast<uint32_t>(i));
    }
    OpenOn(0, "Big");
    ASSERT_EQ(ListView_GetItemCount(list_), 2000);
    Type(filter_, "item19");     // Item19, Item190-199, Item1900-1999
    // 1 + 10 + 100 names begin with "Item19". This stops the test on a wrong count, because row
    // 110 below exists only if all 111 are there.
    ASSERT_EQ(ListView_GetItemCount(list_), 111);
    EXPECT_EQ(ListCell(list_, 0, 0), "Item19");
    EXPECT_EQ(ListCell(list_, 1, 0), "Item190");
    EXPECT_EQ(ListCell(list_, 110, 0), "Item1999");
    EXPECT_EQ(Text(window_), "Korvane - 1889 settings hidden by the filter");
    Press(filter_, VK_ESCAPE);
    EXPECT_EQ(ListView_GetItemCount(list_), 2000);
}

// Pixels of the grey text colour in the box's client area, as the box paints itself.
int GreyPixels(HWND box) {
    RECT client;
    GetClientRect(box, &client);
    HDC screen = GetDC(box);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the window's DC, not the memory one: a new memory DC holds a monochrome bitmap,
    // and a bitmap compatible with it would lose the grey.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The background is erased too, so that no pixel the bitmap started with is counted.
    SendMessageA(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    int grey = 0;
    // GetPixel returns colours as the bitmap can hold them, so the system grey is rounded the same
    // way before the two are compared.
    COLORREF colour = GetNearestColor(dc, GetSysColor(COLOR_GRAYTEXT));
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) grey += GetPixel(dc, x, y) == colour ? 1 : 0;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(box, screen);
    return grey;
}

TEST_F(ListFilterTest, TheEmptyBoxShowsItsCueUntilItHasTheKeyboardAndResizesWithTheList) {
    OpenOn(0, "M");
    // The cue shows only while the box is empty and without the keyboard, so the focus is put
    // elsewhere.
    SetFocus(list_);
    EXPECT_GT(GreyPixels(filter_), 10) << "the cue is drawn";
    SetFocus(filter_);
    EXPECT_EQ(GreyPixels(filter_), 0);
    Type(filter_, "x");
    // With the focus away again, only the typed "x" can be what keeps the cue hidden.
    SetFocus(list_);
    EXPECT_EQ(GreyPixels(filter_), 0);
    MoveWindow(window_, 0, 0, 800, 500, TRUE);
    host::PumpPending();
    RECT box = ChildRect(window_, IDC_FILTER);
    RECT list = ChildRect(window_, IDC_SETTINGS);
    EXPECT_EQ(box.left, list.left);
    EXPECT_EQ(box.right, list.right);
    EXPECT_LT(box.bottom, list.top);
}

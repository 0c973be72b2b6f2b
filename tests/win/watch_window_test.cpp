// The watch window of the plug-in's own code, loaded by our host as it loads
// the DLL: opened from the main window's "&View all", its rows, its commands,
// its layout and the double click that shows a setting in the main window.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/known_modules.h"
#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/tree_reader.h"
#include "ui/main/main_window.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"


namespace {

// The tests drive the watch window with the messages a user's actions produce, then read the
// outcome from its list control and from the plug-in's global state. A test usually writes
// settings through hostcall, adds entries with AddWatch, opens the window from the main window and
// compares the cells that Rows collects. The watch list and the window's rows are separate:
// AddWatch, RemoveWatch and changed settings show only after a new filling, so ID_WATCH_RELOAD has
// to be posted before a test looks for them.
const char kCaption[] = "Watched Database Variables";
// Cells 0 to 4 of a Row are contact, module, setting, type and data. The titles and widths in the
// column test need as many elements, since the loop over them runs to this constant.
const int kColumns = 5;

typedef std::vector<std::string> Row;


// Copies the cells in display order. The result does not follow later changes, so it has to be
// read again after each command; an empty list gives an empty vector.
std::vector<Row> Rows(HWND list) {
    std::vector<Row> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        Row row;
        for (int c = 0; c < kColumns; ++c) row.push_back(ListCell(list, i, c));
        rows.push_back(row);
    }
    return rows;
}

// Reads the contact handle that the row carries as its item parameter. The row has to exist: item
// starts zeroed, and 0 is also the handle of the NULL contact.
HostContact RowContact(HWND list, int row) {
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<HostContact>(item.lParam);
}

// The plug-in's code runs in this program, started by the host as the DLL is.
class WatchWindowTest : public PluginInProcessTest {
protected:

    // "&View all" of the main window; the main window stays open.
    HWND OpenWatches(HWND mainWindow) {
        PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
        HWND window = nullptr;
        // The condition stores what it finds, so after a timeout window is still null and callers
        // have to check it. It is EXPECT because the ASSERT macros return without a value, which
        // does not compile in a function returning HWND.
        EXPECT_TRUE(host::PumpUntil([&] { return (window = FindDialog(kCaption)) != nullptr; }, kWait));
        return window;
    }

    // The watch window alone: opened from the main window, which then closes.
    HWND OpenWatchesOnly() {
        // The main window serves only for its menu command. It is closed even when no watch window
        // came up.
        HWND mainWindow = Open();
        if (!mainWindow) return nullptr;
        HWND window = OpenWatches(mainWindow);
        Close(mainWindow);
        return window;
    }

    static HWND List(HWND window) { return GetDlgItem(window, IDC_WATCH_LIST); }

    // Double-clicks the middle of a row's label, as the mouse does.
    static void DoubleClickRow(HWND list, int row) {
        RECT label = {};
        // LVM_GETITEMRECT reads the wanted part of the row from left before it overwrites the
        // rectangle, so this has to be set before the call.
        label.left = LVIR_LABEL;
        ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&label)));
        DoubleClickAt(list, (label.left + label.right) / 2, (label.top + label.bottom) / 2);
    }
    // Takes client coordinates of the list. The messages are sent, so the list has handled them on
    // return; the pumping afterwards is for whatever they caused to be posted.
    static void DoubleClickAt(HWND list, int x, int y) {
        SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        host::PumpPending();
    }

    // Returns the names in column 0 of the main window's settings list, in display order, or just
    // those of the selected rows.
    static std::vector<std::string> ShownSettings(HWND mainWindow, bool selectedOnly) {
        HWND list = GetDlgItem(mainWindow, IDC_SETTINGS);
        std::vector<std::string> names;
        int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            if (selectedOnly && !(SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_SELECTED) & LVIS_SELECTED)) continue;
            names.push_back(ListCell(list, i, 0));
        }
        return names;
    }

};

}  // namespace

TEST_F(WatchWindowTest, ViewAllOpensOneWindowWithItsColumnsTranslated) {
    host::AddTranslation("Setting", "Reglage");
    host::AddTranslation("Watch Window", "Fenetre");
    host::AddTranslation(kCaption, "Variables surveillees");
    HWND mainWindow = Open();
    ASSERT_NE(mainWindow, nullptr);
    // OpenWatches cannot be used here: it looks for the untranslated caption, which this window
    // does not have.
    PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
    HWND window = nullptr;
    ASSERT_TRUE(host::PumpUntil([&] { return (window = FindDialog("Variables surveillees")) != nullptr; }, kWait));
    EXPECT_EQ(gPlugin.watchWindow, window);
    // Windows destroys an owned window together with its owner, so an owner here would end the
    // watch window when the main window closes.
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr) << "a top-level window of its own";

    const char* titles[] = {"Contact", "Module", "Reglage", "Type", "Data"};
    const int widths[] = {80, 80, 80, 60, 300};
    for (int i = 0; i < kColumns; ++i) {
        SCOPED_TRACE(i);
        char text[32] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(List(window), LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, titles[i]);
        EXPECT_EQ(column.cx, widths[i]);
    }
    DWORD styles = static_cast<DWORD>(SendMessageA(List(window), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_TRUE(styles & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(styles & LVS_EX_SUBITEMIMAGES);
    char menuText[32] = "";
    GetMenuStringA(GetMenu(window), 0, menuText, sizeof menuText, MF_BYPOSITION);
    EXPECT_STREQ(menuText, "Fenetre");
    EXPECT_NE(SendMessageA(window, WM_GETICON, ICON_BIG, 0), 0);

    // A second "&View all" makes no second window.
    PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
    EXPECT_EQ(CountDialogs("Variables surveillees"), 1);
    EXPECT_EQ(gPlugin.watchWindow, window);
}

TEST_F(WatchWindowTest, RowsShowContactModuleSettingTypeAndData) {
    host::LoadProtocol("P");
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    hostcall::WriteByte(bob, "M", "byte", 200);
    hostcall::WriteWord(0, "M", "word", 65535);
    // The decimal part of a dword is signed, so 0xFFFFFFFF is expected as -1, while the word 65535
    // stays positive. The small value 255 covers the padding to eight hex digits, 0x000000FF.
    hostcall::WriteDword(0, "M", "dword", 0xFFFFFFFFu);
    hostcall::WriteDword(0, "M", "small", 255);
    hostcall::WriteBlob(0, "M", "blob", std::string("\x01\xFF", 2));
    // A blob without bytes still exists as a setting, so it is expected to have a row of type BLOB
    // with an empty data cell.
    hostcall::WriteBlob(0, "M", "empty", "");
    hostcall::WriteString(0, "M", "text", "abc");
    for (const char* name : {"word", "dword", "small", "blob", "empty", "text"}) ASSERT_EQ(AddWatch(0, "M", name), 1);
    ASSERT_EQ(AddWatch(bob, "M", "byte"), 1);

    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    // Listed in the order of std::sort, which compares the cells from the left, and not in the
    // order the window shows.
    const std::vector<Row> expected = {
        {"Bob", "M", "byte", "BYTE", "0xC8 (200)"},
        {"NULL", "M", "blob", "BLOB", "01 FF "},
        {"NULL", "M", "dword", "DWORD", "0xFFFFFFFF (-1)"},
        {"NULL", "M", "empty", "BLOB", ""},
        {"NULL", "M", "small", "DWORD", "0x000000FF (255)"},
        {"NULL", "M", "text", "STRING", "abc"},
        {"NULL", "M", "word", "WORD", "0xFFFF (65535)"},
    };
    std::vector<Row> rows = Rows(List(window));
    // Runs before the sorting below, while index i in rows is still row i of the list; RowContact
    // would otherwise be compared with another row's name.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i][2]);
        EXPECT_EQ(RowContact(List(window), static_cast<int>(i)), rows[i][0] == "Bob" ? bob : 0u);
    }
    EXPECT_EQ(rows.back()[0], "Bob") << "\"NULL\" sorts above \"Bob\", descending";
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
}

// The expected order ignores case. Compared by bytes, where capitals come before small letters,
// the descending order would be bob, alice, Zed, Carol.
TEST_F(WatchWindowTest, RowsSortDescendingByContactWhateverTheWatchOrder) {
    const char* names[] = {"Carol", "alice", "Zed", "bob"};
    for (const char* name : names) {
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", name);
        hostcall::WriteByte(contact, "M", "s", 1);
        ASSERT_EQ(AddWatch(contact, "M", "s"), 1);
    }
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> shown;
    for (const Row& row : Rows(List(window))) shown.push_back(row[0]);
    EXPECT_EQ(shown, (std::vector<std::string>{"Zed", "Carol", "bob", "alice"}));
}

TEST_F(WatchWindowTest, FreeSlotsDuplicatesAndModuleWatchesAsFilled) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "CList", "MyHandle", "Ann");
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 2);
    hostcall::WriteByte(0, "Other", "gone", 3);
    // The same module and setting under a contact. No watch names this pair, so an Ann row would
    // mean that the module watch of the NULL contact had reached into other contacts.
    hostcall::WriteByte(contact, "Mod", "a", 9);
    ASSERT_EQ(AddWatch(0, "Other", "gone"), 1);     // 0, freed below
    ASSERT_EQ(AddWatch(0, "Mod", nullptr), 1);       // 1: the whole module
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);           // 2: a again, beside the module
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);           // 3: and once more
    ASSERT_EQ(AddWatch(contact, "Empty", nullptr), 1);  // 4: a module the contact has no setting in
    // The setting itself stays in the database, so a row for Other/gone could only come from
    // filling the freed slot.
    RemoveWatch(0);

    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> settings;
    for (const Row& row : Rows(List(window))) settings.push_back(row[0] + "/" + row[1] + "/" + row[2]);
    std::sort(settings.begin(), settings.end());
    // Entry 1 expands to a and b, entries 2 and 3 add a once each, and entry 4 adds nothing: four
    // rows. Duplicates are kept, both between entries and between an entry and a module watch.
    EXPECT_EQ(settings, (std::vector<std::string>{"NULL/Mod/a", "NULL/Mod/a", "NULL/Mod/a", "NULL/Mod/b"}));

    // A setting written later shows at the next filling of the module watch.
    hostcall::WriteByte(0, "Mod", "c", 3);
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    // The module watch looks up its settings at each filling, so c joins the four rows without a
    // new AddWatch.
    EXPECT_EQ(Rows(List(window)).size(), 5u);
}

TEST_F(WatchWindowTest, AWatchedSettingThatIsGoneShowsNoRowUntilItIsBack) {
    hostcall::WriteString(0, "M", "s", "first");
    ASSERT_EQ(AddWatch(0, "M", "s"), 1);
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Rows(List(window)).size(), 1u);
    hostcall::Delete(0, "M", "s");
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    EXPECT_TRUE(Rows(List(window)).empty());
    // FindWatch gives the index of the entry, so 0 means found in the first slot.
    EXPECT_EQ(FindWatch(0, "M", "s"), 0) << "the entry stays";
    hostcall::WriteString(0, "M", "s", "back");
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    ASSERT_EQ(Rows(List(window)).size(), 1u);
    EXPECT_EQ(Rows(List(window))[0][4], "back");
    // Filling also stores the value in the entry, so the entry has to hold the new text and not
    // "first".
    EXPECT_STREQ(Watches().entries[0].value.text, "back") << "the entry keeps the value it showed";
}

TEST_F(WatchWindowTest, ReloadShowsTheListAsItIsNow) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "M", "b", 2);
    ASSERT_EQ(AddWatch(0, "M", "a"), 1);
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(AddWatch(0, "M", "b"), 1);     // changes to the list alone show nothing yet
    RemoveWatch(0);
    // The row count is 1 both before and after the reload, so only the setting's name tells the
    // old row a from the new row b.
    EXPECT_EQ(Rows(List(window)).size(), 1u);
    EXPECT_EQ(Rows(List(window))[0][2], "a");
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    ASSERT_EQ(Rows(List(window)).size(), 1u);
    EXPECT_EQ(Rows(List(window))[0][2], "b");
}

TEST_F(WatchWindowTest, DeleteAllOfTheWatchWindowEmptiesListAndRows) {
    hostcall::WriteByte(0, "M", "a", 1);
    ASSERT_EQ(AddWatch(0, "M", "a"), 1);
    ASSERT_EQ(AddWatch(0, "M", nullptr), 1);
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    // Both the single watch and the module watch yield a row for a.
    ASSERT_EQ(Rows(List(window)).size(), 2u);
    PostCommandAndPump(window, ID_WATCH_DELETE_ALL);
    EXPECT_TRUE(Rows(List(window)).empty());
    EXPECT_EQ(Watches().count, 0);
    // The array is gone as well as its contents, so the next AddWatch starts from a null pointer
    // and a count of zero.
    EXPECT_EQ(Watches().entries, nullptr);
    // New watches can be added again.
    ASSERT_EQ(AddWatch(0, "M", "a"), 1);
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    EXPECT_EQ(Rows(List(window)).size(), 1u);
}

TEST_F(WatchWindowTest, DeleteAllOfTheMainWindowLeavesTheRowsUntilTheNextFilling) {
    hostcall::WriteByte(0, "M", "a", 1);
    ASSERT_EQ(AddWatch(0, "M", "a"), 1);
    HWND mainWindow = Open();
    ASSERT_NE(mainWindow, nullptr);
    HWND window = OpenWatches(mainWindow);
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_DELETE_ALL);
    EXPECT_EQ(Watches().count, 0);
    // Unlike the watch window's own command, this one clears the list alone, so a shown row can
    // outlive its entry.
    EXPECT_EQ(Rows(List(window)).size(), 1u);
    PostCommandAndPump(window, ID_WATCH_RELOAD);
    EXPECT_TRUE(Rows(List(window)).empty());
}

TEST_F(WatchWindowTest, ExitEscapeAndTheCloseBoxCloseTheWindowAlone) {
    struct Way { const char* label; UINT message; WPARAM wParam; };
    const Way ways[] = {
        {"Exit", WM_COMMAND, ID_WATCH_EXIT},
        {"Escape", WM_COMMAND, IDCANCEL},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    HWND mainWindow = Open();
    ASSERT_NE(mainWindow, nullptr);
    // Each round opens the window anew, so it also covers reopening after the previous way of
    // closing.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        HWND window = OpenWatches(mainWindow);
        ASSERT_NE(window, nullptr);
        // IDCANCEL is the command a dialog gets for Escape, and SC_CLOSE is what the close box
        // sends; DefWindowProc turns the latter into WM_CLOSE.
        PostMessageA(window, way.message, way.wParam, 0);
        EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(window); }, kWait));
        EXPECT_EQ(gPlugin.watchWindow, nullptr);
        EXPECT_TRUE(IsWindow(mainWindow));
    }
}

TEST_F(WatchWindowTest, WindowOutlivesTheMainWindowAndUnloadClosesIt) {
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    Unload();
    // Keeps the fixture's flag in step with the unloading that the test has just done itself.
    loaded_ = false;
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(gPlugin.watchWindow, nullptr);
}

TEST_F(WatchWindowTest, ListFillsTheClientAreaAndTheWindowKeepsItsMinimumSize) {
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    // Large first, then small, so the list has to shrink as well as grow. Both sizes lie above the
    // minimum checked below.
    const SIZE sizes[] = {{640, 320}, {300, 150}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(size.cx);
        MoveWindow(window, 20, 20, size.cx, size.cy, TRUE);
        host::PumpPending();
        RECT client;
        GetClientRect(window, &client);
        RECT expected = {0, 0, client.right, client.bottom};
        EXPECT_TRUE(ChildRect(window, IDC_WATCH_LIST) == expected) << Describe(ChildRect(window, IDC_WATCH_LIST));
    }
    // Zeroed and sent by hand, so the minimum values read back are those the window wrote itself.
    // They count the whole window, frame included.
    MINMAXINFO limits = {};
    SendMessageA(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 200);
    EXPECT_EQ(limits.ptMinTrackSize.y, 90);
}

TEST_F(WatchWindowTest, DoubleClickOnARowShowsItsSettingInTheMainWindow) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "CList", "MyHandle", "Bob");
    hostcall::WriteByte(contact, "Mod", "first", 1);
    hostcall::WriteByte(contact, "Mod", "second", 2);
    hostcall::WriteByte(0, "Mod", "second", 3);     // the same names under the NULL contact
    ASSERT_EQ(AddWatch(contact, "Mod", "second"), 1);
    HWND mainWindow = OpenFilled();
    ASSERT_NE(mainWindow, nullptr);
    HWND window = OpenWatches(mainWindow);
    ASSERT_NE(window, nullptr);

    DoubleClickAt(List(window), 5, 150);            // below the only row: nothing
    // No module is selected in the main window yet, so an empty settings list shows that the click
    // led nowhere.
    EXPECT_TRUE(ShownSettings(mainWindow, false).empty());

    DoubleClickRow(List(window), 0);
    // The jump shows the whole module and selects just the watched setting in it.
    EXPECT_EQ(ShownSettings(mainWindow, false), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ShownSettings(mainWindow, true), (std::vector<std::string>{"second"}));
    HWND tree = GetDlgItem(mainWindow, IDC_TREE);
    ShownItem selected = ReadShownItem(tree, TreeView_GetSelection(tree));
    EXPECT_EQ(selected.label, "Mod");
    // The label "Mod" would be the same under the NULL contact; the handle proves that the jump
    // went to Bob's module.
    EXPECT_EQ(selected.data.contact, contact);
}

TEST_F(WatchWindowTest, DoubleClickWithTheMainWindowClosedDoesNothing) {
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    HWND window = OpenWatchesOnly();
    ASSERT_NE(window, nullptr);
    DoubleClickRow(List(window), 0);
    // The double click must neither crash on the missing main window nor open a new one, and the
    // row stays.
    EXPECT_EQ(gPlugin.mainWindow, nullptr);
    EXPECT_EQ(FindDialog("Korvane"), nullptr);
    EXPECT_EQ(Rows(List(window)).size(), 1u);
}

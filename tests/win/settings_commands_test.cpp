// The settings list's context menu, clicks and keys in the real DLL's window.
#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/main/main_window.h"

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Drives the list as a user would, with mouse and key messages aimed at its rows. Each test first
// opens the window, which sets the two handles the helpers rely on, then selects rows, acts, and
// checks the menu, the dialogs or the stored settings. The helpers pump before they return, so a
// check can follow at once.
class SettingsCommandsTest : public MainWindowTest {
protected:
    // Opens the window on module "M" of the NULL contact.
    void ShowModule() {
        window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
        JumpToModule(window_, 0, "M");
    }

    // Looked up afresh at each use, since a row's index can change when settings are added,
    // deleted or converted.
    int Row(const char* name) { return FindListRow(list_, name); }
    POINT CellPoint(int row, int column) { return ListCellCentre(list_, row, column); }
    // Five pixels above the lower edge, in the middle. This is empty only as long as the rows do
    // not fill the list, which holds for the few settings written here.
    POINT EmptySpace() {
        RECT client;
        GetClientRect(list_, &client);
        return POINT{client.right / 2, client.bottom - 5};
    }
    void Select(std::initializer_list<const char*> names) {
        // The index -1 addresses all rows, so the old selection is cleared first and an empty list
        // of names selects nothing.
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
        for (const char* name : names) ListView_SetItemState(list_, Row(name), LVIS_SELECTED, LVIS_SELECTED);
    }
    // Posts both messages before pumping. A list view waits for the release while it handles the
    // press, so the release must already be in the queue. With zero for it, only the press is
    // posted.
    void Mouse(UINT down, UINT up, POINT at) {
        PostMessageA(list_, down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(at.x, at.y));
        if (up) PostMessageA(list_, up, 0, MAKELPARAM(at.x, at.y));
        host::PumpPending();
    }
    // Right-clicks the point; the chooser made before answers the menu.
    void RightClick(POINT at, const MenuChooser&) { Mouse(WM_RBUTTONDOWN, WM_RBUTTONUP, at); }
    void Click(POINT at) { Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP, at); }
    // Windows reports the second press of a double click as a message of its own, after a full
    // first click, and the list gets the same sequence here.
    void DoubleClick(POINT at) {
        Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP, at);
        Mouse(WM_LBUTTONDBLCLK, WM_LBUTTONUP, at);
    }
    void Key(WPARAM key) {
        // Sent straight to the list, so it does not depend on the keyboard focus; the pump then
        // carries out what the key has posted.
        SendMessageA(list_, WM_KEYDOWN, key, 0);
        host::PumpPending();
    }
    int Rows() { return ListView_GetItemCount(list_); }
    // Finds the first open dialog with one of these captions. The tests use it mainly to show that
    // none has opened.
    HWND EditDialog() {
        for (const char* caption : {"Edit BYTE value", "Edit WORD value", "Edit DWORD value", "Edit STRING value",
                                    "New BYTE value", "New STRING value"})
            if (HWND dialog = FindDialog(caption)) return dialog;
        return nullptr;
    }
    HWND Editor() { return ShownListEditor(list_); }

    HWND window_ = nullptr;
    HWND list_ = nullptr;
};

// One setting of each type the menu tells apart. The values matter to the tests: 300 does not fit
// in a byte, and "secret" is six characters long.
void WriteSample() {
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteWord(0, "M", "w", 300);
    hostcall::WriteDword(0, "M", "d", 7);
    hostcall::WriteString(0, "M", "s", "secret");
    hostcall::WriteBlob(0, "M", "x", "\x01\x02");
}

}  // namespace

// Numbers can be converted and strings encoded, while a blob can be neither edited nor converted.
// The three number types share one top-level menu and differ only in the submenu, which leaves out
// the type the row already has.
TEST_F(SettingsCommandsTest, RowMenuIsTrimmedByTypeAndSelection) {
    WriteSample();
    ShowModule();
    ASSERT_EQ(Rows(), 5);
    const Texts number = {"&Edit / Rename", "-", "NEW", "&Convert to", "-", "&Watch", "&Delete"};
    // A missingConvert of 0 marks the rows that have no "Convert to" submenu, so there is nothing
    // to look up in it.
    struct Case { const char* row; Texts items; UINT missingConvert; };
    const Case cases[] = {
        {"b", number, ID_SETTING_CONVERT_BYTE},
        {"w", number, ID_SETTING_CONVERT_WORD},
        {"d", number, ID_SETTING_CONVERT_DWORD},
        {"s", {"&Edit / Rename", "-", "NEW", "Encyption", "-", "&Watch", "&Delete"}, 0},
        {"x", {"NEW", "-", "&Watch", "&Delete"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Select({c.row});
        // With 0 the menu is read and closed without a choice, so the settings stay the same for
        // the next case.
        MenuChooser chooser(0);
        RightClick(CellPoint(Row(c.row), 1), chooser);
        ASSERT_TRUE(chooser.shown());
        EXPECT_EQ(chooser.texts(), c.items);
        if (c.missingConvert) {
            EXPECT_EQ(chooser.Find(c.missingConvert), nullptr);
            EXPECT_EQ(chooser.Find(ID_SETTING_CONVERT_STRING) != nullptr, true);
        }
    }
    Select({"b", "s"});
    MenuChooser several(0);
    // The clicked row is part of the selection, so both rows stay selected. With more than one,
    // only what applies to them together is left, whatever their types.
    RightClick(CellPoint(Row("s"), 1), several);
    EXPECT_EQ(several.texts(), (Texts{"NEW", "-", "&Delete"}));
}

// Opens the window without ShowModule, because the first half needs a list that shows no module
// yet.
TEST_F(SettingsCommandsTest, EmptySpaceOffersOnlyNewAndNoModuleShowsNothing) {
    hostcall::WriteByte(0, "M", "b", 1);
    window_ = OpenFilled();
    ASSERT_NE(window_, nullptr);
    list_ = GetDlgItem(window_, IDC_SETTINGS);
    {
        // The block ends this chooser before the second one is made, so only one is there to
        // answer a menu.
        MenuChooser chooser(0);
        RightClick(EmptySpace(), chooser);
        EXPECT_FALSE(chooser.shown());
    }
    JumpToModule(window_, 0, "M");
    MenuChooser chooser(ID_SETTING_NEW_STRING);
    RightClick(EmptySpace(), chooser);
    ASSERT_TRUE(chooser.shown());
    EXPECT_EQ(chooser.texts(), Texts{"NEW"});
    // The choice was carried out too: the dialog for a new string is open although no row was
    // clicked.
    EXPECT_NE(FindDialog("New STRING value"), nullptr);
}

// Three right-clicks on the same row find the mark off, on and off again. The chooser keeps the
// item as it was when the menu appeared, so each check shows the result of the choice before it.
TEST_F(SettingsCommandsTest, WatchIsCheckedWhenWatchedAndChoosingItToggles) {
    WriteSample();
    ShowModule();
    Select({"w"});
    {
        MenuChooser chooser(ID_SETTING_WATCH);
        RightClick(CellPoint(Row("w"), 0), chooser);
        ASSERT_NE(chooser.Find(ID_SETTING_WATCH), nullptr);
        EXPECT_FALSE(chooser.Find(ID_SETTING_WATCH)->checked);
    }
    {
        MenuChooser chooser(ID_SETTING_WATCH);
        RightClick(CellPoint(Row("w"), 0), chooser);
        ASSERT_NE(chooser.Find(ID_SETTING_WATCH), nullptr);
        EXPECT_TRUE(chooser.Find(ID_SETTING_WATCH)->checked);     // added by the first choice
    }
    MenuChooser chooser(0);
    RightClick(CellPoint(Row("w"), 0), chooser);
    EXPECT_FALSE(chooser.Find(ID_SETTING_WATCH)->checked);        // removed by the second
}

TEST_F(SettingsCommandsTest, DeleteRemovesEverySelectedSetting) {
    WriteSample();
    ShowModule();
    Select({"b", "d", "s"});
    MenuChooser chooser(ID_SETTING_DELETE);
    // The click lands on one of the three selected rows, and the command still applies to all of
    // them.
    RightClick(CellPoint(Row("d"), 0), chooser);
    EXPECT_EQ(hostcall::SettingNames(0, "M"), (Texts{"w", "x"}));
}

TEST_F(SettingsCommandsTest, ConvertChangesTheTypeAndTheRowsIcon) {
    WriteSample();
    ShowModule();
    Select({"w"});
    MenuChooser chooser(ID_SETTING_CONVERT_BYTE);
    RightClick(CellPoint(Row("w"), 1), chooser);
    EXPECT_EQ(hostcall::Get(0, "M", "w").type, kTypeByte);
    // A BYTE keeps only the low eight bits: 300 is 0x12C, and 0x2C is 44.
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 44u);
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = Row("w");
    ListView_GetItem(list_, &item);
    // The icon must follow the new type without the module being shown again.
    EXPECT_EQ(item.iImage, 1);

    // A conversion the host does not store leaves the row showing the old type.
    host::FailDatabaseService("DB/Contact/WriteSetting");
    MenuChooser refused(ID_SETTING_CONVERT_DWORD);
    RightClick(CellPoint(Row("w"), 1), refused);
    // Ends the simulated failure before the stored value is read back.
    host::ClearHostFaults();
    EXPECT_EQ(hostcall::Get(0, "M", "w").type, kTypeByte);
    item.iItem = Row("w");
    ListView_GetItem(list_, &item);
    EXPECT_EQ(item.iImage, 1);
}

TEST_F(SettingsCommandsTest, ViewingADecodedStringChangesNothingAndDecodeThenEncodeRestores) {
    WriteSample();
    ShowModule();
    Select({"s"});
    {
        // The decoded text comes up in a modal box that would block the test, so its answerer has
        // to be in place before the click.
        ModalAnswerer answerer;
        MenuChooser chooser(ID_SETTING_VIEW_ENCRYPTED);
        RightClick(CellPoint(Row("s"), 1), chooser);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].caption, "Encoded string..");
        EXPECT_NE(answerer.boxes()[0].text, "secret");
        // Decoding changes the characters but not their number, so the six of "secret" stay six.
        EXPECT_EQ(answerer.boxes()[0].text.size(), 6u);
    }
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "secret");
    // The two commands undo each other, here even when decoding comes first on a string that was
    // never encoded.
    for (UINT command : {ID_SETTING_DECRYPT, ID_SETTING_ENCRYPT}) {
        MenuChooser chooser(command);
        RightClick(CellPoint(Row("s"), 1), chooser);
    }
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "secret");
}

TEST_F(SettingsCommandsTest, KeysDeleteEditAndReload) {
    WriteSample();
    ShowModule();
    Select({});
    Key(VK_DELETE);                               // nothing selected: nothing deleted
    EXPECT_EQ(hostcall::SettingNames(0, "M").size(), 5u);
    Select({"b", "w"});
    Key(VK_F2);                                   // two rows: no dialog
    EXPECT_EQ(EditDialog(), nullptr);
    Select({"b"});
    // Select changes only the state of the rows. The list's selection mark, which a real click
    // would move, has to be set separately.
    ListView_SetSelectionMark(list_, Row("b"));
    Key(VK_F2);
    HWND dialog = FindDialog("Edit BYTE value");
    ASSERT_NE(dialog, nullptr);
    DestroyWindow(dialog);
    // The row is still selected after the dialog has gone, so the key deletes b; reading it then
    // fails with a result other than 0.
    Key(VK_DELETE);
    EXPECT_NE(hostcall::Get(0, "M", "b").result, 0);
    hostcall::WriteByte(0, "M", "late", 1);
    Key(VK_F5);
    EXPECT_GE(Row("late"), 0);
    Key(VK_F3);
    Key(VK_F3);                                   // a new Find dialog each time
    EXPECT_EQ(CountDialogs("Korvane Find Dialog"), 2);
}

// The column decides: a double click on the value opens the editor in the list, and one on the
// size opens the dialog. A blob opens neither.
TEST_F(SettingsCommandsTest, DoubleClicksOpenTheEditorOrTheDialog) {
    WriteSample();
    ShowModule();
    DoubleClick(CellPoint(Row("w"), 1));
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    // The editor closes on the release of Escape, so no press is sent. It has to be gone before
    // the next double click.
    SendMessageA(editor, WM_KEYUP, VK_ESCAPE, 0);
    DoubleClick(CellPoint(Row("w"), 3));          // the Size column: the dialog
    HWND dialog = FindDialog("Edit WORD value");
    ASSERT_NE(dialog, nullptr);
    DestroyWindow(dialog);
    DoubleClick(CellPoint(Row("x"), 1));          // a blob: neither
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(EditDialog(), nullptr);

    // Written while the window is open and in force at the next double click, which now opens the
    // dialog from the value column too.
    hostcall::WriteByte(0, "Korvane", "DontAllowInLineEdit", 1);
    DoubleClick(CellPoint(Row("w"), 1));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_NE(FindDialog("Edit WORD value"), nullptr);
}

// The list remembers the row last clicked, and only a second click on that row opens the editor.
// The clicks are posted as plain presses, so however fast they follow one another they are not
// taken for a double click.
TEST_F(SettingsCommandsTest, SecondSingleClickOnARowOpensTheEditor) {
    WriteSample();
    ShowModule();
    Click(CellPoint(Row("d"), 1));
    EXPECT_EQ(Editor(), nullptr);
    Click(EmptySpace());                          // forgets the row
    // Counts as a first click again, because the one on the empty space came in between.
    Click(CellPoint(Row("d"), 1));
    EXPECT_EQ(Editor(), nullptr);
    Click(CellPoint(Row("d"), 1));
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    SetWindowTextA(editor, "0x1F");
    Click(CellPoint(Row("b"), 2));                // a click elsewhere commits
    // The typed text is read as hex: 0x1F is 31.
    EXPECT_EQ(hostcall::Get(0, "M", "d").number, 31u);
}

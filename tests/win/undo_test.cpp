// Undo and redo in the real DLL's main window: each command is carried out
// as a user does it, then undone with Ctrl+Z and redone with Ctrl+Y, and the
// whole database is compared with what it was, byte for byte.
#include <functional>
#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_fixture.h"
#include "tests/win/undo_database.h"
#include "ui/main/main_window.h"

namespace {

using namespace undo_test;

// Drives the main window over a database of settings and two contacts, and compares whole
// snapshots around each undo and redo. SetUp writes the data and opens the window last; the
// helpers then act by messages to the tree, the list or an open editor. Helpers that start work
// wait for the plugin's threads to finish, because a snapshot taken earlier could miss part of a
// change. The selection, the open editor and the journal are shared state, so the order of calls
// within a test matters.
class UndoTest : public TreeWindowTest {
protected:
    void SetUp() override {
        TreeWindowTest::SetUp();
        // DeleteRows presses Delete with no answerer in place, so a confirmation box would leave
        // the test waiting.
        hostcall::WriteByte(0, "Korvane", "WarnOnDelete", 0);
        WriteRich(0, "M");
        contact_ = hostcall::AddContact();
        hostcall::WriteString(contact_, "CList", "MyHandle", "alice");
        WriteRich(contact_, "M");
        WriteRich(contact_, "Other");
        HostContact second = hostcall::AddContact();
        hostcall::WriteString(second, "CList", "MyHandle", "bob");
        hostcall::WriteString(second, "M", "s", "bob's a");
        OpenOn();
    }

    // Waits until no plugin thread runs, then handles the messages still queued, since a finished
    // thread may have left some behind. A timeout fails the test but returns from this helper
    // alone; the caller goes on.
    void WaitForFill() {
        ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }

    // A key as a user presses it: down, the character it types, up.
    void Press(HWND target, WPARAM key, WPARAM character) {
        SendMessageA(target, WM_KEYDOWN, key, 1);
        // A character of 0 stands for a key that types none, such as Delete.
        if (character) SendMessageA(target, WM_CHAR, character, 1);
        // The two top bits mark a key that was down and is now released; the low 1 is the repeat
        // count.
        SendMessageA(target, WM_KEYUP, key, 0xC0000001);
        host::PumpPending();
        WaitForFill();
    }
    // Ctrl with a letter types the letter's place in the alphabet: 26 for Z, and 25 for Y below.
    void CtrlZ(HWND target) { Press(target, 'Z', 26); }
    void CtrlY(HWND target) { Press(target, 'Y', 25); }

    // Selects the module's item and shows its settings, as a click on the item does.
    void Show(HostContact contact, const char* module) {
        JumpToModule(window_, contact, module);
        host::PumpPending();
    }
    int Row(const char* name) { return FindListRow(list_, name); }
    POINT CellPoint(int row, int column) { return ListCellCentre(list_, row, column); }
    // Replaces the selection: index -1 clears the state of all rows first, then each named row is
    // selected. The rows must be in the list already, so Show comes before this.
    void Select(std::initializer_list<const char*> names) {
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
        for (const char* name : names) ListView_SetItemState(list_, Row(name), LVIS_SELECTED, LVIS_SELECTED);
        // As the click that selected the first row leaves it.
        if (names.size()) ListView_SetSelectionMark(list_, Row(*names.begin()));
    }
    // Posted rather than sent, so that the button-up is already queued if the handling of the
    // button-down runs a message loop of its own.
    void Mouse(UINT down, UINT up, POINT at) {
        PostMessageA(list_, down, down == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageA(list_, up, 0, MAKELPARAM(at.x, at.y));
        host::PumpPending();
    }
    // The chooser is not used here; asking for it makes the caller have one alive while the menu
    // is open.
    void RightClick(POINT at, const MenuChooser&) { Mouse(WM_RBUTTONDOWN, WM_RBUTTONUP, at); }
    void Click(POINT at) { Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP, at); }
    // Windows reports a double click as down, up, double-click, up, and the list gets the same
    // four messages.
    void DoubleClick(POINT at) {
        Mouse(WM_LBUTTONDOWN, WM_LBUTTONUP, at);
        Mouse(WM_LBUTTONDBLCLK, WM_LBUTTONUP, at);
    }
    HWND Editor() { return ShownListEditor(list_); }
    // Runs the import through its dialog: the command is posted so that this thread stays free to
    // find the dialog, fill in the text and confirm it. A dialog that never appears fails the test
    // and ends this helper early.
    void ImportPasted(const std::string& text) {
        PostCommandAndPump(window_, ID_MAIN_IMPORT_FROM_TEXT);
        HWND dialog = WaitForDialog("Import Module/Settings");
        ASSERT_NE(dialog, nullptr);
        SetDlgItemTextA(dialog, IDC_IMPORT_TEXT, text.c_str());
        PostCommandAndPump(dialog, IDOK);
        WaitForFill();
    }
    // Deletes rows of module "M" of the settings, contact 0, as one step. Showing the module first
    // makes the call independent of what was selected before.
    void DeleteRows(std::initializer_list<const char*> names) {
        Show(0, "M");
        Select(names);
        Press(list_, VK_DELETE, 0);
    }

    // An item of the "&Edit" pop-up as the menu bar shows it when it opens.
    struct EditEntry {
        std::string text;
        bool enabled;
    };
    // Sends the message that opening the pop-up would send, so the window brings the item's text
    // and grey state up to date before they are read. An item missing from the menu gives a state
    // of -1 and counts as not enabled.
    EditEntry EditItem(UINT command) {
        // Positions count from zero, so this is the fourth pop-up of the menu bar; the message
        // below carries the same position.
        HMENU edit = GetSubMenu(GetMenu(window_), 3);
        SendMessageA(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 3);
        char text[1024] = "";
        GetMenuStringA(edit, command, text, sizeof text, MF_BYCOMMAND);
        UINT state = GetMenuState(edit, command, MF_BYCOMMAND);
        return EditEntry{text, state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED))};
    }

    // The contact "alice", which holds modules "M" and "Other"; set in SetUp.
    HostContact contact_ = 0;
};

// One row of the command table: the name appears in the trace of a failure, and run carries the
// command out through the user interface.
struct Command {
    const char* name;
    std::function<void()> run;
};

}  // namespace

// Each round ends with the command redone, so the next one starts from the database this one left.
// The order of the table therefore matters: the commands that work on the contact come before the
// one that deletes it.
TEST_F(UndoTest, EveryCommandIsUndoneAndRedoneByteForByte) {
    const Command commands[] = {
        {"delete a setting with the Delete key", [this] { DeleteRows({"long"}); }},
        {"delete several settings", [this] { DeleteRows({"blob", "b", kLongName.c_str()}); }},
        {"edit dialog renames and retypes",
         [this] {
             Show(0, "M");
             // Column 3 opens the edit dialog, while a double click in column 1 or 0, as in the
             // next two commands, opens the in-place editor of the value or the name.
             DoubleClick(CellPoint(Row("w"), 3));
             HWND dialog = WaitForDialog("Edit WORD value");
             ASSERT_NE(dialog, nullptr);
             SetDlgItemTextA(dialog, IDC_EDIT_NAME, "renamed");
             SendDlgItemMessageA(dialog, IDC_EDIT_TYPE_DWORD, BM_CLICK, 0, 0);
             SetDlgItemTextA(dialog, IDC_EDIT_VALUE, "1234");
             PostCommandAndPump(dialog, IDOK);
         }},
        {"in-place edit of a value",
         [this] {
             Show(0, "M");
             DoubleClick(CellPoint(Row("d"), 1));
             HWND editor = Editor();
             ASSERT_NE(editor, nullptr);
             SetWindowTextA(editor, "0x1F");
             Press(editor, VK_RETURN, '\r');
         }},
        {"in-place rename",
         [this] {
             Show(0, "M");
             DoubleClick(CellPoint(Row("s"), 0));
             HWND editor = Editor();
             ASSERT_NE(editor, nullptr);
             SetWindowTextA(editor, "s2");
             Press(editor, VK_RETURN, '\r');
         }},
        {"convert to a string",
         [this] {
             Show(0, "M");
             // Created before the click, because an open menu holds the thread until something
             // picks an item or closes it.
             MenuChooser chooser(ID_SETTING_CONVERT_STRING);
             RightClick(CellPoint(Row("w"), 1), chooser);
         }},
        {"encrypt a string",
         [this] {
             Show(0, "M");
             MenuChooser chooser(ID_SETTING_ENCRYPT);
             RightClick(CellPoint(Row("s"), 1), chooser);
         }},
        {"rename a module of a contact in its label",
         [this] {
             TreeView_Expand(tree_, ContactItem(), TVE_EXPAND);
             HWND edit = TreeView_EditLabel(tree_, Module(ContactItem(), "Other"));
             ASSERT_NE(edit, nullptr);
             SetWindowTextA(edit, "M");
             ModalAnswerer merge(IDYES);     // the contact holds "M" already: merged into it
             // The release of Enter alone ends the label edit here, so no key-down or character is
             // sent. The answerer above must exist by now, as the question about merging comes up
             // during this call.
             SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
             host::PumpPending();
         }},
        {"decrypt a string",
         [this] {
             Show(0, "M");
             MenuChooser chooser(ID_SETTING_DECRYPT);
             RightClick(CellPoint(Row("s"), 1), chooser);
         }},
        {"delete a module of a contact with the Delete key",
         [this] {
             Show(contact_, "M");
             Press(tree_, VK_DELETE, 0);
         }},
        {"delete a contact and all it holds",
         [this] {
             TreeView_SelectItem(tree_, ContactItem());
             ModalAnswerer yes(IDYES);
             Press(tree_, VK_DELETE, 0);
         }},
        {"delete a module from every contact",
         [this] {
             PostCommandAndPump(window_, ID_MAIN_DELETE_MODULE);
             HWND dialog = WaitForDialog("Delete module from Database");
             ASSERT_NE(dialog, nullptr);
             HWND choice = GetDlgItem(dialog, IDC_DELMOD_LIST);
             // The search starts at -1, which covers the whole list, and wants an exact match, so
             // a longer name that begins with "M" is not taken.
             SendMessageA(choice, CB_SETCURSEL,
                          SendMessageA(choice, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("M")),
                          0);
             PostCommandAndPump(dialog, IDOK);
             WaitForFill();
         }},
        {"replace in every string value",
         [this] {
             PostCommandAndPump(window_, ID_MAIN_FIND_REPLACE);
             HWND dialog = WaitForDialog("Find and Replace");
             ASSERT_NE(dialog, nullptr);
             SetDlgItemTextA(dialog, IDC_REPLACE_FIND, "a");
             SetDlgItemTextA(dialog, IDC_REPLACE_WITH, "bb");
             // Answers the report box that comes up while the replacement runs; the dialog stays
             // open after it and is closed by the IDCANCEL below.
             ModalAnswerer report(IDOK);
             PostCommandAndPump(dialog, IDOK);
             PostCommandAndPump(dialog, IDCANCEL);
         }},
        {"import a new contact and settings",
         [this] {
             // The first letter after the equals sign gives the type: "s=snew" is the string
             // "new", and "x=B01 02 03" a BLOB of three bytes. The lines after CONTACT describe
             // the new contact.
             ImportPasted("[M]\r\ns=snew\r\nadded=d7\r\nCONTACT: carol\r\n[CList]\r\nMyHandle=scarol\r\n[N]\r\nx=B01 02 03\r\n");
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Database before = ReadDatabase();
        command.run();
        WaitForFill();
        Database after = ReadDatabase();
        // Without a change the comparisons below would pass even if undo and redo did nothing.
        ASSERT_NE(after, before) << "the command changed nothing";
        ASSERT_TRUE(EditItem(ID_EDIT_UNDO).enabled);

        // The first pair goes by keys, undo from the tree and redo from the list; the second pair
        // goes by the menu commands. The repeat shows that a step survives being undone and redone
        // once.
        CtrlZ(tree_);
        EXPECT_TRUE(ReadDatabase() == before) << "undo";
        EXPECT_TRUE(EditItem(ID_EDIT_REDO).enabled);
        CtrlY(list_);
        EXPECT_TRUE(ReadDatabase() == after) << "redo";
        PostCommandAndPump(window_, ID_EDIT_UNDO);
        WaitForFill();
        EXPECT_TRUE(ReadDatabase() == before) << "undo again";
        PostCommandAndPump(window_, ID_EDIT_REDO);
        WaitForFill();
        EXPECT_TRUE(ReadDatabase() == after) << "redo again";
    }
}

// Follows one step through the menu: both items start grey with plain texts, a delete puts its
// name into Undo, and undoing it moves the name to Redo.
TEST_F(UndoTest, TheEditMenuNamesTheStepsAndGreysWhatCannotBeTaken) {
    EXPECT_FALSE(EditItem(ID_EDIT_UNDO).enabled);
    EXPECT_EQ(EditItem(ID_EDIT_UNDO).text, "&Undo\tCtrl+Z");
    EXPECT_FALSE(EditItem(ID_EDIT_REDO).enabled);
    DeleteRows({"s"});
    EXPECT_TRUE(EditItem(ID_EDIT_UNDO).enabled);
    EXPECT_EQ(EditItem(ID_EDIT_UNDO).text, "&Undo Delete setting \"s\"\tCtrl+Z");
    CtrlZ(list_);
    EXPECT_FALSE(EditItem(ID_EDIT_UNDO).enabled);
    EXPECT_EQ(EditItem(ID_EDIT_REDO).text, "&Redo Delete setting \"s\"\tCtrl+Y");
    // A new command forgets what was undone.
    DeleteRows({"b"});
    EXPECT_FALSE(EditItem(ID_EDIT_REDO).enabled);
    // The setting was restored by the undo and the later delete of "b" left it alone; what was
    // dropped is the chance to delete it again.
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "plain a text");
}

TEST_F(UndoTest, CtrlZInAnOpenEditorBelongsToTheEditor) {
    Show(0, "M");
    DoubleClick(CellPoint(Row("d"), 1));
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Makes the step that a Ctrl+Z reaching the main window would undo. DeleteRows moves focus of
    // the work to the list, so an editor is opened afresh afterwards.
    DeleteRows({"s"});
    Show(0, "M");
    DoubleClick(CellPoint(Row("d"), 1));
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    Press(editor, 'Z', 26);
    // A result of 1 means the setting is absent, so the delete still stands.
    EXPECT_EQ(hostcall::Get(0, "M", "s").result, 1) << "the editor took the key";
    // Ends the edit first; the same key sent to the tree then undoes the delete.
    SendMessageA(editor, WM_KEYUP, VK_ESCAPE, 0);
    CtrlZ(tree_);
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "plain a text");
}

// Another writer changes a setting of the step; undo asks, and each answer is kept.
TEST_F(UndoTest, AChangeByAnotherWriterIsNamedAndEachAnswerIsKept) {
    // One answer to the question and what it must lead to. Both settings are deleted in one step,
    // "a" at 1 and "bb" at 2, and then "a" is written as 9. Yes keeps the 9 and restores "bb"; No
    // puts "a" back to 1 as well; Cancel leaves the 9, "bb" stays absent and the step can still be
    // undone.
    struct Case {
        int button;
        uint32_t a;             // "a" afterwards
        bool bBack;             // "b" restored
        bool stillUndoable;
    };
    const Case cases[] = {
        {IDYES, 9, true, false},        // undo except those settings
        {IDNO, 1, true, false},         // undo all
        {IDCANCEL, 9, false, true},     // undo nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Written anew in every round, so both settings exist with known values whatever the last
        // answer left.
        hostcall::WriteByte(0, "M", "a", 1);
        hostcall::WriteByte(0, "M", "bb", 2);
        DeleteRows({"a", "bb"});
        // The step left "a" absent; finding a value there is what tells undo that someone else
        // wrote it.
        hostcall::WriteByte(0, "M", "a", 9);
        Database changed = ReadDatabase();
        ModalAnswerer answer(c.button);
        CtrlZ(tree_);
        ASSERT_EQ(answer.boxes().size(), 1u);
        EXPECT_EQ(answer.boxes()[0].caption, "Undo");
        EXPECT_NE(answer.boxes()[0].text.find("1 settings were changed by someone else"), std::string::npos)
            << answer.boxes()[0].text;
        EXPECT_NE(answer.boxes()[0].text.find("Settings / M / a"), std::string::npos) << answer.boxes()[0].text;
        EXPECT_EQ(hostcall::Get(0, "M", "a").number, c.a);
        // A result of 0 means the setting was found, so this compares its presence with the
        // expected one.
        EXPECT_EQ(hostcall::Get(0, "M", "bb").result == 0, c.bBack);
        EXPECT_EQ(EditItem(ID_EDIT_UNDO).enabled, c.stillUndoable);
        if (c.button == IDCANCEL) EXPECT_TRUE(ReadDatabase() == changed) << "nothing else changed";
        // The next round starts from a journal without this step.
        if (c.stillUndoable) {
            // Cancel left the step in place; answering No undoes all of it.
            ModalAnswerer all(IDNO);
            CtrlZ(tree_);
        }
    }
}

TEST_F(UndoTest, TheMemoryBoundDropsTheOldestStepsAndATooLargeStepCannotBeUndone) {
    // With a bound of 1 MiB, two steps of about 0.4 MiB fit and a third, at 1.2 MiB together,
    // pushes out the oldest. The twenty BLOBs of "Big" come to about 1.3 MiB and exceed the bound
    // in a single step.
    hostcall::WriteWord(0, "Korvane", "UndoMemoryMiB", 1);
    // Modules of full BLOBs, each deleted from the list in one step: six make about 0.4 MiB.
    auto fill = [](const char* module, int blobs) {
        for (int i = 0; i < blobs; ++i) hostcall::WriteBlob(0, module, ("x" + std::to_string(i)).c_str(), FullBlob());
    };
    auto deleteAll = [&](const char* module) {
        Show(0, module);
        // Index -1 selects all rows at once, so the Delete key makes one step of the whole module.
        ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED);
        ListView_SetSelectionMark(list_, 0);
        Press(list_, VK_DELETE, 0);
        WaitForFill();
    };
    for (const char* module : {"One", "Two", "Three"}) fill(module, 6);
    fill("Big", 20);
    // The modules were written after the window had opened, so the tree is refreshed before they
    // are selected in it.
    PostCommandAndPump(window_, ID_MAIN_REFRESH_MODULES);
    WaitForFill();
    deleteAll("One");
    // The state with "One" gone and the other modules still full, which two undos must bring back.
    Database one = ReadDatabase();
    deleteAll("Two");
    deleteAll("Three");
    CtrlZ(tree_);
    CtrlZ(tree_);
    EXPECT_TRUE(ReadDatabase() == one) << "the two newest steps were kept";
    EXPECT_FALSE(EditItem(ID_EDIT_UNDO).enabled) << "the oldest went";
    // A third undo has no step left and must change nothing.
    CtrlZ(tree_);
    EXPECT_TRUE(ReadDatabase() == one);
    EXPECT_TRUE(hostcall::SettingNames(0, "One").empty());

    // A small older step: Ctrl+Z must not pass over the one that is too large and undo this
    // instead.
    DeleteRows({"s"});
    ASSERT_TRUE(EditItem(ID_EDIT_UNDO).enabled);
    deleteAll("Big");
    EditEntry undo = EditItem(ID_EDIT_UNDO);
    EXPECT_FALSE(undo.enabled);
    EXPECT_NE(undo.text.find("cannot be undone (too large)"), std::string::npos) << undo.text;
    CtrlZ(tree_);
    EXPECT_TRUE(hostcall::SettingNames(0, "Big").empty()) << "nothing of it is put back";
    EXPECT_EQ(hostcall::Get(0, "M", "s").result, 1) << "nothing older than it is undone either";
}

TEST_F(UndoTest, AWriteTheHostRefusesDuringUndoIsNamedAndStaysToBeUndone) {
    DeleteRows({"b", "w", "d"});
    Database deleted = ReadDatabase();
    // Armed after the delete, so the writes it counts are those of the undo; the second one is
    // refused and the third goes through again.
    host::FailDatabaseService("DB/Contact/WriteSetting", 2, true);
    ModalAnswerer ok(IDOK);
    CtrlZ(tree_);
    // Lifted so that the second undo below can write what was refused.
    host::ClearHostFaults();
    ASSERT_EQ(ok.boxes().size(), 1u);
    const std::string& report = ok.boxes()[0].text;
    EXPECT_NE(report.find("not restored"), std::string::npos) << report;
    // The rows go in the list's order, b, d, w; undo restores newest first: "w", then "d" (refused), then "b".
    EXPECT_NE(report.find("Settings / M / d"), std::string::npos) << report;
    EXPECT_EQ(report.find("Settings / M / w"), std::string::npos) << report;
    EXPECT_EQ(report.find("Settings / M / b"), std::string::npos) << report;
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 65535u);
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 200u);
    EXPECT_EQ(hostcall::Get(0, "M", "d").result, 1);
    EXPECT_TRUE(EditItem(ID_EDIT_UNDO).enabled) << "what was not restored stays to be undone";
    EXPECT_TRUE(EditItem(ID_EDIT_REDO).enabled) << "what was restored can be redone";
    CtrlZ(tree_);
    EXPECT_EQ(hostcall::Get(0, "M", "d").number, 0xFFFFFFFFu);
    EXPECT_EQ(hostcall::Get(0, "M", "d").type, kTypeDword);
    // The restored settings were split over two undos, "w" and "b" in the first and "d" in the
    // second, so it takes two redos to delete all three again.
    CtrlY(tree_);
    CtrlY(tree_);
    EXPECT_TRUE(ReadDatabase() == deleted);
}

// Makes two steps, reads them in the history window, opens the newer one and then undoes back to
// the older one.
TEST_F(UndoTest, TheHistoryShowsStepsNewestFirstTheirSettingsAndUndoesToAChosenOne) {
    Database start = ReadDatabase();
    DeleteRows({"b"});
    DeleteRows({"w", "d"});
    PostCommandAndPump(window_, ID_EDIT_HISTORY);
    HWND history = WaitForDialog("Undo History");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(GetWindow(history, GW_OWNER), window_);
    HWND rows = GetDlgItem(history, IDC_HISTORY_LIST);
    ASSERT_EQ(ListView_GetItemCount(rows), 2);
    EXPECT_EQ(ListCell(rows, 0, 1), "Delete 2 settings");
    EXPECT_EQ(ListCell(rows, 0, 2), "2");
    EXPECT_EQ(ListCell(rows, 1, 1), "Delete setting \"b\"");
    EXPECT_EQ(ListCell(rows, 1, 2), "1");

    ListView_SetItemState(rows, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The double click is handed over as the list's own notification, with the source, the code
    // and the row filled in.
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = rows;
    activate.hdr.idFrom = IDC_HISTORY_LIST;
    activate.hdr.code = NM_DBLCLK;
    activate.iItem = 0;
    SendMessageA(history, WM_NOTIFY, IDC_HISTORY_LIST, reinterpret_cast<LPARAM>(&activate));
    HWND step = WaitForDialog("Delete 2 settings");
    ASSERT_NE(step, nullptr);
    HWND settings = GetDlgItem(step, IDC_HISTORY_STEP_LIST);
    ASSERT_EQ(ListView_GetItemCount(settings), 2);
    EXPECT_EQ(ListCell(settings, 0, 0), "Settings");
    EXPECT_EQ(ListCell(settings, 0, 1), "M");
    // The settings stand in the order they were deleted, which is the list's order, so "d" comes
    // before "w" although "w" was named first.
    EXPECT_EQ(ListCell(settings, 0, 2), "d");
    // Column 3 holds the value before the step, in hexadecimal and as a signed number, and column
    // 4 the value after it, absent here because the step deleted it.
    EXPECT_EQ(ListCell(settings, 0, 3), "0xFFFFFFFF (-1)");
    EXPECT_EQ(ListCell(settings, 0, 4), "absent");
    PostCommandAndPump(step, IDCANCEL);

    // Row 1 is the older step. The chosen step is undone too, along with the newer one, so the
    // database is back at its start.
    ListView_SetItemState(rows, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendDlgItemMessageA(history, IDC_HISTORY_UNDO_TO, BM_CLICK, 0, 0);
    WaitForFill();
    EXPECT_TRUE(ReadDatabase() == start);
    EXPECT_EQ(ListView_GetItemCount(rows), 0) << "the history follows the journal";
    PostCommandAndPump(history, IDCANCEL);
    EXPECT_TRUE(IsStored("HistoryWidth")) << "the placement is kept";
}

TEST_F(UndoTest, TheOptionsPageKeepsTheBoundWithinItsLimitsAndIsNotJournalled) {
    ASSERT_NE(host::OpenOptionsDialog(), nullptr);
    HWND page = host::OptionsPageWindow("Korvane");
    ASSERT_NE(page, nullptr);
    char shown[16] = "";
    GetDlgItemTextA(page, IDC_OPT_UNDO_MEMORY, shown, sizeof shown);
    EXPECT_STREQ(shown, "64");
    struct Case {
        const char* typed;
        uint32_t stored;
    };
    // A value within the limits is stored as typed; 0 and an empty field become 1, the lower
    // limit, and 9999 becomes 1024, the upper one.
    for (const Case& c : {Case{"8", 8}, Case{"0", 1}, Case{"", 1}, Case{"9999", 1024}}) {
        SCOPED_TRACE(c.typed);
        SetDlgItemTextA(page, IDC_OPT_UNDO_MEMORY, c.typed);
        SendMessageA(host::OptionsButton(host::kOptionsApply), BM_CLICK, 0, 0);
        host::PumpPending();
        hostcall::Copy stored = hostcall::Get(0, "Korvane", "UndoMemoryMiB");
        EXPECT_EQ(stored.type, kTypeWord);
        EXPECT_EQ(stored.number, c.stored);
    }
    DestroyWindow(host::OptionsDialog());
    // Four values were applied by now, and none of them made a step.
    EXPECT_FALSE(EditItem(ID_EDIT_UNDO).enabled) << "the host's options dialog has its own Cancel";
}

// The real DLL's compare window, opened from the main menu and driven through
// its controls: the sides chosen in its boxes, Compare clicked, the rows read
// back from the list, and the database read back after every command.
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "tests/win/compare_controls.h"

using namespace compare_controls;

namespace {

const char kCaption[] = "Compare Settings";

// Column indexes of the compare list, in the order its columns are shown; ListCell takes them as
// they are.
enum { kContact, kModule, kSetting, kLeftType, kLeftValue, kRightType, kRightValue, kState };

class CompareWindowTest : public MainWindowTest {
protected:
    HWND OpenCompare(HWND main) {
        PostCommandAndPump(main, ID_MAIN_COMPARE);
        HWND window = FindDialog(kCaption);
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
        // Callers therefore check the returned handle themselves.
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Types a text into an edit box, a character at a time.
    static void Type(HWND window, int control, const std::string& text) {
        HWND edit = GetDlgItem(window, control);
        SetFocus(edit);
        // Selects the whole old text so that the Delete key removes it. Without that step an empty
        // text would leave the old one standing, and any other text would be mixed with it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, WM_KEYDOWN, VK_DELETE, 0);
        SendMessageA(edit, WM_KEYUP, VK_DELETE, 0);
        for (char c : text) {
            // The cast keeps a character above 0x7F from being sign-extended in the WPARAM.
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
        host::PumpPending();
    }

    static HWND Rows(HWND window) { return GetDlgItem(window, IDC_CMP_LIST); }
    static int RowCount(HWND window) { return ListView_GetItemCount(Rows(window)); }

    // "module/setting" to its state text.
    static std::map<std::string, std::string> States(HWND window) {
        // The contact is not part of the key, so rows of two contacts with the same module and
        // setting would fall together. The map suits runs that compare one side with one other.
        std::map<std::string, std::string> states;
        for (int row = 0; row < RowCount(window); ++row)
            states[ListCell(Rows(window), row, kModule) + "/" + ListCell(Rows(window), row, kSetting)] =
                ListCell(Rows(window), row, kState);
        return states;
    }

    // Gives the first matching row, or -1 if there is none; the tests use a negative result to
    // tell that a row has gone.
    static int FindRow(HWND window, const std::string& module, const std::string& setting) {
        for (int row = 0; row < RowCount(window); ++row)
            if (ListCell(Rows(window), row, kModule) == module && ListCell(Rows(window), row, kSetting) == setting)
                return row;
        return -1;
    }

    // Ctrl held, D pressed and released, Ctrl released: the messages and the key state a user's keys leave.
    static void PressCtrlD(HWND control) {
        BYTE keys[256];
        GetKeyboardState(keys);
        // Sent messages do not change the key state, so Ctrl is marked as down here by the high
        // bit of its byte, which is what GetKeyState reports as pressed.
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageA(control, WM_KEYDOWN, VK_CONTROL, 0);
        SendMessageA(control, WM_KEYDOWN, 'D', 0);
        // Messages sent straight to the control do not pass through TranslateMessage, so the
        // character is sent by hand. Ctrl with D, the fourth letter, gives the control character
        // 4.
        SendMessageA(control, WM_CHAR, 4, 0);
        SendMessageA(control, WM_KEYUP, 'D', 0);
        // Ctrl has to be cleared again, or later input in this thread would still look as if it
        // were held.
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        SendMessageA(control, WM_KEYUP, VK_CONTROL, 0);
        host::PumpPending();
    }

    // The index -1 applies the state to every item of the list.
    static void SelectAll(HWND window) { ListView_SetItemState(Rows(window), -1, LVIS_SELECTED, LVIS_SELECTED); }

    static std::string Status(HWND window) {
        char text[512] = "";
        GetDlgItemTextA(window, IDC_CMP_STATUS, text, sizeof text);
        return text;
    }

    // Two contacts whose module M differs in every way, for each type.
    void MakeSides() {
        alice_ = hostcall::AddContact();
        bob_ = hostcall::AddContact();
        hostcall::WriteString(alice_, "Protocol", "p", "ICQ");
        hostcall::WriteString(bob_, "Protocol", "p", "ICQ");
        std::string longText(65535, 'a');
        std::string longBlob(65535, '\x5A');
        // The long blobs have equal length and differ in the last byte alone, index 65534, so a
        // comparison that stops early would call them equal.
        std::string otherBlob = longBlob;
        otherBlob[65534] = '\x01';
        hostcall::WriteByte(alice_, "M", "sameByte", 1);
        hostcall::WriteByte(bob_, "M", "sameByte", 1);
        hostcall::WriteByte(alice_, "M", "byte", 1);
        hostcall::WriteByte(bob_, "M", "byte", 2);
        hostcall::WriteWord(alice_, "M", "word", 1);
        hostcall::WriteWord(bob_, "M", "word", 65535);
        hostcall::WriteDword(alice_, "M", "dword", 1);
        hostcall::WriteDword(bob_, "M", "dword", 0xFFFFFFFF);
        hostcall::WriteString(alice_, "M", "text", longText.c_str());
        // Dropping one "a" and adding a "b" keeps the length at 65535 and again puts the only
        // difference in the last character.
        hostcall::WriteString(bob_, "M", "text", (longText.substr(1) + "b").c_str());
        hostcall::WriteBlob(alice_, "M", "blob", longBlob);
        hostcall::WriteBlob(bob_, "M", "blob", otherBlob);
        // The same number 5 on both sides, once as a BYTE and once as a WORD: this must show as a
        // different type and not as equal.
        hostcall::WriteByte(alice_, "M", "typed", 5);
        hostcall::WriteWord(bob_, "M", "typed", 5);
        hostcall::WriteString(alice_, "M", "onlyAlice", "x");
        hostcall::WriteBlob(bob_, "M", "onlyBob", "\x01\x02");
        // A module that bob lacks altogether, beside the single settings missing on one side
        // within M.
        hostcall::WriteDword(alice_, "AliceOnly", "n", 3);
    }

    // The compare window with alice on the left and bob on the right, compared.
    HWND CompareAliceWithBob() {
        // The sides are written before the main window is first opened. On a second call in the
        // same test the main window already exists and is used again.
        MakeSides();
        if (!main_) main_ = OpenFilled();
        HWND window = main_ ? OpenCompare(main_) : nullptr;
        // A null result covers a failure to open either window, so a test needs just one check.
        if (!window) return nullptr;
        ChooseContact(window, IDC_CMP_LEFT_CONTACT, alice_);
        ChooseContact(window, IDC_CMP_RIGHT_CONTACT, bob_);
        CompareAndWait(window);
        return window;
    }

    // Kept between calls so that a test can compare several times from one main window.
    HWND main_ = nullptr;

    // The sides of the latest MakeSides call; 0, the NULL contact, until then.
    HostContact alice_ = 0;
    HostContact bob_ = 0;
};

}  // namespace

TEST_F(CompareWindowTest, EachStateOfEveryTypeAndAModuleOnOneSide) {
    HWND window = CompareAliceWithBob();
    ASSERT_NE(window, nullptr);
    // All the rows there may be: sameByte and Protocol/p are equal on both sides, so their absence
    // is checked by comparing the whole map.
    std::map<std::string, std::string> expected = {
        {"M/byte", "different value"}, {"M/word", "different value"}, {"M/dword", "different value"},
        {"M/text", "different value"}, {"M/blob", "different value"}, {"M/typed", "different type"},
        {"M/onlyAlice", "only left"},  {"M/onlyBob", "only right"},   {"AliceOnly/n", "only left"},
    };
    EXPECT_EQ(States(window), expected);
    int word = FindRow(window, "M", "word");
    ASSERT_GE(word, 0);
    // A WORD is shown as four hex digits with the decimal number in brackets, so 1 and 65535 show
    // both the padding and the upper end.
    EXPECT_EQ(ListCell(Rows(window), word, kLeftType), "WORD");
    EXPECT_EQ(ListCell(Rows(window), word, kLeftValue), "0x0001 (1)");
    EXPECT_EQ(ListCell(Rows(window), word, kRightValue), "0xFFFF (65535)");
    // The numbers follow from the map above: onlyAlice and n are only on the left; byte, word,
    // dword, text and blob differ in value; typed differs in type.
    EXPECT_NE(Status(window).find("Only left: 2"), std::string::npos) << Status(window);
    EXPECT_NE(Status(window).find("Different value: 5"), std::string::npos) << Status(window);
    EXPECT_NE(Status(window).find("Different type: 1"), std::string::npos) << Status(window);
    // "Show equal settings" compares again to add the rest, and takes them away again.
    Click(window, IDC_CMP_SHOW_EQUAL);
    // Showing the equal settings needs another run, so the test has to pump until the row arrives.
    // Hiding them below is checked straight after the click.
    ASSERT_TRUE(host::PumpUntil([&] { return States(window).count("M/sameByte") == 1; }, kWait));
    EXPECT_EQ(States(window)["M/sameByte"], "equal");
    EXPECT_EQ(States(window)["Protocol/p"], "equal");
    Click(window, IDC_CMP_SHOW_EQUAL);
    EXPECT_EQ(States(window), expected);
}

TEST_F(CompareWindowTest, HeaderClicksSortAndTheFilterNarrows) {
    HWND window = CompareAliceWithBob();
    ASSERT_NE(window, nullptr);
    HWND header = ListView_GetHeader(Rows(window));
    auto clickColumn = [&](int column) {
        RECT cell = {};
        Header_GetItemRect(header, column, &cell);
        // The middle of the header cell is clicked, because a press near its edge would take hold
        // of the divider and resize the column instead of sorting.
        LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
        SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(header, WM_LBUTTONUP, 0, at);
        host::PumpPending();
    };
    auto column = [&](int which) {
        std::vector<std::string> cells;
        for (int row = 0; row < RowCount(window); ++row) cells.push_back(ListCell(Rows(window), row, which));
        return cells;
    };
    clickColumn(kSetting);
    // The rows sort by setting across modules: n belongs to AliceOnly and still comes between the
    // settings of M.
    EXPECT_EQ(column(kSetting), (std::vector<std::string>{"blob", "byte", "dword", "n", "onlyAlice", "onlyBob",
                                                         "text", "typed", "word"}));
    // A second click on the same header turns the order round.
    clickColumn(kSetting);
    EXPECT_EQ(column(kSetting).front(), "word");
    // The filter ignores case, and the descending order from the second click stays in force, so
    // onlyBob comes before onlyAlice.
    Type(window, IDC_CMP_FILTER, "ONLY");
    EXPECT_EQ(column(kSetting), (std::vector<std::string>{"onlyBob", "onlyAlice"}));
    // The number stands in the shown value of word, 0xFFFF (65535), and not in any setting's name,
    // so the filter has to search the values too.
    Type(window, IDC_CMP_FILTER, "65535");      // a data text
    EXPECT_EQ(column(kSetting), (std::vector<std::string>{"word"}));
}

TEST_F(CompareWindowTest, CopyToRightDeletesOnlyWhenTheAnswerIsYes) {
    struct Case {
        int answer;
        bool deleted;
    };
    // Both answers are tried in one test, each pass with two new contacts and a new compare window
    // under the same main window.
    for (Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
        SCOPED_TRACE(c.answer);
        HWND window = CompareAliceWithBob();
        ASSERT_NE(window, nullptr);
        std::vector<std::string> before = Database();
        SelectAll(window);
        // Has to exist before the click, because the question comes up while the copy command is
        // being handled.
        ModalAnswerer answerer(c.answer);
        Click(window, IDC_CMP_COPY_RIGHT);
        // The one deletion is onlyBob, which alice does not have. Comparing the whole vector also
        // shows that the question is asked just once.
        ASSERT_EQ(answerer.texts(), (std::vector<std::string>{"1 settings will be deleted on the other side. Delete them?"}));
        // Bob now holds alice's values for module M; only the deletion depends on the answer.
        EXPECT_EQ(hostcall::Contents(bob_, "M").size(), hostcall::Contents(alice_, "M").size() + (c.deleted ? 0 : 1));
        // Copying takes over the type as well: bob's typed was a WORD and becomes alice's BYTE.
        EXPECT_EQ(hostcall::Get(bob_, "M", "typed").type, kTypeByte);
        EXPECT_EQ(hostcall::Get(bob_, "M", "text").bytes, std::string(65535, 'a'));
        EXPECT_EQ(hostcall::Get(bob_, "AliceOnly", "n").number, 3u);
        // A result of 0 means the setting was found, so after a No it must still be there.
        EXPECT_EQ(hostcall::Get(bob_, "M", "onlyBob").result == 0, !c.deleted);
        // Alice and every other contact are as they were.
        std::vector<std::string> after = Database();
        // Leaves out bob's lines, which begin with his number and a space. The space is part of
        // the comparison: with bob as 12, the three characters "12 " do not match a line of
        // contact 123.
        auto notBob = [&](const std::vector<std::string>& lines) {
            std::vector<std::string> kept;
            for (const std::string& line : lines)
                if (line.compare(0, std::to_string(bob_).size() + 1, std::to_string(bob_) + " ") != 0) kept.push_back(line);
            return kept;
        };
        EXPECT_TRUE(notBob(after) == notBob(before));     // the values are too long to print
        // The rows follow the writes: what is left differs only where no deletion was made.
        ASSERT_TRUE(host::PumpUntil([&] { return RowCount(window) == (c.deleted ? 0 : 1); }, kWait));
        // Closes this window, so that the next pass finds its own one by the caption.
        Click(window, IDCANCEL);
    }
}

TEST_F(CompareWindowTest, CtrlLeftCopiesTheSelectedRowToTheLeft) {
    HWND window = CompareAliceWithBob();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> before = Database();
    int row = FindRow(window, "M", "word");
    ASSERT_GE(row, 0);
    // The row is selected and focused, and it is the only row this test selects, so the copy must
    // change one setting.
    ListView_SetItemState(Rows(window), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    // The arrow key only counts as Ctrl+Left if the thread's key state says Ctrl is down; the
    // message for Ctrl alone does not change that state.
    SetKeyboardState(keys);
    SendMessageA(Rows(window), WM_KEYDOWN, VK_CONTROL, 0);
    SendMessageA(Rows(window), WM_KEYDOWN, VK_LEFT, 0);
    SendMessageA(Rows(window), WM_KEYUP, VK_LEFT, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    SendMessageA(Rows(window), WM_KEYUP, VK_CONTROL, 0);
    host::PumpPending();
    EXPECT_EQ(hostcall::Get(alice_, "M", "word").number, 65535u);
    std::vector<std::string> after = Database();
    std::vector<std::string> expected = before;
    // A line holds contact, module, setting, type number and value, so alice's WORD goes from "2
    // 1" to "2 65535". The new value can move the line, which is why the list is sorted again
    // before it is compared.
    for (std::string& line : expected)
        if (line == std::to_string(alice_) + " M word 2 1") line = std::to_string(alice_) + " M word 2 65535";
    EXPECT_TRUE(after == Sorted(expected));     // the values are too long to print
    // Both sides now hold 65535, and an equal setting has no row.
    ASSERT_TRUE(host::PumpUntil([&] { return FindRow(window, "M", "word") < 0; }, kWait));
}

TEST_F(CompareWindowTest, TheNullContactAgainstAFileWithMalformedLines) {
    // The three settings cover an equal value, a different value and one that the file lacks; blob
    // in the file is the opposite case.
    hostcall::WriteByte(0, "G", "same", 7);
    hostcall::WriteString(0, "G", "changed", "old");
    hostcall::WriteWord(0, "G", "onlyHere", 9);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "korvane_compare_file.txt";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Four lines cannot be read: an unknown type letter, a WORD that is no number, a line without
    // an equals sign and a blob that is no hex. They must give no rows and only add to the count
    // in the status.
    fputs("Settings\r\n[G]\r\nsame=b7\r\nchanged=snew\r\nblob=B01 0A FF \r\nbad=x1\r\nnumber=wabc\r\n"
          "just text\r\nbroken=BZZ\r\n\r\n", file);
    fclose(file);
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    HWND window = OpenCompare(main);
    ASSERT_NE(window, nullptr);
    // Taken once both windows are open, so that anything stored while opening them does not count
    // as a change made by comparing.
    std::vector<std::string> before = Database();
    Choose(window, IDC_CMP_LEFT_CONTACT, "Settings");
    // Limits the left side to the module the file describes; other settings of the NULL contact
    // would otherwise show as only left.
    Choose(window, IDC_CMP_LEFT_MODULE, "G");
    Choose(window, IDC_CMP_RIGHT_CONTACT, "Settings file");
    Type(window, IDC_CMP_RIGHT_FILE, path);
    CompareAndWait(window);
    EXPECT_EQ(States(window), (std::map<std::string, std::string>{
                                  {"G/changed", "different value"}, {"G/onlyHere", "only left"}, {"G/blob", "only right"}}));
    int blob = FindRow(window, "G", "blob");
    ASSERT_GE(blob, 0);
    EXPECT_EQ(ListCell(Rows(window), blob, kRightType), "BLOB");
    EXPECT_EQ(ListCell(Rows(window), blob, kRightValue), "01 0A FF ");
    EXPECT_NE(Status(window).find("Lines of the file not read: 4"), std::string::npos) << Status(window);
    // The file side is read-only.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_COPY_RIGHT)));
    // The left side is the database, so copying towards it stays possible.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_COPY_LEFT)));
    EXPECT_EQ(Database(), before);
    DeleteFileA(path.c_str());
}

TEST_F(CompareWindowTest, StopEndsTheRunAndShowsNoRows) {
    // 3000 contacts with 40 settings each make 120000 values, enough for the run to last until the
    // test has seen it and stopped it.
    for (int i = 0; i < 3000; ++i) {
        HostContact contact = hostcall::AddContact();
        for (int k = 0; k < 40; ++k) hostcall::WriteDword(contact, "Bulk", ("s" + std::to_string(k)).c_str(), i * k);
    }
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    HWND window = OpenCompare(main);
    ASSERT_NE(window, nullptr);
    Choose(window, IDC_CMP_LEFT_CONTACT, "Entire database");
    Choose(window, IDC_CMP_RIGHT_CONTACT, "Settings");
    Click(window, IDC_CMP_RUN);
    // A run shows that it runs once it has lasted a moment.
    char text[64] = "";
    // The button's text is the sign that the run is under way; clicking again before it changes
    // would not test stopping.
    ASSERT_TRUE(host::PumpUntil([&] {
        GetDlgItemTextA(window, IDC_CMP_RUN, text, sizeof text);
        return std::string(text) == "Stop";
    }, kWait));
    EXPECT_EQ(Status(window), "Comparing...");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_SAVE)));
    // The same button starts and stops a run. Its text must be back at once, while the thread may
    // need longer to end.
    Click(window, IDC_CMP_RUN);
    GetDlgItemTextA(window, IDC_CMP_RUN, text, sizeof text);
    EXPECT_STREQ(text, "Compare");
    // Rows and status are read only after the thread has ended and its messages are handled, so a
    // late result would be noticed if it were shown.
    ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    host::PumpPending();
    EXPECT_EQ(RowCount(window), 0);
    EXPECT_EQ(Status(window), "Stopped.");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_COPY_RIGHT)));
}

// A run that ends at once shows nothing of running, also when the look that
// would show a long run comes after its end, and then when it runs again.
TEST_F(CompareWindowTest, AQuickRunStillShowsItsResultAfterTheLookForALongRun) {
    HWND window = CompareAliceWithBob();
    ASSERT_NE(window, nullptr);
    std::string status = Status(window);
    // Makes sure that the status kept for the comparisons below is that of a finished run.
    ASSERT_NE(status.find("Only left: "), std::string::npos) << status;
    int rows = RowCount(window);
    // The first pass looks at the run made by CompareAliceWithBob, the second at the one started
    // at the end of the first pass.
    for (int run = 0; run < 2; ++run) {
        DWORD start = GetTickCount();
        // The condition is only the passing of time: messages are pumped for 300 ms so that a
        // delayed look can take place. The unsigned subtraction stays right when the tick count
        // wraps round.
        host::PumpUntil([&] { return GetTickCount() - start >= 300; }, 1000);
        char text[64] = "";
        GetDlgItemTextA(window, IDC_CMP_RUN, text, sizeof text);
        EXPECT_STREQ(text, "Compare");
        EXPECT_EQ(Status(window), status);
        EXPECT_EQ(RowCount(window), rows);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_SAVE)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_COPY_RIGHT)));
        CompareAndWait(window);
    }
}

TEST_F(CompareWindowTest, WritesFromAnotherThreadUpdateTheRows) {
    HWND window = CompareAliceWithBob();
    ASSERT_NE(window, nullptr);
    // The main thread goes on pumping while the writer runs, and the thread is joined only after
    // the new row has been seen.
    std::thread writer([&] {
        hostcall::WriteByte(bob_, "M", "byte", 1);          // now equal: the row goes
        hostcall::WriteString(alice_, "M", "fresh", "new");  // a new row
        hostcall::Delete(bob_, "M", "onlyBob");              // the row goes
    });
    ASSERT_TRUE(host::PumpUntil([&] { return FindRow(window, "M", "fresh") >= 0; }, kWait));
    writer.join();
    // This deletion is the writer's last step, so once its row has gone the earlier change to byte
    // is expected to show too and is checked without a wait.
    ASSERT_TRUE(host::PumpUntil([&] { return FindRow(window, "M", "onlyBob") < 0; }, kWait));
    EXPECT_LT(FindRow(window, "M", "byte"), 0);
    EXPECT_EQ(States(window)["M/fresh"], "only left");
}

TEST_F(CompareWindowTest, CtrlDOpensItFromTheTreeOnTheSelectedModuleAndFromTheList) {
    MakeSides();
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    HWND tree = GetDlgItem(main, IDC_TREE);
    HTREEITEM contacts = ChildNamed(tree, TVI_ROOT, "Contacts").handle;
    TreeView_Expand(tree, contacts, TVE_EXPAND);
    std::vector<ShownItem> items = Children(tree, contacts);
    // Only the two contacts of MakeSides exist. Both have a module M, so it does not matter which
    // comes first: the label is read from the item that is used.
    ASSERT_EQ(items.size(), 2u);
    HTREEITEM alice = items[0].handle;
    std::string label = items[0].label;
    // The contact is expanded before its module is looked up among its children.
    TreeView_Expand(tree, alice, TVE_EXPAND);
    host::PumpPending();
    HTREEITEM module = ChildNamed(tree, alice, "M").handle;
    ASSERT_NE(module, nullptr);
    // The selected module decides the left side: the window must open with this contact and M
    // already chosen in its boxes.
    TreeView_SelectItem(tree, module);
    host::PumpPending();
    PressCtrlD(tree);
    HWND window = FindDialog(kCaption);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetWindow(window, GW_OWNER), main);
    char text[256] = "";
    GetDlgItemTextA(window, IDC_CMP_LEFT_CONTACT, text, sizeof text);
    EXPECT_EQ(std::string(text), label);
    GetDlgItemTextA(window, IDC_CMP_LEFT_MODULE, text, sizeof text);
    EXPECT_STREQ(text, "M");
    // Closing stores where it was; the key in the settings list opens it again.
    Click(window, IDCANCEL);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(IsStored("comparewidth"));
    PressCtrlD(GetDlgItem(main, IDC_SETTINGS));
    EXPECT_NE(FindDialog(kCaption), nullptr);
}

TEST_F(CompareWindowTest, UnloadClosesTheWindowAndEndsItsRun) {
    // 4000 settings on the left give the run some work to do when the unload comes.
    for (int i = 0; i < 100; ++i) {
        HostContact contact = hostcall::AddContact();
        for (int k = 0; k < 40; ++k) hostcall::WriteDword(contact, "Bulk", ("s" + std::to_string(k)).c_str(), k);
    }
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    HWND window = OpenCompare(main);
    ASSERT_NE(window, nullptr);
    Choose(window, IDC_CMP_LEFT_CONTACT, "Entire database");
    Click(window, IDC_CMP_RUN);
    // Called straight after the click, without waiting for the run, so the unload has to close the
    // window and end the thread itself within the time given.
    host::UnloadPlugins(host::kPluginThreadWaitMs);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(host::RunningPluginThreads(), 0);
}

// The compare window with "Show equal settings" off holds the equal settings
// only as a count: writes made while it is open that change, delete or
// bring back such a setting still show the row each side now has, with the
// status counting along, for a contact side (read back) and a file side
// (compared again).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/win/compare_controls.h"

using namespace compare_controls;

namespace {

// The dialog is found by this caption, so the text has to match the window's title.
const char kCaption[] = "Compare Settings";

// Column indexes of the compare list. Numbering starts at 1 because column 0, the contact, is not
// read in these tests.
enum { kModule = 1, kSetting, kLeftType, kLeftValue, kRightType, kRightValue, kState };

// Each test opens the window, compares once, writes through hostcall while the window stays open,
// and then reads the rows and the status line back.
class CompareEqualTest : public MainWindowTest {
protected:
    HWND OpenCompare() {
        HWND main = OpenFilled();
        if (!main) return nullptr;
        PostCommandAndPump(main, ID_MAIN_COMPARE);
        return FindDialog(kCaption);
    }

    // Rows of module M: "setting" to "state: left value | right value".
    static std::map<std::string, std::string> Rows(HWND window) {
        HWND list = GetDlgItem(window, IDC_CMP_LIST);
        std::map<std::string, std::string> rows;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            // The sides hold settings outside M too, such as Protocol/p, and those must not get
            // into the expected maps.
            if (ListCell(list, row, kModule) != "M") continue;
            rows[ListCell(list, row, kSetting)] = ListCell(list, row, kState) + ": " + ListCell(list, row, kLeftValue) +
                                                 " | " + ListCell(list, row, kRightValue);
        }
        return rows;
    }

    static std::string Status(HWND window) {
        char text[512] = "";
        GetDlgItemTextA(window, IDC_CMP_STATUS, text, sizeof text);
        return text;
    }

    // Reads the number after "label: " in the status line. For "Equal: 4" the label has 5
    // characters and ": " adds 2, so atoi starts at the 4 and stops at the first character that is
    // no digit. A missing label gives -1, which cannot be mistaken for a count of 0.
    static int Count(HWND window, const std::string& label) {
        std::string status = Status(window);
        size_t at = status.find(label + ": ");
        return at == std::string::npos ? -1 : atoi(status.c_str() + at + label.size() + 2);
    }
};

}  // namespace

TEST_F(CompareEqualTest, WritesToAnEqualSettingOfAContactSideShowBothSidesValues) {
    HostContact alice = hostcall::AddContact();
    HostContact bob = hostcall::AddContact();
    // Both contacts get the same four settings, Protocol/p and three in M, which makes the Equal
    // count 4. Only "differs", written below with two values, may show as a row.
    for (HostContact contact : {alice, bob}) {
        hostcall::WriteString(contact, "Protocol", "p", "ICQ");
        hostcall::WriteByte(contact, "M", "changed", 1);
        hostcall::WriteByte(contact, "M", "deleted", 1);
        hostcall::WriteByte(contact, "M", "rewritten", 1);
    }
    hostcall::WriteByte(alice, "M", "differs", 1);
    hostcall::WriteByte(bob, "M", "differs", 2);
    HWND window = OpenCompare();
    ASSERT_NE(window, nullptr);
    ChooseContact(window, IDC_CMP_LEFT_CONTACT, alice);
    ChooseContact(window, IDC_CMP_RIGHT_CONTACT, bob);
    CompareAndWait(window);
    ASSERT_EQ(Rows(window), (std::map<std::string, std::string>{{"differs", "different value: 0x01 (1) | 0x02 (2)"}}));
    // The running baseline for the cases: each one adds its own change to it, so the count goes 4,
    // 3, 2, 2, 2. The cases share the two contacts and depend on their order.
    int equal = Count(window, "Equal");
    EXPECT_EQ(equal, 4);
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture and receive both
        // contacts as arguments.
        void (*write)(HostContact alice, HostContact bob);
        const char* setting;
        const char* row;        // empty: no row
        int equalAfter;         // the change of the Equal count
    } cases[] = {
        {"a value changed on the left", [](HostContact a, HostContact) { hostcall::WriteByte(a, "M", "changed", 7); },
         "changed", "different value: 0x07 (7) | 0x01 (1)", -1},
        {"deleted on the right", [](HostContact, HostContact b) { hostcall::Delete(b, "M", "deleted"); },
         "deleted", "only left: 0x01 (1) | ", -1},
        {"the same value written again", [](HostContact a, HostContact) { hostcall::WriteByte(a, "M", "rewritten", 1); },
         "rewritten", "", 0},
        {"a new setting on the right", [](HostContact, HostContact b) { hostcall::WriteByte(b, "M", "fresh", 3); },
         "fresh", "only right:  | 0x03 (3)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write(alice, bob);
        std::string expected = c.row;
        // For a case with a change of 0 this condition already holds before the write, so the wait
        // proves nothing there. The PumpPending after it handles what is still queued before the
        // rows are read.
        ASSERT_TRUE(host::PumpUntil([&] { return Count(window, "Equal") == equal + c.equalAfter; }, kWait))
            << Status(window);
        host::PumpPending();
        std::map<std::string, std::string> rows = Rows(window);
        if (expected.empty()) {
            EXPECT_EQ(rows.count(c.setting), 0u);
        } else {
            EXPECT_EQ(rows[c.setting], expected);
        }
        // The row that was there from the start must survive every update of another setting.
        EXPECT_EQ(rows["differs"], "different value: 0x01 (1) | 0x02 (2)");
        equal += c.equalAfter;
    }
    // The window wrote nothing itself: each side holds what was written to it alone.
    EXPECT_EQ(Sorted(hostcall::Contents(alice, "M")),
              Sorted({"changed 1 7", "deleted 1 1", "differs 1 1", "rewritten 1 1"}));
    EXPECT_EQ(Sorted(hostcall::Contents(bob, "M")), Sorted({"changed 1 1", "differs 1 2", "fresh 1 3", "rewritten 1 1"}));
}

// Here the right side is a file, which no write can change, so the new row must pair the left's
// new value with the value still in the file.
TEST_F(CompareEqualTest, AWriteToAnEqualSettingAgainstAFileComparesAgain) {
    hostcall::WriteByte(0, "M", "same", 1);
    hostcall::WriteByte(0, "M", "other", 2);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // The process id keeps test processes running at the same time from sharing one file.
    std::string path = std::string(folder) + "korvane-compare-equal-" + std::to_string(GetCurrentProcessId()) + ".txt";
    // Binary mode keeps the \r\n of the text as written; text mode would add another \r before
    // each \n.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("Settings\r\n[M]\r\nsame=b1\r\nother=b2\r\n\r\n", file);
    fclose(file);
    HWND window = OpenCompare();
    ASSERT_NE(window, nullptr);
    Choose(window, IDC_CMP_LEFT_CONTACT, "Settings");
    // A start index of -1 searches from the first item. The message selects by the beginning of
    // the text and sends no CBN_SELCHANGE to the dialog.
    SendDlgItemMessageA(window, IDC_CMP_LEFT_MODULE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("M"));
    Choose(window, IDC_CMP_RIGHT_CONTACT, "Settings file");
    SetDlgItemTextA(window, IDC_CMP_RIGHT_FILE, path.c_str());
    CompareAndWait(window);
    EXPECT_TRUE(Rows(window).empty());
    EXPECT_EQ(Count(window, "Equal"), 2);
    hostcall::WriteByte(0, "M", "same", 5);
    // The order of these waits matters. Right after the write no thread may be running yet, so
    // waiting for the threads alone could end before the new comparison starts. The row shows that
    // the change arrived, then the threads end, and the last pump handles what they posted.
    ASSERT_TRUE(host::PumpUntil([&] { return Rows(window).count("same") == 1; }, kWait));
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kWait));
    host::PumpPending();
    EXPECT_EQ(Rows(window), (std::map<std::string, std::string>{{"same", "different value: 0x05 (5) | 0x01 (1)"}}));
    EXPECT_EQ(Count(window, "Equal"), 1);
    // Setting, type number and value on each line, in the order first written: the change to
    // "same" keeps its place and "other" is untouched.
    EXPECT_EQ(hostcall::Contents(0, "M"), (std::vector<std::string>{"same 1 5", "other 1 2"}));
    DeleteFileA(path.c_str());
}

// The compare window's file commands as a user meets them: the differences
// saved through the save dialog, imported again through the main menu's
// "From a file", and compared once more; a file side chosen with "...".
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "tests/support/file_dialog.h"
#include "tests/support/modal.h"
#include "tests/support/plugin_fixture.h"
#include "tests/win/compare_controls.h"

using namespace compare_controls;

namespace {

const char kCaption[] = "Compare Settings";
// The state is the eighth column; Rows also reads column 1, the module, and column 2, the setting.
const int kStateColumn = 7;

class CompareFileTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        PluginInProcessTest::SetUp();
        // The folder is named after the running test, so the files of one test stay apart from
        // those of another.
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // Types into the filter box, a character at a time.
    static void Filter(HWND window, const std::string& text) {
        HWND edit = GetDlgItem(window, IDC_CMP_FILTER);
        // The cast keeps characters above 0x7F from being sign-extended in the WPARAM. The box is
        // not emptied first, so a second call would add to the text already there.
        for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
        host::PumpPending();
    }

    // One "module/setting state" text for each row shown. It is a vector, so the comparisons check
    // the order of the rows as well.
    static std::vector<std::string> Rows(HWND window) {
        HWND list = GetDlgItem(window, IDC_CMP_LIST);
        std::vector<std::string> rows;
        for (int row = 0; row < ListView_GetItemCount(list); ++row)
            rows.push_back(ListCell(list, row, 1) + "/" + ListCell(list, row, 2) + " " + ListCell(list, row, kStateColumn));
        return rows;
    }

    std::string folder_;
};

}  // namespace

TEST_F(CompareFileTest, SavedDifferencesImportedFromTheMenuTurnTheLeftIntoTheRight) {
    // The NULL contact also holds the editor's placement: the filter leaves it out.
    HostContact right = hostcall::AddContact();
    // One difference of each state: cmpB in value, cmpTyped in type, cmpNew only on the right and
    // cmpGone only on the left. The shared "cmp" is what the filter below looks for.
    hostcall::WriteByte(0, "M", "cmpB", 1);
    hostcall::WriteByte(right, "M", "cmpB", 2);
    hostcall::WriteWord(0, "M", "cmpTyped", 1);
    hostcall::WriteString(right, "M", "cmpTyped", "one\r\ntwo");
    hostcall::WriteDword(right, "N", "cmpNew", 0xFFFFFFFF);
    hostcall::WriteByte(0, "M", "cmpGone", 5);
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    PostCommandAndPump(main, ID_MAIN_COMPARE);
    HWND window = FindDialog(kCaption);
    ASSERT_NE(window, nullptr);
    ChooseItem(window, IDC_CMP_LEFT_CONTACT, 0);         // "Settings"
    ChooseItem(window, IDC_CMP_RIGHT_CONTACT, 1);        // the contact
    CompareAndWait(window);
    // Filtering comes before saving because the file is expected to hold the cmp settings and
    // nothing else from the NULL contact.
    Filter(window, "cmp");
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"M/cmpB different value", "M/cmpGone only left",
                                                      "M/cmpTyped different type", "N/cmpNew only right"}));
    std::string path = folder_ + "\\differences.txt";
    {
        // The answerer has to exist before the click that brings up the dialog. Its block ends
        // before the import creates another one.
        FileDialogAnswerer answerer(path);
        Click(window, IDC_CMP_SAVE);
        ASSERT_EQ(answerer.dialogs().size(), 1u);
        EXPECT_EQ(answerer.dialogs()[0].title, "Save differences as import file");
    }
    // The file carries the right side's values, since importing it should turn the left into the
    // right. The line break inside the text is written as \x02\x03, 0xFFFFFFFF as the signed d-1,
    // and the setting missing on the right as a comment line, which the import does not carry out.
    EXPECT_EQ(ReadFileBytes(path), "Settings\r\n[M]\r\ncmpB=b2\r\n; delete [M] cmpGone\r\n"
                                   "cmpTyped=sone\x02\x03two\r\n\r\n[N]\r\ncmpNew=d-1\r\n\r\n");
    // Taken before the import to show that it writes to the NULL contact alone.
    std::vector<std::string> contactBefore = hostcall::Contents(right, "M");
    {
        FileDialogAnswerer answerer(path);
        PostCommandAndPump(main, ID_MAIN_IMPORT_FROM_FILE);
        ASSERT_EQ(answerer.dialogs().size(), 1u);
    }
    // The import's writes came back into the rows; only the deletion is left.
    ASSERT_TRUE(host::PumpUntil([&] { return Rows(window).size() == 1; }, kWait));
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"M/cmpGone only left"}));
    // The import replaces the type along with the value: cmpTyped was a WORD and is now a string,
    // type 255. cmpGone is still there because its line in the file was a comment.
    EXPECT_EQ(hostcall::Contents(0, "M"),
              (std::vector<std::string>{"cmpB 1 2", "cmpTyped 255 one\r\ntwo", "cmpGone 1 5"}));
    EXPECT_EQ(hostcall::Contents(0, "N"), (std::vector<std::string>{"cmpNew 4 4294967295"}));
    EXPECT_EQ(hostcall::Contents(right, "M"), contactBefore);
    // Compared afresh, the same.
    CompareAndWait(window);
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"M/cmpGone only left"}));
}

TEST_F(CompareFileTest, TheBrowseButtonChoosesTheFileSide) {
    hostcall::WriteByte(0, "M", "b", 1);
    std::string path = folder_ + "\\side.txt";
    // The setting b equals the one in the database and so gives no row, while k exists in the file
    // alone. A blob is written as hex bytes, each followed by a space.
    WriteFileBytes(path, "Settings\r\n[M]\r\nb=b1\r\nk=B01 \r\n\r\n");
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);
    PostCommandAndPump(main, ID_MAIN_COMPARE);
    HWND window = FindDialog(kCaption);
    ASSERT_NE(window, nullptr);
    ChooseItem(window, IDC_CMP_LEFT_CONTACT, 0);
    SendDlgItemMessageA(window, IDC_CMP_LEFT_MODULE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>("M"));
    {
        FileDialogAnswerer answerer(path);
        // The right contact box is never set by this test: choosing a file with the button must be
        // enough to make the right side a file.
        Click(window, IDC_CMP_RIGHT_BROWSE);
        ASSERT_EQ(answerer.dialogs().size(), 1u);
    }
    CompareAndWait(window);
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"M/k only right"}));
    // Nothing can be copied into a file side, so the button towards it stays disabled.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_CMP_COPY_RIGHT)));
}

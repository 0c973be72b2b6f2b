// "Save as import file..." of the undo history: the save dialog answered by
// a hook, the file it names holding the values a step replaced, and that file
// imported back.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "db/read_value.h"
#include "tests/support/file_dialog.h"
#include "tests/support/modal.h"
#include "tests/support/plugin_fixture.h"
#include "transfer/import_file.h"
#include "undo/history_window.h"
#include "undo/journal.h"

namespace {

// Changes settings inside one journal step, has the history window save the values that step
// replaced, and imports the file again to see them return. The journal is cleared before and after
// each test, so the history list holds just the steps a test makes, and the scratch folder carries
// the test's own name.
class UndoSaveTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        PluginInProcessTest::SetUp();
        ClearJournal();
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        if (HWND history = HistoryWindow()) DestroyWindow(history);
        ClearJournal();
        PluginInProcessTest::TearDown();
    }
    std::string folder_;
};

}  // namespace

TEST_F(UndoSaveTest, TheChosenStepsBeforeValuesAreSavedAndImportBack) {
    hostcall::WriteString(0, "M", "s", "two\r\nlines");
    // The explicit length keeps both bytes; without it the string would end at the leading zero
    // and be empty.
    hostcall::WriteBlob(0, "M", "blob", std::string("\x00\xFF", 2));
    {
        // The block's end closes the step, so its three changes appear as one row in the history.
        UndoStep step("Replace everything");
        WriteStringSetting(0, "M", "s", "replaced");
        DeleteSetting(0, "M", "blob");
        WriteByteSetting(0, "M", "new", 1);
    }
    HWND history = OpenHistoryWindow(nullptr);
    ASSERT_NE(history, nullptr);
    HWND rows = GetDlgItem(history, IDC_HISTORY_LIST);
    ASSERT_EQ(ListView_GetItemCount(rows), 1);
    ListView_SetItemState(rows, 0, LVIS_SELECTED, LVIS_SELECTED);

    std::string path = folder_ + "\\before.txt";
    {
        FileDialogAnswerer answerer(path);
        SendDlgItemMessageA(history, IDC_HISTORY_SAVE, BM_CLICK, 0, 0);
        ASSERT_EQ(answerer.dialogs().size(), 1u);
        EXPECT_EQ(answerer.dialogs()[0].title, "Save as import file");
    }
    // The line break inside the value is written as bytes 2 and 3, which keeps the setting on one
    // line of the file.
    EXPECT_EQ(ReadFileBytes(path), "Settings\r\n[M]\r\ns=stwo\x02\x03lines\r\nblob=B00 FF \r\n\r\n\r\n");

    ASSERT_TRUE(ImportTextFile(0, path.c_str()));
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "two\r\nlines");
    EXPECT_EQ(hostcall::Get(0, "M", "new").number, 1u) << "a setting that was absent has no line";

    // A cancelled dialog writes nothing.
    DeleteFileA(path.c_str());
    {
        FileDialogAnswerer cancel("");
        // Would catch a message box raised after the cancel; none is expected.
        ModalAnswerer boxes;
        SendDlgItemMessageA(history, IDC_HISTORY_SAVE, BM_CLICK, 0, 0);
        EXPECT_TRUE(boxes.texts().empty());
    }
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

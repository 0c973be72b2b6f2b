// The real DLL's windows while host services fail under them: the reports
// they show, and the values they hand back to the host.
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/main/main_window.h"

namespace {

// Makes chosen host services fail and checks that the window still opens, reports the failure once
// where a report is due, and keeps showing what it had. A test writes its settings, sets the fault
// up just before the step it is meant to hit, then pumps messages until the plug-in's threads are
// gone and compares the message boxes a ModalAnswerer has collected. The fixture notes the number
// of unreleased host values after the base set-up, and on the way out clears the faults before the
// base class tears down, so that no fault reaches the shutdown.
class FaultWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        unreleased_ = host::DbUnreleasedValues();
    }
    void TearDown() override {
        host::ClearHostFaults();
        MainWindowTest::TearDown();
        // Compared only after the base class has torn down, so a value still held while the window
        // was open does not count. The check is for equality with the starting number, not for
        // zero.
        EXPECT_EQ(host::DbUnreleasedValues(), unreleased_) << "values the host handed out were not freed";
    }

    static std::string Text(HWND dialog, int control) {
        char text[512] = "";
        GetDlgItemTextA(dialog, control, text, sizeof text);
        return text;
    }
    static std::vector<std::string> Lines(HWND list) {
        std::vector<std::string> lines;
        int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[512] = "";
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            lines.push_back(line);
        }
        return lines;
    }
    // A worker may be waiting for its error box to be closed, so the wait has to answer boxes as
    // it pumps. The last thread can also leave messages behind that open one more box; hence the
    // pump, the extra answer and the second pump. The result tells only whether the threads ended
    // within kWait.
    static bool WorkersDone(ModalAnswerer& answerer) {
        bool done = PumpAnswering(answerer, [] { return host::RunningPluginThreads() == 0; }, kWait);
        host::PumpPending();
        answerer.AnswerOpenBoxes();
        host::PumpPending();
        return done;
    }

    long unreleased_ = 0;
};

}  // namespace

TEST_F(FaultWindowTest, MainWindowOpensWhenEveryReadFails) {
    hostcall::WriteString(0, "M", "s", "text");
    ModalAnswerer answerer;
    // Set before the window is created, so the reads made while it opens and fills are hit as
    // well.
    host::FailDatabaseService("DB/Contact/GetSetting");
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WorkersDone(answerer));
    // Guards against an empty pass: without a counted failure, the checks below would also hold
    // for a window that never met the fault.
    EXPECT_GT(host::ServiceFailures("DB/Contact/GetSetting"), 0);
    EXPECT_TRUE(answerer.texts().empty());
    EXPECT_FALSE(Labels(Children(GetDlgItem(window, IDC_TREE), TVI_ROOT)).empty());
    Close(window);
}

TEST_F(FaultWindowTest, TreeFillWhoseModuleListFailsSaysSo) {
    hostcall::WriteByte(0, "M", "a", 1);
    ModalAnswerer answerer;
    host::FailDatabaseService("DB/Modules/Enum");
    HWND window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WorkersDone(answerer));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Module List"});
    Close(window);
}

// A refresh whose module list fails leaves the tree as it was and brings
// back what the list showed; the next refresh keeps the shape the user made
// since, not the one from before the failed refresh.
TEST_F(FaultWindowTest, ARefreshWhoseModuleListFailsKeepsTheShapeForTheNextOne) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "N", "b", 2);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = GetDlgItem(window, IDC_TREE);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    auto jump = [&](const char* module) {
        JumpToModule(window, 0, module);
        host::PumpPending();
    };
    jump("M");
    ASSERT_EQ(ReadShownItem(tree, TreeView_GetSelection(tree)).label, "M");
    ModalAnswerer answerer;
    // Nothing clears this fault before the second refresh, yet that refresh is expected to work.
    // The fault therefore has to be used up by the first one.
    host::FailDatabaseService("DB/Modules/Enum", 1, true);
    PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
    ASSERT_TRUE(WorkersDone(answerer));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Module List"});
    EXPECT_EQ(ReadShownItem(tree, TreeView_GetSelection(tree)).label, "M");
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(ListCell(list, 0, 0), "a");

    jump("N");
    PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
    ASSERT_TRUE(WorkersDone(answerer));
    // The answerer keeps its texts for its whole life, so a count still at 1 means that the second
    // refresh reported nothing new.
    EXPECT_EQ(answerer.texts().size(), 1u);
    EXPECT_EQ(ReadShownItem(tree, TreeView_GetSelection(tree)).label, "N");
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    EXPECT_EQ(ListCell(list, 0, 0), "b");
    Close(window);
}

TEST_F(FaultWindowTest, DoubleClickOnAnUnreadableSettingOpensNothing) {
    hostcall::WriteString(0, "M", "s", "text");
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    JumpToModule(window, 0, "M");
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    ASSERT_EQ(ListView_GetItemCount(list), 1);
    POINT at = ListCellCentre(list, 0, 2);
    ModalAnswerer answerer;
    // Starts after the window is filled and the cell's position is known, so that the failing copy
    // is the one made for the double click.
    host::DbFailValueCopies();
    PostDoubleClickAt(list, at);
    EXPECT_GT(host::DbValueCopyFailures(), 0);
    EXPECT_EQ(FindDialog("Edit STRING value"), nullptr);
    EXPECT_TRUE(answerer.texts().empty());
    host::ClearHostFaults();
    // The same double click on a readable setting does open the dialog.
    PostDoubleClickAt(list, at);
    HWND dialog = FindDialog("Edit STRING value");
    // Not an ASSERT, so that a missing dialog still lets the test go on and close the main window.
    EXPECT_NE(dialog, nullptr);
    if (dialog) DestroyWindow(dialog);
    Close(window);
}

TEST_F(FaultWindowTest, SearchWhoseSettingListBreaksOffSaysSoAndEnds) {
    hostcall::WriteString(0, "M", "x", "x");
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_FIND);
    HWND dialog = FindDialog("Korvane Find Dialog");
    ASSERT_NE(dialog, nullptr);
    ModalAnswerer answerer;
    // Each module's emptiness test passes; the listing of its settings fails.
    host::FailService("DB/Contact/EnumSettings", 1, 2);
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, "x");
    SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    ASSERT_TRUE(WorkersDone(answerer));
    EXPECT_GT(host::ServiceFailures("DB/Contact/EnumSettings"), 0);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "Error Loading Setting List");
    EXPECT_EQ(answerer.boxes()[0].caption, "Korvane");
    // A search that ends normally without hits would show four lines, with a blank one and the
    // "Finished" line at the end. Here the list stops after the heading and its blank line.
    EXPECT_EQ(Lines(GetDlgItem(dialog, IDC_FIND_RESULTS)), (std::vector<std::string>{"Searching for: x", ""}));
    EXPECT_EQ(Text(dialog, IDC_FIND_SEARCH), "Search");
    Close(window);
}

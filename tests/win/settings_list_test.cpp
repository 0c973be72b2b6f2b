// The settings list's own operations on a list control like the main window's.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "plugin/state.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"
#include "ui/main/settings_list.h"

namespace {

// Drives the settings list functions against a real list view that is created for the test and
// never shown. The fixture adds the columns once the control exists; tests then write settings
// through the host's services, call a list function and read rows back with window messages.
// Besides its rows, the list carries a record with the shown contact and module, the in-place
// editor and the last clicked row, which filling creates and clearing removes. Clearing therefore
// has to come before the window is destroyed.
class SettingsListTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        // Set before the columns are added, so that the list code finds the icons in this
        // executable's resources.
        gPlugin.instance = GetModuleHandleA(nullptr);   // this program carries the icons
        list_ = CreateWindowA(WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT | LVS_SORTASCENDING | LVS_SHOWSELALWAYS,
                              0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
        SetupSettingsColumns(list_);
    }
    void TearDown() override {
        // Also runs after tests that have cleared the list themselves, so clearing must work on a
        // list without a record.
        ClearSettingsList(list_);
        DestroyWindow(list_);
        HostCoreTest::TearDown();
    }

    int Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }

    std::string Cell(int row, int column) const { return ListCell(list_, row, column); }

    // The control fills in only what the mask asks for. The struct starts zeroed, so a row that
    // does not exist gives 0.
    int Image(int row) const {
        LVITEMA item = {};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }

    // Every name ends in a semicolon, so one comparison checks names, order and row count
    // together; an empty list gives an empty string.
    std::string Names() const {
        std::string names;
        for (int i = 0; i < Rows(); ++i) names += Cell(i, 0) + ";";
        return names;
    }

    HWND list_ = nullptr;
};

}  // namespace

TEST_F(SettingsListTest, ColumnsHaveTheirTitlesAndWidths) {
    const char* titles[] = {"Name", "Data", "Type", "Size"};
    const int widths[] = {145, 145, 60, 80};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        char text[32] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // The control copies the title into this buffer, so both the pointer and its size must be
        // set before the message is sent.
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(list_, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column)));
        EXPECT_STREQ(text, titles[i]);
        EXPECT_EQ(column.cx, widths[i]);
    }
    DWORD style = static_cast<DWORD>(SendMessageA(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    EXPECT_TRUE(style & LVS_EX_FULLROWSELECT);
    EXPECT_TRUE(style & LVS_EX_SUBITEMIMAGES);
}

// The settings are written out of alphabetical order, so the expected order can only come from
// sorting.
TEST_F(SettingsListTest, FillShowsEveryRowSortedWithItsTexts) {
    hostcall::WriteString(7, "M", "zeta", "z");     // another contact: not shown
    HostContact contact = hostcall::AddContact();
    // The largest DWORD shows the decimal part is signed: 4294967295 appears as 0xFFFFFFFF (-1),
    // while the WORD 65535 stays positive.
    hostcall::WriteDword(contact, "M", "width", 4294967295u);
    hostcall::WriteByte(contact, "M", "alpha", 200);
    hostcall::WriteBlob(contact, "M", "photo", std::string("\x01\xAB", 2));
    hostcall::WriteString(contact, "M", "nick", "abc");
    hostcall::WriteWord(contact, "M", "count", 65535);
    hostcall::WriteString(contact, "Other", "x", "not here");

    FillSettingsList(list_, contact, "M");
    ASSERT_EQ(Names(), "alpha;count;nick;photo;width;");
    struct Row { const char* data; const char* type; const char* size; int image; };
    // Rows stand in sorted order, not in the order written. A string's size counts its terminator,
    // so "abc" has size 4, and a blob's text keeps a space after its last byte.
    const Row rows[] = {
        {"0xC8 (200)", "BYTE", "0x0001 (1)", 1},
        {"0xFFFF (65535)", "WORD", "0x0002 (2)", 2},
        {"\"abc\"", "STRING", "0x0004 (4)", 4},
        {"01 AB ", "BLOB", "0x0002 (2)", 0},
        {"0xFFFFFFFF (-1)", "DWORD", "0x0004 (4)", 3},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(Cell(i, 0));
        EXPECT_EQ(Cell(i, 1), rows[i].data);
        EXPECT_EQ(Cell(i, 2), rows[i].type);
        EXPECT_EQ(Cell(i, 3), rows[i].size);
        EXPECT_EQ(Image(i), rows[i].image);
    }
    SettingsListData* data = GetSettingsListData(list_);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->contact, contact);
    EXPECT_STREQ(data->module, "M");
    EXPECT_EQ(data->inPlaceEditor, nullptr);
    EXPECT_EQ(data->lastClickedRow, kNoRow);
}

TEST_F(SettingsListTest, TypeNamesAreTranslated) {
    host::AddTranslation("DWORD", "Doppelwort");
    hostcall::WriteDword(0, "M", "d", 1);
    FillSettingsList(list_, 0, "M");
    EXPECT_EQ(Cell(0, 2), "Doppelwort");
}

TEST_F(SettingsListTest, ModuleTheContactDoesNotHoldIsReportedAndThePreviousRowsStay) {
    hostcall::WriteByte(0, "Shown", "kept", 1);
    FillSettingsList(list_, 0, "Shown");
    // Must exist before the fill that fails, because a modal message box does not return until
    // something answers it.
    ModalAnswerer answerer;
    FillSettingsList(list_, 0, "Absent");
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "Error Loading Setting List");
    EXPECT_EQ(answerer.boxes()[0].caption, "Korvane");
    EXPECT_EQ(Names(), "kept;");
    EXPECT_STREQ(GetSettingsListData(list_)->module, "Shown");
}

TEST_F(SettingsListTest, UpdateAddsAMissingRowInSortedPlaceAndRewritesAShownOne) {
    hostcall::WriteByte(0, "M", "b", 1);
    hostcall::WriteByte(0, "M", "d", 2);
    FillSettingsList(list_, 0, "M");
    hostcall::WriteString(0, "M", "c", "new");
    // The new row goes between b and d, which moves d from row 1 to row 2; the checks after the
    // second update rely on that.
    UpdateSettingRow(list_, 0, "M", "c");
    EXPECT_EQ(Names(), "b;c;d;");
    EXPECT_EQ(Cell(1, 1), "\"new\"");

    hostcall::WriteWord(0, "M", "d", 300);      // retyped
    UpdateSettingRow(list_, 0, "M", "d");
    EXPECT_EQ(Names(), "b;c;d;");
    EXPECT_EQ(Cell(2, 1), "0x012C (300)");
    EXPECT_EQ(Cell(2, 2), "WORD");
    EXPECT_EQ(Image(2), 2);
}

TEST_F(SettingsListTest, RowOfASettingThatCannotBeReadStaysAsItWas) {
    hostcall::WriteByte(0, "M", "b", 1);
    FillSettingsList(list_, 0, "M");
    hostcall::Delete(0, "M", "b");
    // The row index is passed directly, so the call targets the existing row 0 although its
    // setting is gone from the database.
    ShowSettingRow(list_, 0, "M", "b", 0);
    EXPECT_EQ(Cell(0, 1), "0x01 (1)");
}

TEST_F(SettingsListTest, ClearLeavesNoRecordWhetherOrNotRowsWereShown) {
    ClearSettingsList(list_);
    EXPECT_EQ(GetSettingsListData(list_), nullptr);
    hostcall::WriteByte(0, "M", "b", 1);
    FillSettingsList(list_, 0, "M");
    ClearSettingsList(list_);
    EXPECT_EQ(GetSettingsListData(list_), nullptr);
    EXPECT_EQ(Rows(), 0);
    // Values read from the database must be given back, so there have to be at least as many
    // releases as reads.
    EXPECT_GE(host::ServiceCallCount("DB/Contact/FreeVariant"), host::ServiceCallCount("DB/Contact/GetSetting"));
}

TEST_F(SettingsListTest, ClearCancelsAnOpenInPlaceEditor) {
    hostcall::WriteByte(0, "M", "b", 1);
    FillSettingsList(list_, 0, "M");
    // Static because a member function of a local class cannot use the test's automatic variables.
    // It is reset separately since a static keeps its value if the test runs again in the same
    // process.
    static bool cancelled;
    cancelled = false;
    struct Editor {
        static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
            if (m == WM_COMMAND && LOWORD(wp) == IDCANCEL) cancelled = true;
            return DefWindowProcA(w, m, wp, lp);
        }
    };
    WNDCLASSA editorClass = {};
    editorClass.lpfnWndProc = Editor::Proc;
    editorClass.lpszClassName = "KorvaneTestEditor";
    RegisterClassA(&editorClass);
    HWND editor = CreateWindowA("KorvaneTestEditor", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // A stub window takes the editor's place in the record, which exists only after the fill.
    GetSettingsListData(list_)->inPlaceEditor = editor;
    ClearSettingsList(list_);
    // No messages are pumped here, so the cancel command must have arrived before the clear
    // returned.
    EXPECT_TRUE(cancelled);
    // The stub only notes the command and does not close itself on it.
    DestroyWindow(editor);
}

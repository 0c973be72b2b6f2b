// Sorting the settings list by a click on a column header.
#include <string>
#include <vector>

#include "tests/win/list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class ListSortTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        hostcall::WriteDword(0, "M", "Item10", 5);
        hostcall::WriteByte(0, "M", "Item2", 200);
        hostcall::WriteWord(0, "M", "item1", 1000);
        hostcall::WriteString(0, "M", "Text", "a longer text");
        hostcall::WriteBlob(0, "M", "Blob", "\x01\x02\x03");
    }
    // A click on the header at the middle of the column: button down and up.
    void ClickHeader(int column) {
        HWND header = reinterpret_cast<HWND>(SendMessageA(list_, LVM_GETHEADER, 0, 0));
        ASSERT_NE(header, nullptr);
        RECT item = {};
        ASSERT_TRUE(SendMessageA(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(&item)));
        LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(header, WM_LBUTTONUP, 0, at);
        host::PumpPending();
    }
};

}  // namespace

TEST_F(ListSortTest, EachColumnSortsBothWaysAndTheChoiceIsStored) {
    OpenOn(0, "M");
    EXPECT_EQ(Names(), (Texts{"Blob", "item1", "Item2", "Item10", "Text"})) << "by name, in natural order";
    struct Case { int column; Texts ascending; };
    const Case cases[] = {
        {0, {"Blob", "item1", "Item2", "Item10", "Text"}},
        // Numbers by value and first; then the texts: "\"a longer text\"" before "01 02 03 ".
        {1, {"Item10", "Item2", "item1", "Text", "Blob"}},
        {2, {"Blob", "Item2", "Item10", "Text", "item1"}},      // BLOB, BYTE, DWORD, STRING, WORD
        {3, {"Item2", "item1", "Blob", "Item10", "Text"}},      // 1, 2, 3, 4, 14 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        std::vector<std::string> before = Database();
        ClickHeader(c.column);
        if (c.column == 0) ClickHeader(0);      // the list was by name already: the first click reversed it
        EXPECT_EQ(Names(), c.ascending);
        EXPECT_EQ(Stored("SortColumn"), static_cast<uint32_t>(c.column));
        EXPECT_EQ(Stored("SortDescending"), 0u);
        ClickHeader(c.column);
        EXPECT_EQ(Names(), Texts(c.ascending.rbegin(), c.ascending.rend()));
        EXPECT_EQ(Stored("SortDescending"), 1u);
        EXPECT_EQ(Database(), before) << "sorting changes no setting";
    }
}

TEST_F(ListSortTest, TheOrderIsKeptAtTheNextOpeningAndNewOrChangedRowsGoToTheirPlace) {
    OpenOn(0, "M");
    ClickHeader(3);
    ClickHeader(3);     // by size, largest first
    Close(window_);
    OpenOn(0, "M");
    EXPECT_EQ(Names(), (Texts{"Text", "Item10", "Blob", "item1", "Item2"}));

    // 3 bytes as the BLOB: rows of one size follow their names, reversed too.
    hostcall::WriteString(0, "M", "Mid", "ab");
    EXPECT_EQ(Names(), (Texts{"Text", "Item10", "Mid", "Blob", "item1", "Item2"}));
    hostcall::WriteString(0, "M", "Item2", "the longest text of all");
    EXPECT_EQ(Names(), (Texts{"Item2", "Text", "Item10", "Mid", "Blob", "item1"}));
    hostcall::Delete(0, "M", "Text");
    EXPECT_EQ(Names(), (Texts{"Item2", "Item10", "Mid", "Blob", "item1"}));
}

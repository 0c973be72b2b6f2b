// The settings list keeps the user's place: the selected rows, the focused
// row and the scroll position stay over a refill, and a renamed or new
// setting's row is selected and in view.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/win/list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class ListPlaceTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        for (int i = 0; i < 300; ++i) {
            char name[16];
            snprintf(name, sizeof name, "Item%d", i);
            hostcall::WriteByte(0, "M", name, static_cast<uint8_t>(i));
        }
        hostcall::WriteByte(0, "Other", "o", 1);
    }
    void ScrollTo(int top) {
        RECT row = {};
        row.left = LVIR_BOUNDS;
        ListView_GetItemRect(list_, 0, &row, LVIR_BOUNDS);
        SendMessageA(list_, LVM_SCROLL, 0, (top - Top()) * (row.bottom - row.top));
    }
    // A click on a button: the left button down and up over it.
    static void ClickButton(HWND dialog, int id) {
        HWND button = GetDlgItem(dialog, id);
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
        SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        host::PumpPending();
    }
    // A double click on a cell of the row: down, up, the second down and up.
    void DoubleClickCell(const char* name, int column) {
        PostDoubleClickAt(list_, ListCellCentre(list_, Row(name), column));
    }
    HWND Editor() const { return ShownListEditor(list_); }
};

}  // namespace

TEST_F(ListPlaceTest, SelectionFocusAndScrollStayOverEveryRefill) {
    struct Refill {
        const char* name;
        std::function<void()> run;
    };
    const Refill refills[] = {
        {"F5 on the list", [this] { Press(list_, VK_F5); }},
        {"Refresh Settings", [this] { PostCommandAndPump(window_, ID_MAIN_REFRESH_SETTINGS); }},
        {"Refresh Modules, then the module shown again", [this] {
             PostCommandAndPump(window_, ID_MAIN_REFRESH_MODULES);
             EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
             Show(0, "M");
         }},
    };
    OpenOn(0, "M");
    ASSERT_EQ(ListView_GetItemCount(list_), 300);
    for (const Refill& refill : refills) {
        SCOPED_TRACE(refill.name);
        Select({"Item152", "Item150"});
        ScrollTo(140);
        ASSERT_EQ(Top(), 140);
        std::vector<std::string> before = Database();
        refill.run();
        EXPECT_EQ(Selected(), (Texts{"Item150", "Item152"}));
        EXPECT_EQ(ListCell(list_, static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                                     LVNI_FOCUSED)), 0),
                  "Item152");
        EXPECT_EQ(Top(), 140);
        EXPECT_EQ(Database(), before);
    }
}

TEST_F(ListPlaceTest, RowsThatAreGoneLoseTheirSelectionAndTheOthersKeepIt) {
    OpenOn(0, "M");
    Select({"Item150", "Item151"});
    ScrollTo(145);
    hostcall::Delete(0, "M", "Item151");
    Press(list_, VK_F5);
    EXPECT_EQ(Selected(), Texts{"Item150"});
    EXPECT_EQ(Top(), 145);
}

TEST_F(ListPlaceTest, ARenamedOrNewSettingsRowIsSelectedAndInView) {
    OpenOn(0, "M");
    ASSERT_TRUE(InView("Item0"));
    // Renamed in the edit dialog (F2): "Zeta" sorts last, far below the rows shown.
    Select({"Item5"});
    SetFocus(list_);
    Press(list_, VK_F2);
    HWND dialog = WaitForDialog("Edit BYTE value");
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_EDIT_NAME, "Zeta");
    ClickButton(dialog, IDOK);
    ASSERT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Selected(), Texts{"Zeta"});
    EXPECT_TRUE(InView("Zeta"));
    EXPECT_EQ(hostcall::Get(0, "M", "Zeta").number, 5u);
    EXPECT_NE(hostcall::Get(0, "M", "Item5").result, 0);

    // A new one from the "NEW" menu of the keyboard (no row selected).
    ScrollTo(0);
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    {
        MenuChooser chooser(ID_SETTING_NEW_STRING);
        Press(list_, VK_F10, {VK_SHIFT});
        ASSERT_TRUE(chooser.shown());
    }
    dialog = WaitForDialog("New STRING value");
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_EDIT_NAME, "Zz new");
    SetDlgItemTextA(dialog, IDC_EDIT_STRING, "text");
    ClickButton(dialog, IDOK);
    EXPECT_EQ(Selected(), Texts{"Zz new"});
    EXPECT_TRUE(InView("Zz new"));
    EXPECT_EQ(hostcall::Get(0, "M", "Zz new").bytes, "text");
}

TEST_F(ListPlaceTest, ASettingRenamedInPlaceKeepsTheSelectionOnItsNewRow) {
    OpenOn(0, "M");
    Select({"Item7"});
    DoubleClickCell("Item7", 0);
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    SetWindowTextA(editor, "Zulu");
    Press(editor, VK_RETURN);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(Selected(), Texts{"Zulu"});
    EXPECT_TRUE(InView("Zulu"));
    EXPECT_EQ(hostcall::Get(0, "M", "Zulu").number, 7u);
    EXPECT_EQ(Row("Item7"), -1);
}

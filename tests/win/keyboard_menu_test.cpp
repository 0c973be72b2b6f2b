// The context menus from the keyboard: Shift+F10 and the Apps key open the
// menu a right click opens, for the selected tree item or the selected rows,
// and the command chosen from it is carried out.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/support/tree_reader.h"
#include "tests/win/list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// The two keys that ask for a menu, as they arrive.
struct MenuKey {
    const char* name;
    WORD key;
    // Shift has to be held for F10, since F10 alone goes to the menu bar.
    bool shift;
};
const MenuKey kMenuKeys[] = {{"Shift+F10", VK_F10, true}, {"Apps", VK_APPS, false}};

// Where the menu's window stood while its loop waited for input.
class MenuPlace {
public:
    // A hook procedure gets no user pointer, so it finds its object through gPlace. The hook
    // covers this thread only, and a later MenuPlace takes over the recording from an earlier one.
    MenuPlace() {
        gPlace = this;
        hook_ = SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
    }
    ~MenuPlace() {
        UnhookWindowsHookEx(hook_);
        gPlace = nullptr;
    }
    // Stays at -1, -1 when no menu window was seen, which makes the position checks fail rather
    // than pass by chance.
    POINT topLeft = {-1, -1};

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM found) {
        char className[16] = "";
        GetClassNameA(window, className, sizeof className);
        // "#32768" is the system's window class for menus. TRUE goes on to the next window, FALSE
        // ends the search at the first visible menu.
        if (strcmp(className, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        // The menu loop sends WM_ENTERIDLE to the owner once it has no input left to handle, and
        // by then the menu is on screen at its final place. The code is tested first because
        // lParam is a CWPSTRUCT only for HC_ACTION.
        if (code == HC_ACTION && gPlace && call->message == WM_ENTERIDLE && call->wParam == MSGF_MENU) {
            HWND menu = nullptr;
            EnumThreadWindows(GetCurrentThreadId(), Visit, reinterpret_cast<LPARAM>(&menu));
            RECT r = {};
            if (menu && GetWindowRect(menu, &r)) gPlace->topLeft = POINT{r.left, r.top};
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static MenuPlace* gPlace;
    HHOOK hook_;
};
MenuPlace* MenuPlace::gPlace = nullptr;

// Works on module "M" with one BYTE, one string and one WORD setting. A MenuChooser is created
// before the key is pressed, because the menu runs its own message loop and the choice has to be
// made from inside it. The inner blocks end the chooser before the results are read.
class KeyboardMenuTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        hostcall::WriteByte(0, "M", "b", 1);
        hostcall::WriteString(0, "M", "s", "text");
        hostcall::WriteWord(0, "M", "w", 2);
    }
    static void AskForMenu(HWND control, const MenuKey& key) {
        if (key.shift) {
            Press(control, key.key, {VK_SHIFT});
        } else {
            Press(control, key.key);
        }
    }
    static std::string Watches() { return hostcall::Get(0, "Korvane", "Watches").bytes; }
};

}  // namespace

TEST_F(KeyboardMenuTest, TheListsRowMenuOpensForTheSelectedRowsAndItsCommandIsCarriedOut) {
    OpenOn(0, "M");
    for (const MenuKey& key : kMenuKeys) {
        SCOPED_TRACE(key.name);
        Select({"b"});
        SetFocus(list_);
        // Taken anew for each key. The watch command must leave this snapshot as it is, while
        // deleting two rows must make it two entries shorter.
        std::vector<std::string> before = Database();
        {
            MenuChooser chooser(ID_SETTING_WATCH);
            AskForMenu(list_, key);
            ASSERT_TRUE(chooser.shown());
            EXPECT_EQ(chooser.texts(),
                      (Texts{"&Edit / Rename", "-", "NEW", "&Convert to", "-", "&Watch", "&Delete"}));
        }
        // After the "W1" header comes one line for each watch, with tabs between its fields: here
        // "0", "S" for a setting, module "M" and setting "b".
        EXPECT_EQ(Watches(), "W1\n0\tS\tM\tb\n");
        EXPECT_EQ(Database(), before);
        {
            MenuChooser chooser(ID_SETTING_WATCH);      // checked now: the same command removes it
            AskForMenu(list_, key);
            ASSERT_TRUE(chooser.shown());
            ASSERT_NE(chooser.Find(ID_SETTING_WATCH), nullptr);
            EXPECT_TRUE(chooser.Find(ID_SETTING_WATCH)->checked);
        }
        EXPECT_EQ(Watches(), "W1\n");

        // Two selected rows bring a shorter menu, without the commands that edit, convert or watch
        // one setting.
        Select({"s", "w"});
        {
            MenuChooser chooser(ID_SETTING_DELETE);
            AskForMenu(list_, key);
            ASSERT_TRUE(chooser.shown());
            EXPECT_EQ(chooser.texts(), (Texts{"NEW", "-", "&Delete"}));
        }
        EXPECT_EQ(hostcall::SettingNames(0, "M"), Texts{"b"});
        EXPECT_EQ(Database().size(), before.size() - 2);
        // Puts the deleted settings back, since the pass for the second key selects and deletes
        // them again.
        hostcall::WriteString(0, "M", "s", "text");
        hostcall::WriteWord(0, "M", "w", 2);
    }
}

TEST_F(KeyboardMenuTest, WithNoRowSelectedTheKeysOpenTheNewMenu) {
    OpenOn(0, "M");
    // Index -1 applies the state change to every row, so the selection is cleared whatever OpenOn
    // left selected.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    for (const MenuKey& key : kMenuKeys) {
        SCOPED_TRACE(key.name);
        // Command 0 stands for no item: the test only looks at the menu and has nothing carried
        // out.
        MenuChooser chooser(0);
        AskForMenu(list_, key);
        ASSERT_TRUE(chooser.shown());
        ASSERT_EQ(chooser.items().size(), 1u);
        EXPECT_EQ(chooser.items()[0].text, "NEW");
    }
}

TEST_F(KeyboardMenuTest, TheTreesMenuOpensForTheSelectedItem) {
    OpenOn(0, "M");         // the jump selects the module item "M" of "Settings"
    SetFocus(tree_);
    for (const MenuKey& key : kMenuKeys) {
        SCOPED_TRACE(key.name);
        // Selected again in each pass, because the pass before ended on "Settings".
        ASSERT_TRUE(TreeView_SelectItem(tree_, ChildNamed(tree_, ChildNamed(tree_, TVI_ROOT, "Settings").handle, "M").handle));
        std::vector<std::string> before = Database();
        {
            MenuChooser chooser(ID_MODULE_WATCH);
            AskForMenu(tree_, key);
            ASSERT_TRUE(chooser.shown());
            EXPECT_EQ(chooser.texts(), (Texts{"&Rename", "Copy To Contact", "-", "&Watch", "Export Module", "&Delete",
                                              "Add To Known Modules"}));
        }
        // A watched module has "M" as its kind and no setting field, so its line is one field
        // shorter than that of a setting.
        EXPECT_EQ(Watches(), "W1\n0\tM\tM\n");
        EXPECT_EQ(Database(), before);
        {
            // The same command a second time takes the watch away, which leaves only the header
            // for the next key.
            MenuChooser chooser(ID_MODULE_WATCH);
            AskForMenu(tree_, key);
            ASSERT_TRUE(chooser.shown());
        }
        EXPECT_EQ(Watches(), "W1\n");

        ASSERT_TRUE(TreeView_SelectItem(tree_, ChildNamed(tree_, TVI_ROOT, "Settings").handle));
        MenuChooser settings(0);
        AskForMenu(tree_, key);
        ASSERT_TRUE(settings.shown());
        EXPECT_EQ(settings.texts(), (Texts{"&Add Module", "Export Settings", "Import Settings"}));
    }
}

TEST_F(KeyboardMenuTest, TheMenuStandsBelowTheItemItIsFor) {
    // Forty rows put "row30" far enough down that the menu's place depends on scrolling.
    for (int i = 0; i < 40; ++i) hostcall::WriteByte(0, "M", ("row" + std::to_string(i)).c_str(), 1);
    OpenOn(0, "M");
    Select({"row30"});
    SetFocus(list_);
    RECT row = {};
    row.left = LVIR_LABEL;
    MenuChooser chooser(0);
    MenuPlace place;
    AskForMenu(list_, kMenuKeys[0]);
    ASSERT_TRUE(chooser.shown());
    // The row was scrolled into view first; the menu's corner is its label's lower left.
    SendMessageA(list_, LVM_GETITEMRECT, static_cast<WPARAM>(Row("row30")), reinterpret_cast<LPARAM>(&row));
    POINT expected = {row.left, row.bottom};
    ClientToScreen(list_, &expected);
    EXPECT_EQ(place.topLeft.x, expected.x);
    EXPECT_EQ(place.topLeft.y, expected.y);

    HTREEITEM module = TreeView_GetSelection(tree_);
    ASSERT_NE(module, nullptr);
    SetFocus(tree_);
    MenuChooser treeChooser(0);
    // The first MenuPlace still exists, but gPlace now points here, so the tree's menu cannot
    // overwrite the place already recorded for the list.
    MenuPlace treePlace;
    AskForMenu(tree_, kMenuKeys[1]);
    ASSERT_TRUE(treeChooser.shown());
    RECT label = {};
    // TRUE asks for the rectangle of the label text alone, not of the whole line, so the left edge
    // matches the menu's corner.
    ASSERT_TRUE(TreeView_GetItemRect(tree_, module, &label, TRUE));
    POINT below = {label.left, label.bottom};
    ClientToScreen(tree_, &below);
    EXPECT_EQ(treePlace.topLeft.x, below.x);
    EXPECT_EQ(treePlace.topLeft.y, below.y);
}

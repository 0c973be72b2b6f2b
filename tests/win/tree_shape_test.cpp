// The tree keeps its shape through every command that refills or rebuilds it:
// what was expanded stays expanded, the selected item stays selected and in
// view (or the nearest item left), and the tree keeps the keyboard focus.
// The commands are given as a user gives them: keys pressed and released on
// the tree, the tree's context menus, and the dialogs' buttons clicked.
#include <cstring>
#include <ostream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_fixture.h"

namespace {

using hostcall::Snapshot;
using hostcall::TakeSnapshot;

// What is expected of the tree after a command: the selected item by its
// contact's name and, for a module, the module's name.
struct Selected {
    const char* contact;
    const char* module;     // none for the contact's own item
};

class TreeShapeTest : public TreeWindowTest {
public:
    void SetUp() override {
        TreeWindowTest::SetUp();
        hostcall::WriteByte(0, "Korvane", "WarnOnDelete", 0);
        hostcall::WriteByte(0, "Shared", "g", 1);
        const std::pair<const char*, std::vector<const char*>> people[] = {
            {"Ann", {"A1", "Shared"}}, {"Bob", {"B1", "B2", "Shared"}}, {"Cid", {"C1"}}, {"Dee", {"D1"}}};
        for (const auto& person : people) {
            HostContact contact = hostcall::AddContact();
            hostcall::WriteString(contact, "CList", "MyHandle", person.first);
            for (const char* module : person.second) hostcall::WriteWord(contact, module, "w", 7);
            hostcall::WriteString(contact, person.first[0] == 'B' ? "B2" : "CList", "s", "text");
            contacts_[person.first] = contact;
        }
        // Enough rows in Bob's "B2" that the list scrolls.
        for (int i = 0; i < kMoreRows; ++i)
            hostcall::WriteByte(contacts_["Bob"], "B2", ("r" + std::to_string(100 + i)).c_str(), 1);
    }

    // Opens the window and gives the tree its shape: "Contacts", Bob and Dee
    // expanded, Bob's "B2" selected and shown in the list, the focus in the tree.
    void OpenShaped() {
        OpenOn();
        ExpandItem(tree_, Contacts());
        ExpandItem(tree_, Person("Bob"));
        ExpandItem(tree_, Person("Dee"));
        SetFocus(tree_);
        TreeView_SelectItem(tree_, Module(Person("Bob"), "B2"));
        Key(VK_DOWN);
        Key(VK_UP);
        ASSERT_EQ(Rows(), 2 + kMoreRows);
        // A row far down selected and scrolled to, as the user left it.
        int row = ListRowNamed(kChosenRow);
        ASSERT_GE(row, 0);
        ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        SendMessageA(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
        listTop_ = static_cast<int>(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0));
        ASSERT_GT(listTop_, 0) << "the list scrolled";
        SetFocus(tree_);
    }

    int ListRowNamed(const char* name) {
        char text[256] = "";
        for (int row = 0; row < Rows(); ++row) {
            ListView_GetItemText(list_, row, 0, text, sizeof text);
            if (strcmp(text, name) == 0) return row;
        }
        return -1;
    }

    // The list still shows Bob's "B2" with the same row selected and the same rows in view.
    void ExpectListPlace() {
        ASSERT_EQ(Rows(), 2 + kMoreRows);
        int selected = static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        EXPECT_EQ(selected, ListRowNamed(kChosenRow));
        EXPECT_EQ(ListView_GetSelectedCount(list_), 1u);
        EXPECT_EQ(static_cast<int>(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0)), listTop_);
    }

    static const int kMoreRows = 60;
    static constexpr const char* kChosenRow = "r150";
    int listTop_ = 0;

    HTREEITEM Person(const std::string& name) {
        for (const ShownItem& person : People())
            if (person.label == name) return person.handle;
        return nullptr;
    }
    HTREEITEM Item(const Selected& selected) {
        HTREEITEM person = Person(selected.contact);
        return selected.module && person ? Module(person, selected.module) : person;
    }
    bool Expanded(HTREEITEM item) { return item && ReadShownItem(tree_, item).expanded; }

    // A key as the keyboard sends it to the focused control: the press, its
    // character when it has one, the release.
    static void KeyTo(HWND window, WPARAM key, char character = 0) {
        SendMessageA(window, WM_KEYDOWN, key, 0);
        if (character) SendMessageA(window, WM_CHAR, static_cast<unsigned char>(character), 0);
        SendMessageA(window, WM_KEYUP, key, 0);
        host::PumpPending();
    }
    void Key(WPARAM key) { KeyTo(tree_, key); }
    static void Type(HWND edit, const std::string& text) {
        for (char c : text) {
            if (c == '\n') {
                KeyTo(edit, VK_RETURN, '\r');
                continue;
            }
            KeyTo(edit, LOBYTE(VkKeyScanA(c)), c);
        }
    }
    // The button goes down and up over the middle of the dialog's control.
    static void Click(HWND dialog, int control) {
        HWND button = GetDlgItem(dialog, control);
        RECT client = {};
        GetClientRect(button, &client);
        LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
        SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
        SendMessageA(button, WM_LBUTTONUP, 0, middle);
        host::PumpPending();
    }
    void Menu(HTREEITEM item, UINT command) {
        MenuChooser chooser(command);
        ASSERT_TRUE(RightClickTreeItem(tree_, item));
        ASSERT_TRUE(chooser.shown());
    }
    void WaitForTree() {
        ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }

    // The tree after a command: Contacts, Bob and Dee expanded where they
    // still are, Ann and Cid not, the item selected and in view, the focus in the tree.
    void ExpectShape(const Selected& selected, bool bobLeft = true, bool deeLeft = true) {
        EXPECT_TRUE(Expanded(Settings()));
        EXPECT_TRUE(Expanded(Contacts()));
        EXPECT_EQ(Expanded(Person("Bob")), bobLeft);
        EXPECT_EQ(Expanded(Person("Dee")), deeLeft);
        EXPECT_FALSE(Expanded(Person("Ann")));
        EXPECT_FALSE(Expanded(Person("Cid")));
        HTREEITEM item = Item(selected);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(TreeView_GetSelection(tree_), item) << ReadShownItem(tree_, TreeView_GetSelection(tree_)).label;
        RECT shown = {};
        *reinterpret_cast<HTREEITEM*>(&shown) = item;
        RECT client = {};
        GetClientRect(tree_, &client);
        RECT overlap = {};
        EXPECT_TRUE(SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&shown)) &&
                    IntersectRect(&overlap, &shown, &client))
            << "the selected item is in view";
        EXPECT_EQ(GetFocus(), tree_);
        if (selected.module && strcmp(selected.contact, "Bob") == 0 && strcmp(selected.module, "B2") == 0)
            ExpectListPlace();
    }

    HWND Tree() const { return tree_; }
    HWND Window() const { return window_; }
    HTREEITEM ModuleOf(HTREEITEM parent, const char* name) { return Module(parent, name); }

    std::map<std::string, HostContact> contacts_;
};

// A command given as the user gives it, the item selected after it, and the
// change it makes to the database (everything else stays as it was).
struct Command {
    const char* name;
    void (*run)(TreeShapeTest& test);
    Selected selected;
    void (*change)(TreeShapeTest& test, Snapshot* expected);
    bool bobLeft;
};

void PrintTo(const Command& command, std::ostream* out) { *out << command.name; }

class TreeShapeCommandTest : public TreeShapeTest, public ::testing::WithParamInterface<Command> {};

std::string NameOf(const ::testing::TestParamInfo<Command>& info) { return info.param.name; }

void Unchanged(TreeShapeTest&, Snapshot*) {}

void PressF5(TreeShapeTest& t) { t.Key(VK_F5); }

void ImportIntoDee(TreeShapeTest& t) {
    t.Menu(t.Person("Dee"), ID_CONTACT_IMPORT_FROM_TEXT);
    HWND dialog = WaitForDialog("Import Module/Settings");
    ASSERT_NE(dialog, nullptr);
    TreeShapeTest::Type(GetDlgItem(dialog, IDC_IMPORT_TEXT), "[Imported]\nx=b5\n");
    TreeShapeTest::Click(dialog, IDOK);
}
void Imported(TreeShapeTest& t, Snapshot* s) { (*s)[{t.contacts_["Dee"], "Imported"}] = {"x 1 5"}; }

void CopyB1(TreeShapeTest& t, bool toAll) {
    t.Menu(t.ModuleOf(t.Person("Bob"), "B1"), ID_MODULE_COPY_TO_CONTACT);
    HWND dialog = WaitForDialog("Copy Module To Contact");
    ASSERT_NE(dialog, nullptr);
    if (toAll) {
        TreeShapeTest::Click(dialog, IDC_COPY_ALL);
    } else {
        HWND target = GetDlgItem(dialog, IDC_COPY_TARGET);
        SendMessageA(target, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Dee"));
    }
    TreeShapeTest::Click(dialog, IDOK);
}
void CopyB1ToDee(TreeShapeTest& t) { CopyB1(t, false); }
void CopiedToDee(TreeShapeTest& t, Snapshot* s) { (*s)[{t.contacts_["Dee"], "B1"}] = {"w 2 7"}; }
void CopyB1ToAll(TreeShapeTest& t) { CopyB1(t, true); }
void CopiedToAll(TreeShapeTest& t, Snapshot* s) {
    (*s)[{0, "B1"}] = {"w 2 7"};
    for (const auto& person : t.contacts_) (*s)[{person.second, "B1"}] = {"w 2 7"};
}

void AddModuleToBob(TreeShapeTest& t) {
    t.Menu(t.Person("Bob"), ID_CONTACT_ADD_MODULE);
    HWND dialog = WaitForDialog("Add module to contact \"Bob\"");
    ASSERT_NE(dialog, nullptr);
    TreeShapeTest::Type(GetDlgItem(dialog, IDC_ADDMOD_NAME), "Added");
    TreeShapeTest::Click(dialog, IDOK);
}
void Added(TreeShapeTest& t, Snapshot* s) { (*s)[{t.contacts_["Bob"], "Added"}] = {"(Default) 1 0"}; }

void RenameB2(TreeShapeTest& t) {
    t.Key(VK_F2);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(t.Tree(), TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    TreeShapeTest::Type(edit, "Z2");
    TreeShapeTest::KeyTo(edit, VK_RETURN, '\r');
}
void Renamed(TreeShapeTest& t, Snapshot* s) {
    HostContact bob = t.contacts_["Bob"];
    (*s)[{bob, "Z2"}] = (*s)[{bob, "B2"}];
    s->erase({bob, "B2"});
}

void DeleteB2(TreeShapeTest& t) { t.Key(VK_DELETE); }
void DeletedB2(TreeShapeTest& t, Snapshot* s) { s->erase({t.contacts_["Bob"], "B2"}); }

void CloneAnn(TreeShapeTest& t) { t.Menu(t.Person("Ann"), ID_CONTACT_CLONE); }
void Cloned(TreeShapeTest& t, Snapshot* s) {
    std::vector<HostContact> contacts = hostcall::Contacts();
    ASSERT_EQ(contacts.size(), 5u);
    HostContact clone = contacts.back();
    Snapshot copies;
    for (const auto& entry : *s)
        if (entry.first.first == t.contacts_["Ann"]) copies[{clone, entry.first.second}] = entry.second;
    s->insert(copies.begin(), copies.end());
}

void DeleteCid(TreeShapeTest& t) {
    TreeView_SelectItem(t.Tree(), t.Person("Cid"));
    ModalAnswerer answerer(IDYES);
    t.Key(VK_DELETE);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Are you sure you want to delete contact \"Cid\"?"});
}
void DeletedCid(TreeShapeTest& t, Snapshot* s) {
    HostContact cid = t.contacts_["Cid"];
    for (auto entry = s->begin(); entry != s->end();) entry = entry->first.first == cid ? s->erase(entry) : ++entry;
}

void DeleteSharedEverywhere(TreeShapeTest& t) {
    PostCommandAndPump(t.Window(), ID_MAIN_DELETE_MODULE);
    HWND dialog = WaitForDialog("Delete module from Database");
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_DELMOD_LIST);
    ASSERT_TRUE(host::PumpUntil([&] { return IsWindowEnabled(list) != FALSE; }, kWait));
    SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Shared"));
    TreeShapeTest::Click(dialog, IDOK);
}
void DeletedShared(TreeShapeTest&, Snapshot* s) {
    for (auto entry = s->begin(); entry != s->end();)
        entry = entry->first.second == "Shared" ? s->erase(entry) : ++entry;
}

const Command kCommands[] = {
    {"F5", PressF5, {"Bob", "B2"}, Unchanged, true},
    {"ImportIntoAContact", ImportIntoDee, {"Dee", nullptr}, Imported, true},
    {"ModuleCopyToAContact", CopyB1ToDee, {"Bob", "B1"}, CopiedToDee, true},
    {"ModuleCopyToAllContacts", CopyB1ToAll, {"Bob", "B1"}, CopiedToAll, true},
    {"ModuleAdd", AddModuleToBob, {"Bob", nullptr}, Added, true},
    {"ModuleRename", RenameB2, {"Bob", "Z2"}, Renamed, true},
    {"ModuleDelete", DeleteB2, {"Bob", nullptr}, DeletedB2, true},
    {"ModuleDeleteFromTheDatabase", DeleteSharedEverywhere, {"Bob", "B2"}, DeletedShared, true},
    {"ContactClone", CloneAnn, {"Ann", nullptr}, Cloned, true},
    {"ContactDelete", DeleteCid, {"Dee", nullptr}, DeletedCid, true},
};

}  // namespace

TEST_P(TreeShapeCommandTest, KeepsWhatWasExpandedTheSelectionAndTheFocus) {
    const Command& command = GetParam();
    OpenShaped();
    Snapshot before = TakeSnapshot();
    command.run(*this);
    WaitForTree();
    ExpectShape(command.selected, command.bobLeft);
    Snapshot expected = before;
    command.change(*this, &expected);
    EXPECT_EQ(TakeSnapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Commands, TreeShapeCommandTest, ::testing::ValuesIn(kCommands), NameOf);

// A contact with no module shows no expand button until it gains one.
TEST_F(TreeShapeTest, AContactGainsItsButtonWithItsFirstModule) {
    HostContact empty = hostcall::AddContact();
    OpenShaped();
    HTREEITEM item = nullptr;
    for (const ShownItem& person : People())
        if (person.data.contact == empty) item = person.handle;
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(ReadShownItem(tree_, item).button);
    Menu(item, ID_CONTACT_ADD_MODULE);
    HWND dialog = WaitForDialog("Add module to contact \"(Unknown Contact)\"");
    ASSERT_NE(dialog, nullptr);
    Type(GetDlgItem(dialog, IDC_ADDMOD_NAME), "First");
    Click(dialog, IDOK);
    EXPECT_EQ(hostcall::Contents(empty, "First"), std::vector<std::string>{"(Default) 1 0"});
    EXPECT_TRUE(ReadShownItem(tree_, item).button);
    ExpandItem(tree_, item);
    EXPECT_EQ(Labels(Children(tree_, item)), std::vector<std::string>{"First"});
    EXPECT_EQ(TreeView_GetSelection(tree_), item);
    EXPECT_EQ(GetFocus(), tree_);
}

// The tree holds what the user opened: contacts stand in the order the tree
// control's own sort gives, a contact's modules are read when it is first
// expanded, and its expand button shows exactly while it holds a module.
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_fixture.h"

#include <string>
#include <vector>

namespace {

// Names that differ in case, digits, punctuation and 8-bit bytes.
const char* const kNames[] = {
    "abc",  "ABC",   "Abd",  "a1",    "a10",   "a2",    "A02",     "a-b",    "ab",   "a_b",   "a b",
    "a.b",  "a'b",   "Zed",  "zed",   "zebra", "\xe9t\xe9", "et\xe9", "\xc4rger", "Arger", "\xfc",
    "u",    "~x",    "[x]",  "{x}",   "0",     "00",    "-1",      "+1",     "Item2", "Item10", "b",
    "B",    "\x80",  "\xff", "\xdf",  "ss",    "#",     "!",       "_",      "a",    "A",
    "Dup",  "Dup",   "Dup",  "Dup",
};

class TreeLazyTest : public TreeWindowTest {
protected:
    // The order the tree control gives the names when each is inserted with
    // TVI_SORT, in this order, into a tree of our own: the indices of the names.
    static std::vector<size_t> ControlOrder(const std::vector<std::string>& names) {
        HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(tree, nullptr);
        for (size_t i = 0; i < names.size(); ++i) {
            TVINSERTSTRUCTA insert = {};
            insert.hParent = TVI_ROOT;
            insert.hInsertAfter = TVI_SORT;
            insert.item.mask = TVIF_TEXT | TVIF_PARAM;
            insert.item.pszText = const_cast<char*>(names[i].c_str());
            insert.item.lParam = static_cast<LPARAM>(i);
            TreeView_InsertItem(tree, &insert);
        }
        std::vector<size_t> order;
        for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextSibling(tree, item)) {
            TVITEMA read = {};
            read.mask = TVIF_PARAM;
            read.hItem = item;
            TreeView_GetItem(tree, &read);
            order.push_back(static_cast<size_t>(read.lParam));
        }
        DestroyWindow(tree);
        return order;
    }
    static std::vector<std::string> ControlSort(const std::vector<std::string>& names) {
        std::vector<std::string> sorted;
        for (size_t index : ControlOrder(names)) sorted.push_back(names[index]);
        return sorted;
    }

    // Whether the item shows an expand button: the child count the control
    // draws it from (asked from the plug-in when the item came without one),
    // and an expansion that only an item with a button allows.
    bool ShowsButton(HTREEITEM item) {
        TreeView_EnsureVisible(tree_, item);
        host::PumpPending();
        bool button = ReadShownItem(tree_, item).button;
        bool wasExpanded = Expanded(tree_, item);
        SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
        bool expands = SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)) != 0;
        if (!wasExpanded) SendMessageA(tree_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(button, expands) << "the child count and the expansion disagree";
        return button;
    }

    HTREEITEM PersonItem(HostContact contact) {
        for (const ShownItem& person : People())
            if (person.data.contact == contact) return person.handle;
        return nullptr;
    }
    static bool Expanded(HWND tree, HTREEITEM item) { return ReadShownItem(tree, item).expanded; }

    // A key as the keyboard sends it to the focused tree: press, then release.
    void Key(WPARAM key) {
        SendMessageA(tree_, WM_KEYDOWN, key, 0);
        SendMessageA(tree_, WM_KEYUP, key, 0);
        host::PumpPending();
    }
    void WaitForFill() {
        ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }
};

}  // namespace

TEST_F(TreeLazyTest, ContactsAndModulesStandInTheOrderOfTheControlsOwnSort) {
    std::vector<std::string> names(std::begin(kNames), std::end(kNames));
    std::vector<HostContact> contacts;
    for (const std::string& name : names) {
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", name.c_str());
        hostcall::WriteByte(0, name.c_str(), "s", 1);
        contacts.push_back(contact);
    }
    OpenOn();
    // Contacts alike in label stand where the control would have put each one.
    std::vector<HostContact> expected;
    for (size_t index : ControlOrder(names)) expected.push_back(contacts[index]);
    std::vector<HostContact> shown;
    for (const ShownItem& person : People()) shown.push_back(person.data.contact);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Labels(People()), ControlSort(names));
    names.erase(names.end() - 3, names.end());      // a module name is one module
    std::vector<std::string> modules = names;
    modules.push_back("Korvane");           // the known-module list written at start
    EXPECT_EQ(Labels(Children(tree_, Settings())), ControlSort(modules));
}

TEST_F(TreeLazyTest, AContactsModulesAreReadWhenItIsFirstExpanded) {
    HostContact ann = hostcall::AddContact();
    hostcall::WriteString(ann, "CList", "MyHandle", "Ann");
    for (const char* module : {"Zed", "b", "A", "\xe9t\xe9"}) hostcall::WriteByte(ann, module, "s", 1);
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    OpenOn();
    HTREEITEM annItem = PersonItem(ann);
    ASSERT_TRUE(annItem);
    EXPECT_TRUE(Children(tree_, annItem).empty()) << "nothing read before the contact is opened";
    hostcall::WriteByte(ann, "Late", "s", 1);      // written after the fill, before the opening
    ExpandItem(tree_, annItem);
    std::vector<std::string> modules = Labels(Children(tree_, annItem));
    EXPECT_EQ(modules, ControlSort({"Zed", "b", "A", "\xe9t\xe9", "CList", "Late"}));
    for (const ShownItem& module : Children(tree_, annItem)) {
        SCOPED_TRACE(module.label);
        bool known = module.label == "CList";      // one of the host's own modules
        EXPECT_EQ(module.data.contact, ann);
        EXPECT_EQ(module.data.kind, known ? kItemKnownModule : kItemUnknownModule);
        EXPECT_EQ(module.image, known ? 1 : 5);
    }
    EXPECT_TRUE(Children(tree_, PersonItem(bob)).empty()) << "the other contact stays unread";
    // A second opening reads nothing twice.
    TreeView_Expand(tree_, annItem, TVE_COLLAPSE);
    ExpandItem(tree_, annItem);
    EXPECT_EQ(Labels(Children(tree_, annItem)), modules);
}

TEST_F(TreeLazyTest, ExpandButtonsShowExactlyWhereTheContactHoldsAModule) {
    HostContact none = hostcall::AddContact();          // "(Unknown Contact)", no setting at all
    HostContact one = hostcall::AddContact();
    hostcall::WriteByte(one, "Only", "s", 1);
    HostContact two = hostcall::AddContact();
    hostcall::WriteByte(two, "First", "s", 1);
    hostcall::WriteByte(two, "Second", "s", 1);
    OpenOn();
    ExpandItem(tree_, Contacts());
    struct Case { HostContact contact; bool button; };
    const Case cases[] = {{none, false}, {one, true}, {two, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contact);
        EXPECT_EQ(ShowsButton(PersonItem(c.contact)), c.button);
    }
    EXPECT_TRUE(ShowsButton(Settings()));
    EXPECT_TRUE(ShowsButton(Contacts()));

    // The last module deleted with the Delete key: the button goes with it.
    HTREEITEM oneItem = PersonItem(one);
    ExpandItem(tree_, oneItem);
    HTREEITEM only = Module(oneItem, "Only");
    ASSERT_TRUE(only);
    TreeView_SelectItem(tree_, only);
    hostcall::WriteByte(0, "Korvane", "WarnOnDelete", 0);
    Key(VK_DELETE);
    EXPECT_TRUE(hostcall::SettingNames(one, "Only").empty());
    EXPECT_EQ(hostcall::SettingNames(two, "First"), std::vector<std::string>{"s"});
    EXPECT_TRUE(Children(tree_, oneItem).empty());
    EXPECT_FALSE(ShowsButton(oneItem));
    EXPECT_EQ(TreeView_GetSelection(tree_), oneItem) << "the selection goes to the contact";
    EXPECT_TRUE(ShowsButton(PersonItem(two)));
}

TEST_F(TreeLazyTest, AJumpFromFindReachesAModuleOfANeverExpandedContact) {
    HostContact ann = hostcall::AddContact();
    hostcall::WriteString(ann, "CList", "MyHandle", "Ann");
    hostcall::WriteByte(ann, "Mod", "first", 1);
    hostcall::WriteByte(ann, "Mod", "Needle", 2);
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    hostcall::WriteByte(bob, "Other", "x", 1);
    OpenOn();
    HTREEITEM annItem = PersonItem(ann);
    ASSERT_TRUE(Children(tree_, annItem).empty());
    TreeView_SelectItem(tree_, Settings());
    Key(VK_F3);
    HWND find = nullptr;
    ASSERT_TRUE(host::PumpUntil([&] { return (find = FindDialog("Korvane Find Dialog")) != nullptr; }, kWait));
    SetDlgItemTextA(find, IDC_FIND_TEXT, "Needle");
    SendDlgItemMessageA(find, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    WaitForFill();
    HWND results = GetDlgItem(find, IDC_FIND_RESULTS);
    ASSERT_EQ(SendMessageA(results, LB_GETCOUNT, 0, 0), 5);      // status, blank, the hit, blank, status
    DoubleClickListBoxLine(results, 2);

    ShownItem selected = ReadShownItem(tree_, TreeView_GetSelection(tree_));
    EXPECT_EQ(selected.label, "Mod");
    EXPECT_EQ(selected.data.contact, ann);
    EXPECT_EQ(TreeView_GetParent(tree_, selected.handle), annItem);
    EXPECT_TRUE(Expanded(tree_, annItem));
    EXPECT_EQ(Labels(Children(tree_, annItem)), (std::vector<std::string>{"CList", "Mod"}));
    EXPECT_TRUE(Children(tree_, PersonItem(bob)).empty());
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(ListView_GetSelectedCount(list_), 1u);
    DestroyWindow(find);
}

TEST_F(TreeLazyTest, ARefreshKeepsExpandedContactsExpandedWithTheirModulesReadAgain) {
    std::vector<HostContact> people;
    for (const char* name : {"Ann", "Bob", "Cid", "Dee"}) {
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", name);
        hostcall::WriteByte(contact, "M", "s", 1);
        people.push_back(contact);
    }
    OpenOn();
    ExpandItem(tree_, Contacts());
    ExpandItem(tree_, PersonItem(people[1]));
    ExpandItem(tree_, PersonItem(people[3]));
    TreeView_SelectItem(tree_, Module(PersonItem(people[3]), "M"));
    // Behind the tree's back: one expanded contact gains a module, the other loses one.
    hostcall::WriteByte(people[1], "New", "s", 1);
    hostcall::WriteByte(people[3], "Extra", "s", 1);
    hostcall::Delete(people[3], "M", "s");
    Key(VK_F5);
    WaitForFill();

    EXPECT_TRUE(Expanded(tree_, Contacts()));
    const bool expanded[] = {false, true, false, true};
    for (size_t i = 0; i < people.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Expanded(tree_, PersonItem(people[i])), expanded[i]);
        if (!expanded[i]) EXPECT_TRUE(Children(tree_, PersonItem(people[i])).empty());
    }
    EXPECT_EQ(Labels(Children(tree_, PersonItem(people[1]))), (std::vector<std::string>{"CList", "M", "New"}));
    EXPECT_EQ(Labels(Children(tree_, PersonItem(people[3]))), (std::vector<std::string>{"CList", "Extra"}));
    // The selected module is gone: its contact is selected instead, in view
    // (the focus is the input tests' to check: it takes the activation).
    EXPECT_EQ(TreeView_GetSelection(tree_), PersonItem(people[3]));
    RECT shown = {};
    *reinterpret_cast<HTREEITEM*>(&shown) = PersonItem(people[3]);
    EXPECT_TRUE(SendMessageA(tree_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&shown)));
}


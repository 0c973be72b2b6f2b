// Renaming a module by editing its label in the real DLL's tree, and the main
// window's "Delete Module" command over the whole database.
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"

namespace {

// Drives the main window through its tree, its settings list and its commands, then compares what
// the window shows with what the database holds. Each test writes its settings before OpenFilled,
// so the tree is built from them. Items are then looked up by label, the contact's modules through
// ContactItem, which opens the contact first. EditLabel and ShowModule pump the waiting messages
// before they return, so a test can read the tree, the list and the database straight after them.
const char kDeleteTitle[] = "Delete module from Database";

// A module counts as held while it has at least one setting; deleting its last setting makes this
// false.
bool Holds(HostContact contact, const char* module) { return !hostcall::SettingNames(contact, module).empty(); }

class ModuleTreeTest : public MainWindowTest {
protected:
    static HWND Tree(HWND window) { return GetDlgItem(window, IDC_TREE); }

    // The contact's item under "Contacts", expanded; the tree holds one contact in these tests.
    static ShownItem ContactItem(HWND tree) {
        std::vector<ShownItem> people = Children(tree, ChildNamed(tree, TVI_ROOT, "Contacts").handle);
        if (people.empty()) return ShownItem{};
        // A contact's modules are read into the tree when its item opens, so its children can be
        // listed only after this.
        ExpandItem(tree, people[0].handle);
        return people[0];
    }

    // Types a new label over the item and releases Enter, as a user ends the edit.
    static void EditLabel(HWND tree, HTREEITEM item, const std::string& text) {
        HWND edit = TreeView_EditLabel(tree, item);
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, text.c_str());
        // The key-up goes straight to the edit box, without a key-down. The pump after it handles
        // whatever messages the end of the edit leaves waiting.
        SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
        host::PumpPending();
    }

    static std::vector<std::string> RowNames(HWND window) {
        HWND list = GetDlgItem(window, IDC_SETTINGS);
        std::vector<std::string> names;
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            char text[256] = "";
            ListView_GetItemText(list, row, 0, text, sizeof text);
            names.push_back(text);
        }
        return names;
    }

    // Shows the item's module in the settings list, as a click on it does.
    static void ShowModule(HWND window, HTREEITEM item) {
        // The item is selected before the command is posted, so the refresh runs with this item as
        // the current one.
        TreeView_SelectItem(Tree(window), item);
        PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
    }
};

}  // namespace

TEST_F(ModuleTreeTest, RenamingAModuleItemMovesTheModuleAndTheItemFollows) {
    HostContact contact = hostcall::AddContact();
    // "Alpha" and "Zed" stand on either side of the renamed module, so its place in the sorted
    // order can be checked. The blob shows that a value's bytes move too, not just its name.
    hostcall::WriteByte(contact, "Alpha", "a", 1);
    hostcall::WriteByte(contact, "Old", "b", 1);
    hostcall::WriteBlob(contact, "Old", "blob", "\x01\x02");
    hostcall::WriteByte(contact, "Zed", "z", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem old = ChildNamed(tree, ContactItem(tree).handle, "Old");
    ASSERT_TRUE(old.handle);
    ShowModule(window, old.handle);
    ASSERT_EQ(RowNames(window), (std::vector<std::string>{"b", "blob"}));

    EditLabel(tree, old.handle, "Beta");
    EXPECT_FALSE(Holds(contact, "Old"));
    EXPECT_EQ(hostcall::SettingNames(contact, "Beta"), (std::vector<std::string>{"b", "blob"}));
    EXPECT_EQ(hostcall::Get(contact, "Beta", "blob").bytes, "\x01\x02");
    // The same item, now sorted in under its new name, and the list shows the renamed module.
    std::vector<ShownItem> modules = Children(tree, ContactItem(tree).handle);
    ASSERT_EQ(Labels(modules), (std::vector<std::string>{"Alpha", "Beta", "Zed"}));
    // An equal handle means the existing item was relabelled and kept, not replaced by a new one;
    // the second rename below relies on it.
    EXPECT_EQ(modules[1].handle, old.handle);
    EXPECT_EQ(modules[1].data.contact, contact);
    EXPECT_EQ(modules[1].data.kind, kItemUnknownModule);
    EXPECT_EQ(RowNames(window), (std::vector<std::string>{"b", "blob"}));

    // A known name gives the item the known module's images.
    EditLabel(tree, old.handle, "Korvane");
    // The item is read again because "old" is a copy taken before either rename.
    ShownItem known = ReadShownItem(tree, old.handle);
    EXPECT_EQ(known.label, "Korvane");
    EXPECT_EQ(known.data.kind, kItemKnownModule);
    EXPECT_EQ(known.image, 1);
    EXPECT_EQ(known.selectedImage, 2);
}

TEST_F(ModuleTreeTest, RenamingOntoAnotherModuleOfTheContactLeavesOneItemForTheMerge) {
    HostContact contact = hostcall::AddContact();
    // Both modules hold "x" with different values and only "B" holds "y". After the merge x is 1,
    // so the renamed module's value replaces the 2, and y is still 3, so settings found only in
    // the target survive.
    hostcall::WriteByte(contact, "A", "x", 1);
    hostcall::WriteByte(contact, "B", "x", 2);
    hostcall::WriteByte(contact, "B", "y", 3);
    hostcall::WriteByte(0, "A", "x", 4);               // the NULL contact's "A" is another module item
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    HTREEITEM a = ChildNamed(tree, ContactItem(tree).handle, "A").handle;
    ASSERT_TRUE(a);
    // The list shows the rename's target, whose own item disappears in the merge; the rows checked
    // below must still be those of "B".
    ShowModule(window, ChildNamed(tree, ContactItem(tree).handle, "B").handle);

    // The answerer has to exist before the edit, since a modal box would hold up EditLabel until
    // someone answers it.
    ModalAnswerer merge(IDYES);
    EditLabel(tree, a, "B");
    EXPECT_EQ(hostcall::Get(contact, "B", "x").number, 1u);
    EXPECT_EQ(hostcall::Get(contact, "B", "y").number, 3u);
    EXPECT_FALSE(Holds(contact, "A"));
    std::vector<ShownItem> modules = Children(tree, ContactItem(tree).handle);
    ASSERT_EQ(Labels(modules), std::vector<std::string>{"B"});
    // The item left over is the renamed one; the one that was "B" before is gone.
    EXPECT_EQ(modules[0].handle, a);
    EXPECT_EQ(RowNames(window), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(ChildNamed(tree, ChildNamed(tree, TVI_ROOT, "Settings").handle, "A").handle);
    EXPECT_EQ(hostcall::Get(0, "A", "x").number, 4u);
}

TEST_F(ModuleTreeTest, RenamingModulesNamedLikeTheTopItemsLeavesTheTopItemsAlone) {
    // These modules carry the same labels as the two top items, so a lookup by label alone could
    // hit the wrong level of the tree.
    hostcall::WriteByte(0, "Contacts", "a", 1);
    hostcall::WriteByte(0, "Settings", "a", 1);
    hostcall::WriteByte(hostcall::AddContact(), "M", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    for (const char* name : {"Contacts", "Settings"}) {
        SCOPED_TRACE(name);
        // Looked up directly under the root, so the module also called "Settings" cannot be taken
        // for the top item.
        ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
        HTREEITEM module = ChildNamed(tree, settings.handle, name).handle;
        ASSERT_TRUE(module);
        EditLabel(tree, module, std::string("Moved ") + name);
        EXPECT_EQ(Labels(Children(tree, TVI_ROOT)), (std::vector<std::string>{"Settings", "Contacts"}));
        EXPECT_EQ(Labels(Children(tree, ContactItem(tree).handle)), std::vector<std::string>{"M"});
        EXPECT_TRUE(Holds(0, (std::string("Moved ") + name).c_str()));
    }
    // "Korvane" is listed although this test writes no such module: the plug-in has settings of
    // its own under the NULL contact.
    EXPECT_EQ(Labels(Children(tree, ChildNamed(tree, TVI_ROOT, "Settings").handle)),
              (std::vector<std::string>{"Korvane", "Moved Contacts", "Moved Settings"}));
}

TEST_F(ModuleTreeTest, ARenameThatCannotBeDoneIsReportedAndTheLabelStays) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "a", 1);
    hostcall::WriteByte(contact, "Gone", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ContactItem(tree);                                  // the contact's modules read into the tree
    // This was the module's only setting, so the database no longer has the module while the tree
    // still shows its item.
    hostcall::Delete(contact, "Gone", "a");             // emptied behind the tree's back
    struct Case { const char* module; std::string label; const char* report; };
    const Case cases[] = {
        {"M", std::string(256, 'n'), "The module name is too long!"},
        {"Gone", "New", "Error Loading Setting List"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        HTREEITEM item = ChildNamed(tree, ContactItem(tree).handle, c.module).handle;
        ASSERT_TRUE(item);
        // A new answerer for each case, so texts() must hold exactly the one report of this
        // rename.
        ModalAnswerer answerer;
        EditLabel(tree, item, c.label);
        EXPECT_EQ(answerer.texts(), std::vector<std::string>{c.report});
        EXPECT_EQ(ReadShownItem(tree, item).label, c.module);
    }
    // Neither failure leaves a trace: "M" keeps its setting and no module "New" appears.
    EXPECT_EQ(hostcall::SettingNames(contact, "M"), std::vector<std::string>{"a"});
    EXPECT_FALSE(Holds(contact, "New"));
}

TEST_F(ModuleTreeTest, DeleteModuleCommandDeletesFromTheWholeDatabaseAndReloadsTheTree) {
    HostContact contact = hostcall::AddContact();
    // Both modules exist under the NULL contact and under a real one, so the test sees that the
    // deletion reaches every holder and spares the other module.
    for (HostContact holder : {HostContact(0), contact}) {
        hostcall::WriteByte(holder, "Doomed", "a", 1);
        hostcall::WriteByte(holder, "Kept", "a", 1);
    }
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    // The answerer is there to catch a confirmation box: it would be answered No, and the check
    // below expects that none was shown.
    ModalAnswerer answerer(IDNO);
    PostCommandAndPump(window, ID_MAIN_DELETE_MODULE);
    HWND dialog = nullptr;
    // The predicate stores the handle it finds, so "dialog" is set once the wait succeeds.
    ASSERT_TRUE(host::PumpUntil([&] { return (dialog = FindDialog(kDeleteTitle)) != nullptr; }, kWait));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window);
    HWND list = GetDlgItem(dialog, IDC_DELMOD_LIST);
    // A start index of -1 searches from the first entry, and the exact search does not accept a
    // longer name that begins with "Doomed".
    LRESULT row = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Doomed"));
    ASSERT_NE(row, CB_ERR);
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
    // BM_CLICK was sent, not posted, so the dialog has to be gone by the time the call returns.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(answerer.boxes().empty());
    EXPECT_FALSE(Holds(0, "Doomed"));
    EXPECT_FALSE(Holds(contact, "Doomed"));
    // Settings with "Kept" and "Korvane", Contacts with the contact (its modules read when it opens).
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0 && ItemCount(tree) == 5; }, kWait));
    EXPECT_EQ(Labels(Children(tree, ChildNamed(tree, TVI_ROOT, "Settings").handle)),
              (std::vector<std::string>{"Kept", "Korvane"}));
    EXPECT_EQ(Labels(Children(tree, ContactItem(tree).handle)), std::vector<std::string>{"Kept"});
}

TEST_F(ModuleTreeTest, TheDeleteModuleDialogClosesWithTheMainWindow) {
    hostcall::WriteByte(0, "M", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_DELETE_MODULE);
    HWND dialog = nullptr;
    ASSERT_TRUE(host::PumpUntil([&] { return (dialog = FindDialog(kDeleteTitle)) != nullptr; }, kWait));
    Close(window);
    // Closing the main window takes the open dialog with it, and the module is still there because
    // nothing was confirmed.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(Holds(0, "M"));
}

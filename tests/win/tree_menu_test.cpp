// The tree's context menus in the real DLL's main window, chosen as a user
// does: the pointer goes over the item, the right button goes down and up,
// and the menu's keys pick the command. The pointer is shared by every
// program on the desktop, so these tests run one at a time.
#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_fixture.h"

namespace {

// MenuOf's result is compared with these lists as whole vectors, so the order, the "&" marks and
// the "-" entries count as much as the words. Changing a menu means changing its list here too.
const std::vector<std::string> kModuleMenu = {"&Rename", "Copy To Contact", "-",     "&Watch",
                                              "Export Module", "&Delete", "Add To Known Modules"};
const std::vector<std::string> kContactMenu = {"&Clone", "&Delete", "-", "Export Contact",
                                               "Import Settings", "-", "&Add Module"};
const std::vector<std::string> kSettingsMenu = {"&Add Module", "Export Settings", "Import Settings"};

class TreeMenuTest : public TreeWindowTest {
protected:
    // The chooser made before answers the menu the click opens.
    void RightClickAt(POINT point, const MenuChooser&) { ::RightClickAt(tree_, point); }
    // The chooser goes unused in the body; asking for it makes the caller build one before the
    // click, which is when the menu needs its answer. A failed ASSERT_TRUE leaves only this
    // helper, and the calling test runs on.
    void RightClick(HTREEITEM item, const MenuChooser&) { ASSERT_TRUE(RightClickTreeItem(tree_, item)); }
    // Opens the item's menu only to read it: 0 stands where a command would be named. A click that
    // opens nothing gives the single entry "(no menu)", so that a missing menu can't be mistaken
    // for one without entries.
    std::vector<std::string> MenuOf(HTREEITEM item) {
        MenuChooser chooser(0);
        RightClick(item, chooser);
        return chooser.shown() ? chooser.texts() : std::vector<std::string>{"(no menu)"};
    }
    // Waits until no plugin thread runs, then pumps once more so that messages still queued at
    // that moment are handled before the test looks at the tree.
    void WaitForFill() {
        ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }
};

}  // namespace

TEST_F(TreeMenuTest, EachKindOfItemGetsItsMenuAndTheRightClickSelectsIt) {
    hostcall::WriteByte(0, "A", "a", 1);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "m", 1);
    OpenOn();
    EXPECT_EQ(MenuOf(Module(Settings(), "A")), kModuleMenu);
    // Checked right after the first menu, because each later right click moves the selection on.
    EXPECT_EQ(TreeView_GetSelection(tree_), Module(Settings(), "A"));
    EXPECT_EQ(Rows(), 0) << "the right click does not load the list";
    EXPECT_EQ(MenuOf(ContactModule("M")), kModuleMenu);
    EXPECT_EQ(MenuOf(ContactItem()), kContactMenu);
    EXPECT_EQ(MenuOf(Settings()), kSettingsMenu);
}

TEST_F(TreeMenuTest, NoMenuOnEmptySpaceTheContactsGroupOrAnItemWithoutRecord) {
    hostcall::WriteByte(0, "A", "a", 1);
    OpenOn();
    TVINSERTSTRUCTA insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    // The control reads only the fields named in the mask. TVIF_PARAM is there so that the zero
    // lParam is really stored as the item's missing record.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>("Bare");
    insert.item.lParam = 0;
    HTREEITEM bare = TreeView_InsertItem(tree_, &insert);
    ASSERT_NE(bare, nullptr);

    EXPECT_EQ(MenuOf(Contacts()), std::vector<std::string>{"(no menu)"});
    EXPECT_EQ(MenuOf(bare), std::vector<std::string>{"(no menu)"});
    RECT client = {};
    GetClientRect(tree_, &client);
    MenuChooser chooser(0);
    // The point lies halfway across and 4 pixels above the bottom edge: in a client area 200 wide
    // and 300 high it is (100, 296). It relies on the few items of this test ending well above
    // that.
    RightClickAt(POINT{client.right / 2, client.bottom - 4}, chooser);
    EXPECT_FALSE(chooser.shown());
}

TEST_F(TreeMenuTest, TheSettingsItemsCommandsActOnTheNullContact) {
    hostcall::WriteByte(0, "A", "a", 1);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "m", 1);
    OpenOn();

    MenuChooser add(ID_CONTACT_ADD_MODULE);
    RightClick(Settings(), add);
    HWND dialog = WaitForDialog("Add module to contact \"Settings\"");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), window_);
    SetDlgItemTextA(dialog, IDC_ADDMOD_NAME, "Added");
    PostCommandAndPump(dialog, IDOK);
    // A module exists only through its settings, so a name list that isn't empty shows that the
    // module was made. The next line shows that the real contact did not get it.
    EXPECT_FALSE(hostcall::SettingNames(0, "Added").empty());
    EXPECT_TRUE(hostcall::SettingNames(contact, "Added").empty());
    // The second menu is opened only after the threads have ended, and Settings() is looked up
    // again then, so no item handle is kept across a fill.
    WaitForFill();

    MenuChooser paste(ID_CONTACT_IMPORT_FROM_TEXT);
    RightClick(Settings(), paste);
    HWND import = WaitForDialog("Import Module/Settings");
    ASSERT_NE(import, nullptr);
    // The bracketed line names the module, and "x=b5" gives setting x the byte value 5, which is
    // read back below as the number 5.
    SetDlgItemTextA(import, IDC_IMPORT_TEXT, "[Pasted]\r\nx=b5\r\n");
    PostCommandAndPump(import, IDOK);
    EXPECT_EQ(hostcall::Get(0, "Pasted", "x").number, 5u);
    // The lookup answers 1 for a setting that isn't there, so the import reached contact 0 and not
    // the real contact.
    EXPECT_EQ(hostcall::Get(contact, "Pasted", "x").result, 1);
    WaitForFill();
}

TEST_F(TreeMenuTest, TheContactsAddModuleCaptionNamesItsLabel) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "m", 1);
    OpenOn();
    // Read from the tree before the menu opens, so the test needs no fixed idea of how a contact
    // without a name is labelled.
    std::string label = ReadShownItem(tree_, ContactItem()).label;
    MenuChooser add(ID_CONTACT_ADD_MODULE);
    RightClick(ContactItem(), add);
    HWND dialog = WaitForDialog(("Add module to contact \"" + label + "\"").c_str());
    ASSERT_NE(dialog, nullptr);
    SetDlgItemTextA(dialog, IDC_ADDMOD_NAME, "Added");
    PostCommandAndPump(dialog, IDOK);
    EXPECT_FALSE(hostcall::SettingNames(contact, "Added").empty());
    EXPECT_TRUE(hostcall::SettingNames(0, "Added").empty());
    WaitForFill();
}

TEST_F(TreeMenuTest, TheWatchMarkShowsOnlyAWholeModuleWatchOfTheSameContact) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "m", 1);
    // The same module name under contact 0: a mark matched by the module's name alone would show
    // on both items and fail the checks below.
    hostcall::WriteByte(0, "M", "n", 1);
    OpenOn();
    // Opens the item's menu without choosing a command and reads the mark of its watch entry. Find
    // can give null, hence the test of the pointer first.
    auto checked = [&](HTREEITEM item) {
        MenuChooser chooser(0);
        RightClick(item, chooser);
        const ShownMenuItem* watch = chooser.Find(ID_MODULE_WATCH);
        return watch && watch->checked;
    };
    // A watch on one setting of the contact's module, from the list's row menu.
    TreeView_SelectItem(tree_, ContactModule("M"));
    // Selecting the item is not relied on to fill the list; the refresh command loads it, so that
    // there is one row to click.
    PostCommandAndPump(window_, ID_MAIN_REFRESH_SETTINGS);
    ASSERT_EQ(Rows(), 1);
    RECT row = {};
    ListView_GetItemRect(list_, 0, &row, LVIR_LABEL);
    // Clicks 4 pixels inside the label at the row's middle height: a row from 20 to 36 is hit at
    // 28. The rectangle is measured once and used again after the later reload, which holds
    // because the module still has a single row.
    auto rowWatched = [&] {
        MenuChooser chooser(0);
        // Press and release are both posted before anything is pumped. A list view can handle a
        // press in a loop of its own that waits for the release, so the release has to be in the
        // queue by then.
        PostMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        PostMessageA(list_, WM_RBUTTONUP, 0, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        host::PumpPending();
        const ShownMenuItem* watch = chooser.Find(ID_SETTING_WATCH);
        return watch && watch->checked;
    };
    {
        // The block ends this chooser's life before rowWatched makes its own, so two never wait
        // for the same menu.
        MenuChooser chooser(ID_SETTING_WATCH);
        PostMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        PostMessageA(list_, WM_RBUTTONUP, 0, MAKELPARAM(row.left + 4, (row.top + row.bottom) / 2));
        host::PumpPending();
        ASSERT_TRUE(chooser.shown());
    }
    ASSERT_TRUE(rowWatched());
    // A watch on the whole module of another contact.
    {
        MenuChooser chooser(ID_MODULE_WATCH);
        RightClick(Module(Settings(), "M"), chooser);
    }
    EXPECT_TRUE(checked(Module(Settings(), "M")));
    EXPECT_FALSE(checked(ContactModule("M"))) << "neither watch is on the whole module of this contact";

    {
        MenuChooser add(ID_MODULE_WATCH);
        RightClick(ContactModule("M"), add);
    }
    EXPECT_TRUE(checked(ContactModule("M"))) << "choosing it added a watch on the whole module";

    {
        // The same command as before, now on a marked module: choosing it a second time takes the
        // watch away.
        MenuChooser remove(ID_MODULE_WATCH);
        RightClick(ContactModule("M"), remove);
    }
    EXPECT_FALSE(checked(ContactModule("M")));
    EXPECT_TRUE(checked(Module(Settings(), "M"))) << "the other contact's watch stays";
    TreeView_SelectItem(tree_, ContactModule("M"));
    PostCommandAndPump(window_, ID_MAIN_REFRESH_SETTINGS);
    EXPECT_TRUE(rowWatched()) << "the single-setting watch stays";
    // Two watches are left at this point, the one on the single setting and the one on contact 0's
    // "M"; this removes both.
    PostCommandAndPump(window_, ID_MAIN_WATCHES_DELETE_ALL);
}

TEST_F(TreeMenuTest, AddToKnownModulesWritesTheEscapedNameAfterTheList) {
    hostcall::WriteString(0, "Korvane", "CoreModules", "A, B");
    hostcall::WriteByte(0, "my mod", "a", 1);
    OpenOn();
    MenuChooser chooser(ID_MODULE_ADD_TO_KNOWN);
    RightClick(Module(Settings(), "my mod"), chooser);
    // The new name is joined with ", " and its space gets a backslash, so "my mod" after "A, B"
    // gives three names and not four words.
    EXPECT_EQ(hostcall::Get(0, "Korvane", "CoreModules").bytes, "A, B, my\\ mod");
}

TEST_F(TreeMenuTest, CloneCopiesEverySettingBlobsIncludedAndTheTreeShowsTheClone) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "Nick", "Nick", "Cleo");
    hostcall::WriteByte(contact, "M", "b", 7);
    hostcall::WriteWord(contact, "M", "w", 700);
    hostcall::WriteDword(contact, "M", "d", 70000);
    hostcall::WriteString(contact, "M", "s", "text");
    hostcall::WriteBlob(contact, "M", "blob", std::string("\x01\x02", 2));
    hostcall::WriteBlob(contact, "OnlyBlob", "blob", std::string("\x03", 1));
    // An empty blob has no bytes to compare, so its copy is proved by its type further down, not
    // by its contents.
    hostcall::WriteBlob(contact, "OnlyBlob", "empty", "");
    hostcall::WriteByte(0, "Global", "g", 1);
    OpenOn();
    MenuChooser chooser(ID_CONTACT_CLONE);
    RightClick(ContactItem(), chooser);
    std::vector<HostContact> contacts = hostcall::Contacts();
    ASSERT_EQ(contacts.size(), 2u);
    // Relies on the host listing contacts in the order they were added: the source is at 0 and the
    // clone at 1.
    HostContact clone = contacts[1];
    // Checked before any waiting, so the settings must be copied by the time the right click
    // returns; only the count of people in the tree waits for the fill.
    EXPECT_EQ(hostcall::Contents(clone, "M"), hostcall::Contents(contact, "M"));
    EXPECT_EQ(hostcall::Contents(clone, "OnlyBlob"), hostcall::Contents(contact, "OnlyBlob"));
    EXPECT_EQ(hostcall::Get(clone, "M", "blob").bytes, std::string("\x01\x02", 2));
    EXPECT_EQ(hostcall::Get(clone, "OnlyBlob", "empty").type, kTypeBlob);
    EXPECT_EQ(hostcall::Get(clone, "Nick", "Nick").bytes, "Cleo");
    EXPECT_TRUE(hostcall::SettingNames(clone, "Global").empty());
    // The five are b, w, d, s and blob.
    EXPECT_EQ(hostcall::SettingNames(contact, "M").size(), 5u) << "the source keeps everything";
    WaitForFill();
    EXPECT_EQ(People().size(), 2u);
}

TEST_F(TreeMenuTest, ACloneTheHostCannotMakeOrFillEndsAsTheHostSaid) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "a", 1);
    OpenOn();
    // Gives the number of boxes the answerer has met in its whole life, not just for this clone.
    // The 0 after the second attempt therefore covers both, and the later case starts with a new
    // answerer to count from zero.
    auto clone = [&](ModalAnswerer& answerer) {
        MenuChooser chooser(ID_CONTACT_CLONE);
        RightClick(ContactItem(), chooser);
        host::PumpPending();
        return answerer.boxes().size();
    };
    {
        ModalAnswerer answerer;
        host::FailDatabaseService("DB/Contact/Add");
        EXPECT_EQ(clone(answerer), 0u) << "no contact made: nothing shown";
        host::ClearHostFaults();
        // Differs from the fault above: there the service is present and fails, here it can't be
        // found at all. It must be enabled again before the next case, which needs a contact to be
        // made.
        host::SetServiceEnabled("DB/Contact/Add", false);
        EXPECT_EQ(clone(answerer), 0u) << "no such service: nothing shown";
        host::SetServiceEnabled("DB/Contact/Add", true);
    }
    EXPECT_EQ(hostcall::Contacts().size(), 1u);

    ModalAnswerer answerer;
    // Adding works again, so the clone gets as far as a new contact and fails only when the
    // source's modules are listed.
    host::FailDatabaseService("DB/Modules/Enum");
    ASSERT_EQ(clone(answerer), 1u);
    host::ClearHostFaults();
    EXPECT_EQ(answerer.boxes()[0].text, "Error Loading Module List");
    EXPECT_EQ(answerer.boxes()[0].caption, "Korvane");
    std::vector<HostContact> contacts = hostcall::Contacts();
    ASSERT_EQ(contacts.size(), 2u) << "the new contact stays, empty";
    EXPECT_TRUE(hostcall::SettingNames(contacts[1], "M").empty());
    EXPECT_EQ(People().size(), 1u) << "the tree is not reloaded";
}

TEST_F(TreeMenuTest, DeletingAModuleOrAContactFromTheMenu) {
    // Turns off the question for contacts only: deleting the module below still shows one box.
    hostcall::WriteByte(0, "CList", "ConfirmDelete", 0);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "a", 1);
    // A second module, so that the contact still holds something once "M" is gone.
    hostcall::WriteByte(contact, "Other", "o", 1);
    OpenOn();
    TreeView_SelectItem(tree_, ContactModule("M"));
    PostCommandAndPump(window_, ID_MAIN_REFRESH_SETTINGS);
    ASSERT_EQ(Rows(), 1);
    {
        ModalAnswerer yes(IDYES);
        MenuChooser chooser(ID_MODULE_DELETE);
        RightClick(ContactModule("M"), chooser);
        ASSERT_EQ(yes.boxes().size(), 1u);
    }
    EXPECT_TRUE(hostcall::SettingNames(contact, "M").empty());
    EXPECT_EQ(ContactModule("M"), nullptr);
    EXPECT_EQ(Rows(), 0);

    // Answers no on purpose: if a box did come up, the contact would stay and the checks below
    // would fail as well.
    ModalAnswerer none(IDNO);
    MenuChooser chooser(ID_CONTACT_DELETE);
    RightClick(ContactItem(), chooser);
    EXPECT_TRUE(none.boxes().empty()) << "\"ConfirmDelete\" 0 asks nothing";
    EXPECT_TRUE(hostcall::Contacts().empty());
    EXPECT_TRUE(People().empty());
}

TEST_F(TreeMenuTest, RenameStartsTheLabelEditAndCopyOpensTheCopyDialog) {
    hostcall::WriteByte(0, "A", "a", 1);
    OpenOn();
    MenuChooser rename(ID_MODULE_RENAME);
    RightClick(Module(Settings(), "A"), rename);
    HWND edit = TreeView_GetEditControl(tree_);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "B");
    // The edit is ended by the release of Return, sent straight to the edit box, and the rename is
    // then seen in the database: setting "a" is under "B" and "A" is empty.
    SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
    host::PumpPending();
    EXPECT_EQ(hostcall::SettingNames(0, "B"), std::vector<std::string>{"a"});
    EXPECT_TRUE(hostcall::SettingNames(0, "A").empty());

    MenuChooser copy(ID_MODULE_COPY_TO_CONTACT);
    RightClick(Module(Settings(), "B"), copy);
    HWND dialog = WaitForDialog("Copy Module To Contact");
    ASSERT_NE(dialog, nullptr);
    // Windows destroys an owned window together with its owner, so the dialog must have none to
    // live on after the main window closes.
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    Close(window_);
    EXPECT_TRUE(IsWindow(dialog)) << "the copy dialog outlives the main window";
    host::UnloadPlugins(host::kPluginThreadWaitMs);
    EXPECT_FALSE(IsWindow(dialog)) << "but not the DLL whose code runs it";
}

// A label editor ends when its box loses the focus, which another program
// taking the foreground can cause: this runs with the input tests, alone.
TEST_F(TreeMenuTest, F2EditsAModuleLabelOnly) {
    hostcall::WriteByte(0, "A", "a", 1);
    OpenOn();
    // Selects the item, sends F2 down and up to the tree, and returns the label's edit box, or
    // null when no edit began.
    auto release = [&](HTREEITEM item) {
        TreeView_SelectItem(tree_, item);
        SendMessageA(tree_, WM_KEYDOWN, VK_F2, 0);
        SendMessageA(tree_, WM_KEYUP, VK_F2, 0);
        return TreeView_GetEditControl(tree_);
    };
    EXPECT_EQ(release(Settings()), nullptr);
    HWND edit = release(Module(Settings(), "A"));
    ASSERT_NE(edit, nullptr);
    // Escape drops the edit, so the module must still be called "A" with its one setting.
    SendMessageA(edit, WM_KEYUP, VK_ESCAPE, 0);
    host::PumpPending();
    EXPECT_EQ(hostcall::SettingNames(0, "A").size(), 1u);
}

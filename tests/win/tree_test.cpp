// The tree of the real DLL's main window, filled on its worker thread.
#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/main/main_window.h"

#include <algorithm>

namespace {

// Tests write their database contents before the window opens, so the first fill already shows
// them. A change made later reaches the tree only through a refresh command, as the refresh tests
// below rely on.
class TreeTest : public MainWindowTest {
protected:
    HWND Tree(HWND window) { return GetDlgItem(window, IDC_TREE); }

    // A contact with a protocol recorded and a setting in each module named.
    static HostContact Contact(const char* protocol, const char* nick, std::initializer_list<const char*> modules) {
        HostContact contact = hostcall::AddContact();
        // The nick goes into the protocol's own module, so a protocol and a nick add two modules
        // beside those listed: ("P", "bob", {"Mid", "Alpha"}) gives Alpha, Mid, P and Protocol.
        // Without a nick only "Protocol" is added, and without a protocol the nick is ignored.
        if (protocol) {
            hostcall::WriteString(contact, "Protocol", "p", protocol);
            if (nick) hostcall::WriteString(contact, protocol, "Nick", nick);
        }
        // One setting is enough to make a module appear under the contact; a module in which the
        // contact holds nothing has no item.
        for (const char* module : modules) hostcall::WriteByte(contact, module, "s", 1);
        return contact;
    }
};

}  // namespace

TEST_F(TreeTest, SettingsStandsAboveABoldContactsAndBothShowButtons) {
    hostcall::WriteByte(0, "CList", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    std::vector<ShownItem> roots = Children(Tree(window), TVI_ROOT);
    ASSERT_EQ(Labels(roots), (std::vector<std::string>{"Settings", "Contacts"}));
    EXPECT_FALSE(roots[0].bold);
    EXPECT_TRUE(roots[1].bold);
    EXPECT_TRUE(roots[0].button);
    EXPECT_TRUE(roots[1].button);     // even with no contact under it
    EXPECT_EQ(roots[0].image, 0);
    EXPECT_EQ(roots[1].image, 3);
    // The "Settings" item is an ordinary contact item whose handle is 0, so code that reads a
    // contact from an item handles it like the others. "Contacts" has a kind of its own because it
    // stands for no single contact.
    EXPECT_EQ(roots[0].data.kind, kItemContact);
    EXPECT_EQ(roots[0].data.contact, 0u);
    EXPECT_EQ(roots[1].data.kind, kItemContacts);
    EXPECT_FALSE(roots[1].expanded);
}

TEST_F(TreeTest, ModulesAppearOnlyWhereTheContactHoldsSettingsAndAreSorted) {
    hostcall::WriteByte(0, "Zed", "a", 1);
    hostcall::WriteByte(0, "Alpha", "a", 1);
    hostcall::WriteByte(0, "Gone", "a", 1);
    hostcall::Delete(0, "Gone", "a");            // the module name stays in the database
    host::LoadProtocol("P");
    HostContact bob = Contact("P", "bob", {"Mid", "Alpha"});
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    // "Korvane" holds the known-module list written at start.
    EXPECT_EQ(Labels(Children(tree, settings.handle)), (std::vector<std::string>{"Alpha", "Korvane", "Zed"}));
    ShownItem contacts = ChildNamed(tree, TVI_ROOT, "Contacts");
    std::vector<ShownItem> people = Children(tree, contacts.handle);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0].data.contact, bob);
    // A contact's modules are read when its item opens, so it has to be expanded before its
    // children can be listed. The modules under "Settings" are there without that step.
    ExpandItem(tree, people[0].handle);
    EXPECT_EQ(Labels(Children(tree, people[0].handle)), (std::vector<std::string>{"Alpha", "Mid", "P", "Protocol"}));
    for (const ShownItem& module : Children(tree, people[0].handle)) {
        SCOPED_TRACE(module.label);
        EXPECT_EQ(module.data.contact, bob);
        // The bit shared by the module kinds is tested rather than one exact kind, so the check
        // holds whether a module is known or unknown.
        EXPECT_NE(module.data.kind & 2, 0);
    }
}

TEST_F(TreeTest, ContactLabelsFollowTheirProtocol) {
    // Only "Proto1" is loaded. The contacts of "Proto2" and "Proto3" therefore get the unloaded
    // prefix and image 4 in place of 7.
    host::LoadProtocol("Proto1");
    // A translated prefix in the expected labels proves that the label is built from the
    // translation and not from the English text.
    host::AddTranslation("(UNLOADED)", "(NICHT GELADEN)");
    HostContact loaded = Contact("Proto1", nullptr, {});
    hostcall::WriteString(loaded, "CList", "MyHandle", "Bob");
    HostContact unloaded = Contact("Proto2", "bob", {});
    // With no protocol recorded, the label is the bare name, with neither the prefix nor a
    // protocol in brackets after it.
    HostContact unknown = hostcall::AddContact();
    hostcall::WriteString(unknown, "CList", "MyHandle", "Nobody");
    HostContact noNick = Contact("Proto3", nullptr, {"X"});
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem contacts = ChildNamed(tree, TVI_ROOT, "Contacts");
    struct Expected { HostContact contact; const char* label; int image; };
    const Expected expected[] = {
        {loaded, "Bob (Proto1)", 7},
        {unloaded, "(NICHT GELADEN) bob (Proto2)", 4},
        {unknown, "Nobody", 4},
        {noNick, "(NICHT GELADEN) (Unknown Contact) (Proto3)", 4},
    };
    std::vector<ShownItem> people = Children(tree, contacts.handle);
    // The lookups by label below would not notice a surplus item, so the number of contacts is
    // checked first.
    ASSERT_EQ(people.size(), 4u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.label);
        ShownItem item = ChildNamed(tree, contacts.handle, e.label);
        ASSERT_TRUE(item.handle);
        EXPECT_EQ(item.data.contact, e.contact);
        EXPECT_EQ(item.data.kind, kItemContact);
        EXPECT_EQ(item.image, e.image);
        EXPECT_EQ(item.selectedImage, e.image);
        EXPECT_TRUE(item.button);
    }
    // Contacts stand in the tree's alphabetical order of their labels.
    std::vector<std::string> labels = Labels(people);
    // The comparison ignores case and follows the locale, so a plain byte comparison could reject
    // a correctly ordered tree. Being strict, it also accepts equal labels side by side.
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end(),
                               [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }));
}

TEST_F(TreeTest, KnownAndUnknownModulesCarryTheirImages) {
    hostcall::WriteByte(0, "Korvane", "a", 1);      // the plug-in's own module is always known
    hostcall::WriteByte(0, "Mystery", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    ShownItem known = ChildNamed(tree, settings.handle, "Korvane");
    ShownItem unknown = ChildNamed(tree, settings.handle, "Mystery");
    EXPECT_EQ(known.data.kind, kItemKnownModule);
    EXPECT_EQ(known.image, 1);
    EXPECT_EQ(known.selectedImage, 2);
    EXPECT_EQ(unknown.data.kind, kItemUnknownModule);
    EXPECT_EQ(unknown.image, 5);
    EXPECT_EQ(unknown.selectedImage, 6);
}

TEST_F(TreeTest, UseKnownModListDecidesWhetherTheTableCounts) {
    hostcall::WriteByte(0, "Mystery", "a", 1);
    // The value -1 stands for a setting that is absent, which tests the default. Each value gets a
    // newly opened window, closed again before the next round.
    for (int setting : {-1, 0, 1}) {
        SCOPED_TRACE(setting);
        if (setting < 0) {
            hostcall::Delete(0, "Korvane", "UseKnownModList");
        } else {
            hostcall::WriteByte(0, "Korvane", "UseKnownModList", static_cast<uint8_t>(setting));
        }
        HWND window = OpenFilled();
        ASSERT_NE(window, nullptr);
        ShownItem settings = ChildNamed(Tree(window), TVI_ROOT, "Settings");
        ShownItem mystery = ChildNamed(Tree(window), settings.handle, "Mystery");
        // "Mystery" is in no known-module list, so it counts as known only when the list is
        // switched off: 0 gives the known kind with image 1, while 1 and an absent setting both
        // give the unknown kind with image 5.
        EXPECT_EQ(mystery.data.kind, setting == 0 ? kItemKnownModule : kItemUnknownModule);
        EXPECT_EQ(mystery.image, setting == 0 ? 1 : 5);
        Close(window);
    }
}

TEST_F(TreeTest, ExpandSettingsOnOpenExpandsOnlySettings) {
    // Both roots need a child here: a tree item without children cannot expand, and the check that
    // "Contacts" stays closed would then prove nothing.
    hostcall::WriteByte(0, "M", "a", 1);
    Contact(nullptr, nullptr, {"M"});
    for (int setting : {-1, 0, 1}) {
        SCOPED_TRACE(setting);
        if (setting < 0) {
            hostcall::Delete(0, "Korvane", "ExpandSettingsOnOpen");
        } else {
            hostcall::WriteByte(0, "Korvane", "ExpandSettingsOnOpen", static_cast<uint8_t>(setting));
        }
        HWND window = OpenFilled();
        ASSERT_NE(window, nullptr);
        std::vector<ShownItem> roots = Children(Tree(window), TVI_ROOT);
        // An absent setting behaves like 0, so "Settings" opens only in the round where 1 was
        // written.
        EXPECT_EQ(roots[0].expanded, setting == 1);
        EXPECT_FALSE(roots[1].expanded);
        Close(window);
    }
}

TEST_F(TreeTest, LabelEditsStartOnlyOnModules) {
    hostcall::WriteByte(0, "M", "a", 1);
    Contact(nullptr, nullptr, {"M"});
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    ShownItem contacts = ChildNamed(tree, TVI_ROOT, "Contacts");
    ShownItem contact = Children(tree, contacts.handle).at(0);
    for (const ShownItem& item : {settings, contacts, contact}) {
        SCOPED_TRACE(item.label);
        // The tree returns no edit box when its parent refuses the edit, so null here means that
        // the window turned it down.
        EXPECT_EQ(TreeView_EditLabel(tree, item.handle), nullptr);
    }
    ShownItem module = ChildNamed(tree, settings.handle, "M");
    HWND edit = TreeView_EditLabel(tree, module.handle);
    ASSERT_NE(edit, nullptr);
    // TRUE cancels the edit, so the module keeps its name.
    TreeView_EndEditLabelNow(tree, TRUE);
}

TEST_F(TreeTest, EndingAModuleEditWithNothingOrEscapeKeepsTheLabel) {
    hostcall::WriteByte(0, "M", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    HTREEITEM module = ChildNamed(tree, settings.handle, "M").handle;

    HWND edit = TreeView_EditLabel(tree, module);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "");
    // FALSE asks the tree to accept the text, so it is the window's own handling that must turn
    // down the empty name.
    TreeView_EndEditLabelNow(tree, FALSE);
    EXPECT_EQ(ReadShownItem(tree, module).label, "M");

    edit = TreeView_EditLabel(tree, module);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "Renamed");
    // The key's release alone is sent, since that is what ends the edit. Pending messages are then
    // pumped so that anything posted by the key has taken effect before the label is read.
    SendMessageA(edit, WM_KEYUP, VK_ESCAPE, 0);     // Escape released in the edit box
    host::PumpPending();
    EXPECT_EQ(ReadShownItem(tree, module).label, "M");
    // A result of 0 means the setting was read, so it still stands under the old module name and
    // nothing was moved to "Renamed".
    EXPECT_EQ(hostcall::Get(0, "M", "a").result, 0);

    edit = TreeView_EditLabel(tree, module);
    ASSERT_NE(edit, nullptr);
    // Accepting an unchanged name must not act as a rename onto itself, which could lose the
    // module's settings; the read below checks that "a" is still there.
    SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);     // same text, kept
    host::PumpPending();
    EXPECT_EQ(ReadShownItem(tree, module).label, "M");
    EXPECT_EQ(hostcall::Get(0, "M", "a").result, 0);
}

TEST_F(TreeTest, JumpFindsTheSettingsItemBeforeAModuleOfTheSameName) {
    hostcall::WriteByte(0, "Settings", "inside", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    SearchResult jump = {};
    jump.kind = 0;
    jump.contact = 0;
    lstrcpyA(jump.module, "Settings");
    // The message is sent, not posted, so the window is done with the local structure before the
    // call returns.
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    // The root "Settings" item and the module item below it have the same label and both belong to
    // contact 0. The jump must stop at the root, which comes first in the tree.
    EXPECT_EQ(TreeView_GetSelection(tree), TreeView_GetRoot(tree));
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    EXPECT_EQ(ListView_GetItemCount(list), 1);
}

TEST_F(TreeTest, JumpShowsTheModuleAndSelectsTheRowUnlessOnlyTheModuleWasFound) {
    host::LoadProtocol("P");
    HostContact contact = Contact("P", "ann", {});
    hostcall::WriteByte(contact, "M", "first", 1);
    hostcall::WriteByte(contact, "M", "Second", 2);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    SearchResult jump = {};
    jump.kind = 1;
    jump.contact = contact;
    lstrcpyA(jump.module, "M");
    lstrcpyA(jump.setting, "second");          // the list's search ignores case
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
    // Row 1 is "Second", which follows "first" in the list; ordering by bytes would have put the
    // capital S on top.
    EXPECT_EQ(ListView_GetItemState(list, 1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));

    // Index -1 clears the selection of every row, so a row found selected after the next jump
    // could only come from that jump.
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    // The structure still names "second" as its setting, so the kind alone decides that no row is
    // selected.
    jump.kind = 0;
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    EXPECT_EQ(ListView_GetSelectedCount(list), 0u);

    jump.contact = contact + 100;               // no such item: nothing happens
    lstrcpyA(jump.module, "Nowhere");
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    // The two rows of "M" remain: a jump that finds no item must leave the list as it was, not
    // empty it.
    EXPECT_EQ(ListView_GetItemCount(list), 2);
}

TEST_F(TreeTest, RefreshSettingsShowsTheSelectedModuleOrNothing) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "M", "b", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    HWND list = GetDlgItem(window, IDC_SETTINGS);
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    TreeView_SelectItem(tree, ChildNamed(tree, settings.handle, "M").handle);
    PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    // The "Settings" item names no module, so a refresh with it selected has to empty the list and
    // not leave the rows of "M" behind.
    TreeView_SelectItem(tree, settings.handle);
    PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
    EXPECT_EQ(ListView_GetItemCount(list), 0);
}

TEST_F(TreeTest, RefreshModulesRebuildsTheTreeWithWhatTheDatabaseHoldsNow) {
    hostcall::WriteByte(0, "Old", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    hostcall::Delete(0, "Old", "a");
    hostcall::WriteByte(0, "New", "a", 1);
    Contact(nullptr, nullptr, {"New"});
    // The old tree has four items: Settings, Contacts, "Korvane" and "Old". The new one has five,
    // so the wait below cannot be satisfied by the old tree before the worker has refilled it.
    PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
    HWND tree = Tree(window);
    // Settings with "Korvane" and "New", Contacts with one contact (its modules read when it opens).
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0 && ItemCount(tree) == 5; }, kWait));
    ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
    EXPECT_EQ(Labels(Children(tree, settings.handle)), (std::vector<std::string>{"Korvane", "New"}));
}

TEST_F(TreeTest, RefreshesInQuickSuccessionNeverMixTwoFills) {
    for (int i = 0; i < 60; ++i) Contact(nullptr, nullptr, {"A", "B", "C"});
    hostcall::WriteByte(0, "A", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    int filled = ItemCount(tree);
    EXPECT_EQ(filled, 2 + 2 + 60);          // "A" and "Korvane" under Settings; contacts not yet opened
    // The commands follow one another without waiting for the worker, so a refresh can arrive
    // while an earlier fill is still under way.
    for (int i = 0; i < 5; ++i) {
        PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
    }
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kWait));
    // The worker may have ended with messages still queued for the window, so these are handled
    // before the items are counted.
    host::PumpPending();
    // Items left over from an interrupted fill, or added twice, would raise the total above 64.
    EXPECT_EQ(ItemCount(tree), filled);
    EXPECT_EQ(Children(tree, TVI_ROOT).size(), 2u);
    EXPECT_EQ(Children(tree, ChildNamed(tree, TVI_ROOT, "Contacts").handle).size(), 60u);
}

TEST_F(TreeTest, ClosingTheWindowWhileTheTreeFillsTouchesNothingThatIsGone) {
    for (int i = 0; i < 300; ++i) Contact(nullptr, nullptr, {"A", "B"});
    for (int round = 0; round < 3; ++round) {
        // Open is used here and not OpenFilled, so that the window can be destroyed while the
        // worker is still busy with the 300 contacts.
        HWND window = Open();
        ASSERT_NE(window, nullptr);
        DestroyWindow(window);
        // Each round waits for its worker to end, so one round's thread cannot run on into the
        // next.
        ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    }
    // A complete fill afterwards shows that the interrupted ones left nothing behind that hinders
    // a new window.
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Children(Tree(window), ChildNamed(Tree(window), TVI_ROOT, "Contacts").handle).size(), 300u);
}

TEST_F(TreeTest, ModuleListThatCannotBeReadIsReportedAndTheTreeStaysAsItWas) {
    hostcall::WriteByte(0, "M", "a", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    int before = ItemCount(Tree(window));
    // The answerer has to exist before the command is given, because the error box is modal and
    // would otherwise wait for a user.
    ModalAnswerer answerer;
    // The service is switched off only after the first fill, so there is a complete tree for the
    // failed refresh to preserve.
    host::SetServiceEnabled("DB/Modules/Enum", false);
    PostCommandAndPump(window, ID_MAIN_REFRESH_MODULES);
    EXPECT_TRUE(PumpAnswering(answerer, [] { return host::RunningPluginThreads() == 0; }, kWait));
    // The wait above uses EXPECT and not ASSERT, so the service is switched on again even if that
    // wait fails.
    host::SetServiceEnabled("DB/Modules/Enum", true);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Module List"});
    EXPECT_EQ(ItemCount(Tree(window)), before);
}

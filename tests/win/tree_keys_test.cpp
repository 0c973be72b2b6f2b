// The tree's keys in the real DLL's main window: they act on the selected
// item when the key is released, and Up and Down make the settings list
// follow the selection.
#include "tests/support/tree_fixture.h"
#include "tests/support/modal.h"

namespace {

// The plug-in acts on the release, so most tests send only Release: it leaves the selection where
// Select put it and still runs the key's action. Press is needed just where the control itself has
// to move the selection. Messages go straight to the tree, so no test depends on keyboard focus.
class TreeKeysTest : public TreeWindowTest {
protected:
    void Press(WPARAM key) {
        SendMessageA(tree_, WM_KEYDOWN, key, 0);
        host::PumpPending();
    }
    void Release(WPARAM key) {
        SendMessageA(tree_, WM_KEYUP, key, 0);
        host::PumpPending();
    }
    // Selects an item as the tree's own selection, without the list following.
    void Select(HTREEITEM item) {
        TreeView_SelectItem(tree_, item);
        host::PumpPending();
    }
    std::string SelectedLabel() { return ReadShownItem(tree_, TreeView_GetSelection(tree_)).label; }
};

}  // namespace

TEST_F(TreeKeysTest, UpAndDownChangeTheListWhenTheKeyIsReleased) {
    // The row count tells which module is listed: 1 for "A", 2 for "B", 0 for none.
    hostcall::WriteByte(0, "A", "a", 1);
    hostcall::WriteByte(0, "B", "b1", 1);
    hostcall::WriteByte(0, "B", "b2", 2);
    OpenOn();
    Select(Module(Settings(), "A"));
    EXPECT_EQ(Rows(), 0);

    Press(VK_DOWN);
    EXPECT_EQ(SelectedLabel(), "B");
    EXPECT_EQ(Rows(), 0) << "the press alone changes nothing";
    Release(VK_DOWN);
    EXPECT_EQ(Rows(), 2);

    Press(VK_UP);
    Release(VK_UP);
    EXPECT_EQ(SelectedLabel(), "A");
    EXPECT_EQ(Rows(), 1);

    // "A" is the first module under Settings, so one more Up lands on the parent item.
    Press(VK_UP);
    Release(VK_UP);
    EXPECT_EQ(SelectedLabel(), "Settings");
    EXPECT_EQ(Rows(), 0) << "an item that is no module empties the list";
}

TEST_F(TreeKeysTest, F3OpensTheFindDialogAndF5RebuildsTheTreeKeepingTheSelection) {
    hostcall::WriteByte(0, "A", "a", 1);
    OpenOn();
    Select(Module(Settings(), "A"));
    // No press comes before this, so the selection stays on "A" and the release only fills the
    // list.
    Release(VK_DOWN);           // shows "A"'s settings
    ASSERT_EQ(Rows(), 1);

    Release(VK_F3);
    HWND find = nullptr;
    // The dialog may not exist yet when Release returns, so each poll looks it up again and leaves
    // the handle in find.
    ASSERT_TRUE(host::PumpUntil([&] { return (find = FindDialog("Korvane Find Dialog")) != nullptr; }, kWait));
    EXPECT_EQ(GetWindow(find, GW_OWNER), window_);
    EXPECT_EQ(Rows(), 1) << "F3 leaves the list alone";
    DestroyWindow(find);

    Release(VK_F5);     // the refill's worker has started when the key's handling returns
    // Two conditions, because the end of the worker alone does not show that the tree has its
    // Settings item back.
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0 && Settings(); }, kWait));
    host::PumpPending();
    EXPECT_NE(Module(Settings(), "A"), nullptr);
    // The item is looked up again rather than compared with a handle taken before the rebuild.
    EXPECT_EQ(TreeView_GetSelection(tree_), Module(Settings(), "A")) << "the rebuilt tree keeps its selection";
    EXPECT_EQ(Rows(), 1) << "and shows the selected module again";
}

TEST_F(TreeKeysTest, DeleteOnAModuleAsksThenDeletesTheModuleAndItsItem) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "Nick", "Nick", "Ann");
    hostcall::WriteByte(contact, "M", "a", 1);
    hostcall::WriteByte(contact, "M", "b", 2);
    hostcall::WriteByte(contact, "Keep", "k", 3);
    OpenOn();
    // A contact's modules are read at its first expansion, so Module could not find "M" without
    // this.
    TreeView_Expand(tree_, ContactItem(), TVE_EXPAND);
    Select(Module(ContactItem(), "M"));
    Release(VK_DOWN);
    ASSERT_EQ(Rows(), 2);

    {
        // The block ends this answerer before the one that says Yes is created, so the two never
        // overlap.
        ModalAnswerer no(IDNO);
        Release(VK_DELETE);
        ASSERT_EQ(no.boxes().size(), 1u);
        EXPECT_EQ(no.boxes()[0].text, "Are you sure you want to delete module \"M\"?");
    }
    EXPECT_EQ(hostcall::SettingNames(contact, "M").size(), 2u);
    EXPECT_NE(Module(ContactItem(), "M"), nullptr);

    ModalAnswerer yes(IDYES);
    Release(VK_DELETE);
    EXPECT_TRUE(hostcall::SettingNames(contact, "M").empty());
    EXPECT_EQ(Module(ContactItem(), "M"), nullptr);
    // A second module shows that the deletion stops at "M" and spares the rest of the contact.
    EXPECT_EQ(hostcall::SettingNames(contact, "Keep").size(), 1u);
    // The selection moved on to another item, which the list now follows.
    ShownItem selected = ReadShownItem(tree_, TreeView_GetSelection(tree_));
    // Which item gets the selection is left open; the test asks only that the list agree with it.
    // hasData is tested first, so the kind of an item without a record is never used.
    size_t shown = selected.hasData && (selected.data.kind & 2)
                       ? hostcall::SettingNames(selected.data.contact, selected.label.c_str()).size()
                       : 0;
    EXPECT_EQ(static_cast<size_t>(Rows()), shown);
}

TEST_F(TreeKeysTest, DeleteOnAContactFollowsTheHostsConfirmationSetting) {
    struct Case {
        const char* name;
        int confirm;            // -1: setting missing
        int answer;             // 0: no question expected
        bool deleted;
    };
    const Case cases[] = {
        {"ConfirmDelete 0 asks nothing", 0, 0, true},
        {"missing asks, Yes deletes", -1, IDYES, true},
        {"1 asks, No keeps", 1, IDNO, false},
        {"1 asks, Yes deletes", 1, IDYES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (window_) Close(window_);
        // Removing the setting first is what makes -1 mean missing. The first case writes 0;
        // without this line the second, which writes nothing, would still find that 0 and no
        // question would come.
        hostcall::Delete(0, "CList", "ConfirmDelete");
        if (c.confirm >= 0) hostcall::WriteByte(0, "CList", "ConfirmDelete", static_cast<uint8_t>(c.confirm));
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "Nick", "Nick", "Bob");
        hostcall::WriteByte(contact, "M", "a", 1);
        OpenOn();
        HTREEITEM item = ContactItem();
        ASSERT_NE(item, nullptr);
        // Read before the key, since a successful deletion takes the item away and the question's
        // text is compared with this label later.
        std::string label = ReadShownItem(tree_, item).label;
        Select(item);
        size_t contactsBefore = hostcall::Contacts().size();

        // A case that expects no question still gets an answerer, with No: an unexpected box is
        // then closed and recorded, and fails the check below instead of blocking the test.
        ModalAnswerer answerer(c.answer ? c.answer : IDNO);
        Release(VK_DELETE);
        if (c.answer) {
            ASSERT_EQ(answerer.boxes().size(), 1u);
            EXPECT_EQ(answerer.boxes()[0].caption, "Confirm Contact Delete");
            EXPECT_EQ(answerer.boxes()[0].text, "Are you sure you want to delete contact \"" + label + "\"?");
        } else {
            EXPECT_TRUE(answerer.boxes().empty());
        }
        EXPECT_EQ(hostcall::Contacts().size(), c.deleted ? contactsBefore - 1 : contactsBefore);
        EXPECT_EQ(ContactItem() == nullptr, c.deleted);
        if (!c.deleted) hostcall::Delete(0, "CList", "ConfirmDelete");
        // Leave no contact behind for the next case.
        for (HostContact left : hostcall::Contacts()) host::CallService("DB/Contact/Delete", left, 0);
    }
}

TEST_F(TreeKeysTest, DeleteOnTheSettingsItemOrTheContactsGroupDeletesNothing) {
    hostcall::WriteByte(0, "A", "a", 1);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "a", 1);
    OpenOn();
    // Yes is the telling answer here: if a question did appear, the deletion would go ahead and
    // show in the counts below. One answerer spans both items, so its empty list covers both.
    ModalAnswerer answerer(IDYES);
    for (HTREEITEM item : {Settings(), Contacts()}) {
        Select(item);
        Release(VK_DELETE);
    }
    EXPECT_TRUE(answerer.boxes().empty());
    EXPECT_EQ(hostcall::Contacts().size(), 1u);
    EXPECT_EQ(hostcall::SettingNames(0, "A").size(), 1u);
    EXPECT_NE(Settings(), nullptr);
    EXPECT_NE(Contacts(), nullptr);
}

TEST_F(TreeKeysTest, AContactTheHostDoesNotDeleteKeepsItsItem) {
    // With 0 no question is asked, so the key reaches the delete service without an answerer.
    hostcall::WriteByte(0, "CList", "ConfirmDelete", 0);
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "M", "a", 1);
    OpenOn();
    HTREEITEM item = ContactItem();
    Select(item);
    // Set only after the window is filled and cleared right after the key, so the fault touches
    // nothing but this deletion.
    host::FailDatabaseService("DB/Contact/Delete");
    Release(VK_DELETE);
    host::ClearHostFaults();
    EXPECT_EQ(hostcall::Contacts().size(), 1u);
    // Comparing handles shows that the original item stayed, not merely that the contact has an
    // item.
    EXPECT_EQ(ContactItem(), item);
    EXPECT_TRUE(ReadShownItem(tree_, item).hasData) << "the item keeps its record";
}

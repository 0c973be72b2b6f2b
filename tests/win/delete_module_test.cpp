// Deleting a module: from one contact after the question, and from the whole
// database through the delete-module dialog and its worker.
#include "tests/support/module_ops_fixture.h"

// Each case sets WarnOnDelete, fills two contacts, deletes from one, and compares the question,
// the return value and what is left. The second contact and the module "Other" must never change.
TEST_F(ModuleOpsTest, DeleteAsksUnlessWarnOnDeleteIsZeroAndNoKeepsTheModule) {
    // Both texts are translated, so the checks below also show that the module name is put into
    // the translated sentence and not into the English one.
    host::AddTranslation("Are you sure you want to delete module \"%s\"?", "Modul \"%s\" wirklich löschen?");
    host::AddTranslation("Confirm Module Deletion", "Löschen bestätigen");
    HostContact contact = Named("c");
    HostContact other = Named("other");
    struct Case { int warn; int answer; bool asked; bool deleted; };
    // An absent setting and 1 both ask, and the answer decides. With 0 nothing is asked, so the
    // IDNO prepared for that case is never used and the module goes.
    const Case cases[] = {
        {-1, IDYES, true, true}, {-1, IDNO, true, false}, {1, IDYES, true, true},
        {1, IDNO, true, false},  {0, IDNO, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("WarnOnDelete " + std::to_string(c.warn) + (c.answer == IDYES ? " Yes" : " No"));
        // A negative value stands for a missing setting. It cannot be written as it is: cast to a
        // byte, -1 would be stored as 255.
        if (c.warn < 0) {
            hostcall::Delete(0, "Korvane", "WarnOnDelete");
        } else {
            hostcall::WriteByte(0, "Korvane", "WarnOnDelete", static_cast<uint8_t>(c.warn));
        }
        // Written again in each round because the round before may have deleted it.
        WriteEveryType(contact);
        WriteEveryType(other);
        hostcall::WriteByte(contact, "Other", "o", 1);
        // It has to exist before the call, which does not return while its message box is open. A
        // new one per round also starts with no recorded boxes.
        ModalAnswerer answerer(c.answer);
        EXPECT_EQ(DeleteModule("M", contact, false), c.deleted);
        ASSERT_EQ(answerer.boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(answerer.boxes()[0].caption, "Löschen bestätigen");
            EXPECT_EQ(answerer.boxes()[0].text, "Modul \"M\" wirklich löschen?");
            // The whole mask is compared because MB_ICONWARNING is 0x30, which shares bits with
            // the error icon (0x10) and the question icon (0x20). A test for non-zero would accept
            // those too.
            EXPECT_EQ(answerer.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_EQ(Holds(contact, "M"), !c.deleted);
        EXPECT_TRUE(Holds(contact, "Other"));
        EXPECT_EQ(Contents(other, "M").size(), 5u);
    }
}

// The module exists, but only in the NULL contact. The call must fail for the contact named and
// must not fall back on the one that has it.
TEST_F(ModuleOpsTest, DeletingAModuleTheContactDoesNotHoldFailsWithoutAQuestion) {
    HostContact contact = Named("c");
    WriteEveryType(0);
    for (bool noQuestion : {false, true}) {
        SCOPED_TRACE(noQuestion);
        // The answer is Yes, so a question asked by mistake would not be hidden by a refusal: it
        // would be recorded and the deletion would go on.
        ModalAnswerer answerer(IDYES);
        EXPECT_FALSE(DeleteModule("M", contact, noQuestion));
        EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
        EXPECT_EQ(Contents(0, "M").size(), 5u);
    }
}

// ---- Delete-module dialog ------------------------------------------------

namespace {

// The title changes from the loading text to the final one when the worker's list is in, so the
// title is what is waited for. The checks are EXPECT because ASSERT needs a function that returns
// void.
HWND OpenDeleteFilled() {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(host::PumpUntil([&] { return Caption(dialog) == kDeleteTitle; }, kWait));
    return dialog;
}

// Drops the item data, so that the tests compare names and order only.
std::vector<std::string> Texts(const std::vector<Entry>& entries) {
    std::vector<std::string> texts;
    for (const Entry& entry : entries) texts.push_back(entry.text);
    return texts;
}

}  // namespace

// The order ignores case: a plain byte comparison would put "CList" before "beta". "CList" is not
// written in this body; it comes from the fixture's helpers.
TEST_F(ModuleOpsTest, DeleteDialogListsTheModulesSomeoneHoldsSortedWithTheFirstSelected) {
    hostcall::WriteByte(0, "zeta", "a", 1);
    HostContact first = Named("first");
    HostContact second = Named("second");
    hostcall::WriteByte(first, "Alpha", "a", 1);
    hostcall::WriteByte(second, "beta", "a", 1);
    hostcall::WriteByte(second, "Gone", "a", 1);
    hostcall::Delete(second, "Gone", "a");             // the name stays known to the host, held by nobody
    HWND dialog = OpenDeleteFilled();
    EXPECT_EQ(Texts(Entries(dialog, IDC_DELMOD_LIST)),
              (std::vector<std::string>{"Alpha", "beta", "CList", "zeta"}));
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_DELMOD_LIST, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Enabled(dialog, IDC_DELMOD_LIST));
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_DELMOD_UNUSED)));
    char label[128] = "";
    GetDlgItemTextA(dialog, IDC_DELMOD_LABEL, label, sizeof label);
    EXPECT_STREQ(label, kDeleteTitle);
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
}

// The dialog itself counts as the confirmation. The answerer would say No, so a question would
// show up twice: in its record and as a module that is still there.
TEST_F(ModuleOpsTest, DeleteDialogDeletesTheModuleFromTheWholeDatabaseWithoutAsking) {
    hostcall::Delete(0, "Korvane", "WarnOnDelete");     // would ask anywhere else
    // The middle contact does not hold the module, so a walk that ended at the first contact
    // without it would leave the module in "c".
    std::vector<HostContact> contacts = {Named("a"), Named("b"), Named("c")};
    WriteEveryType(0);
    WriteEveryType(contacts[0]);
    WriteEveryType(contacts[2]);
    hostcall::WriteByte(contacts[0], "Kept", "k", 1);
    hostcall::WriteByte(0, "Kept", "k", 1);
    ModalAnswerer answerer(IDNO);
    HWND dialog = OpenDeleteFilled();
    Choose(dialog, IDC_DELMOD_LIST, "M");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    // The NULL contact is added so that the loop checks it like the others.
    contacts.push_back(0);
    for (HostContact contact : contacts) {
        SCOPED_TRACE(contact);
        EXPECT_FALSE(Holds(contact, "M"));
    }
    EXPECT_TRUE(Holds(contacts[0], "Kept"));
    EXPECT_TRUE(Holds(0, "Kept"));
}

namespace {

// Holds the delete dialog's worker inside its walk over the contacts until
// the test lets it go on.
HANDLE gWalkEntered = nullptr;
HANDLE gWalkReleased = nullptr;

// Runs on the worker's thread. It reports that the walk has begun, blocks until released, and then
// gives the database's first contact so that the walk goes on as usual. The time limit keeps a
// failed test from hanging.
HostResult HeldFindFirst(HostWParam, HostLParam) {
    SetEvent(gWalkEntered);
    WaitForSingleObject(gWalkReleased, kWait);
    return static_cast<HostResult>(host::DbFirstContact());
}

class HeldFillTest : public ModuleOpsTest {
protected:
    void SetUp() override {
        ModuleOpsTest::SetUp();
        // Both events are manual-reset and start unset. Once released, the gate stays open for
        // later calls, and both must exist before the service that uses them can be called.
        gWalkEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        gWalkReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Taken before the database's own, which then leaves the name alone.
        host::ResetServices();
        host::MakeService("DB/Contact/FindFirst", HeldFindFirst);
        host::RegisterDatabaseServices();
        host::RegisterContactServices();
        host::RegisterThreadServices();
        host::RegisterLanguageServices();
        SetHostLink(host::LinkRecord());
        // Held by a contact only, so the worker has to walk the contacts.
        contact_ = hostcall::AddContact();
        hostcall::WriteByte(contact_, "M", "a", 1);
    }
    void TearDown() override {
        // A worker still held is let go before the base class tears down, and the handles are
        // closed last so that they outlast any wait on them.
        SetEvent(gWalkReleased);
        ModuleOpsTest::TearDown();
        CloseHandle(gWalkEntered);
        CloseHandle(gWalkReleased);
    }
    HostContact contact_ = 0;
};

}  // namespace

TEST_F(HeldFillTest, OkWaitsForTheListAndCancellingWhileItFillsLeavesTheWorkerHarmless) {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    // From here on the worker is known to be stopped inside its walk, so the loading state checked
    // below cannot pass by in the meantime.
    ASSERT_EQ(WaitForSingleObject(gWalkEntered, kWait), WAIT_OBJECT_0);
    host::PumpPending();
    EXPECT_EQ(Caption(dialog), kLoadingTitle);
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EXPECT_FALSE(Enabled(dialog, IDC_DELMOD_LIST));
    // Enter sends OK even to a disabled default button: it does nothing yet.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(dialog));
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
    // The worker goes on only now that its dialog is gone. Waiting for its thread to end and then
    // pumping gives anything it posted the chance to do harm before the checks.
    SetEvent(gWalkReleased);
    EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    host::PumpPending();
    EXPECT_EQ(FindDialog(kDeleteTitle), nullptr);
    EXPECT_EQ(FindDialog(kLoadingTitle), nullptr);
    EXPECT_TRUE(Holds(contact_, "M"));
}

TEST_F(HeldFillTest, TheListIsOfferedOnceTheFillEnds) {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    ASSERT_EQ(WaitForSingleObject(gWalkEntered, kWait), WAIT_OBJECT_0);
    host::PumpPending();
    EXPECT_EQ(Caption(dialog), kLoadingTitle);
    SetEvent(gWalkReleased);
    ASSERT_TRUE(host::PumpUntil([&] { return Caption(dialog) == kDeleteTitle; }, kWait));
    // The contact was added without a name, so "M" is the only module held and "CList" is not in
    // this list.
    EXPECT_EQ(Texts(Entries(dialog, IDC_DELMOD_LIST)), std::vector<std::string>{"M"});
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_TRUE(Enabled(dialog, IDC_DELMOD_LIST));
    DestroyWindow(dialog);
}

// With the enumeration service off, the worker has nothing to offer. The dialog opens first and
// then closes by itself, without a message and without deleting anything.
TEST_F(ModuleOpsTest, DeleteDialogClosesSilentlyWhenTheModulesCannotBeListed) {
    hostcall::WriteByte(0, "M", "a", 1);
    host::SetServiceEnabled("DB/Modules/Enum", false);
    ModalAnswerer answerer;
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    // The closing comes after the open call has returned, so messages must be pumped. Any box that
    // appears meanwhile is answered and recorded instead of blocking the test.
    EXPECT_TRUE(PumpAnswering(answerer, [&] { return !IsWindow(dialog); }, kWait));
    host::SetServiceEnabled("DB/Modules/Enum", true);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    EXPECT_TRUE(Holds(0, "M"));
}

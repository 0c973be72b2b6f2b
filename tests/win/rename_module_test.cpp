// Renaming a module of one contact.
#include "tests/support/module_ops_fixture.h"

// Runs RenameModule on one contact and checks both what the database holds afterwards and which
// message boxes appeared. The tests take a snapshot with Contents before the call and compare it
// with what is later found under the old name, the new name or a second contact, so a lost,
// altered or stray setting shows up as a difference. A ModalAnswerer alive during the call records
// the texts of the boxes. The last test also switches the host's write service off, before and
// then during a rename, to see which settings leave the old module.
TEST_F(ModuleOpsTest, RenameMovesEverySettingBlobsIncludedAndOnlyOfThatContact) {
    HostContact contact = Named("c");
    HostContact other = Named("other");
    WriteEveryType(contact);
    WriteEveryType(other);
    std::vector<std::string> before = Contents(contact, "M");
    ModalAnswerer answerer;
    EXPECT_TRUE(RenameModule("M", "Renamed", contact));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    EXPECT_EQ(Contents(contact, "Renamed"), before);
    EXPECT_FALSE(Holds(contact, "M"));
    EXPECT_EQ(Contents(other, "M"), before);
    EXPECT_FALSE(Holds(other, "Renamed"));
}

TEST_F(ModuleOpsTest, RenameOntoAnExistingModuleMergesTheMovedValuesWinning) {
    HostContact contact = Named("c");
    hostcall::WriteByte(contact, "From", "shared", 1);
    hostcall::WriteBlob(contact, "From", "blob", "\x05");
    hostcall::WriteByte(contact, "Into", "shared", 9);
    hostcall::WriteString(contact, "Into", "own", "kept");
    ModalAnswerer answerer(IDYES);
    EXPECT_TRUE(RenameModule("From", "Into", contact));
    // The question comes up because "Into" already holds settings of this contact; the answer
    // IDYES lets the merge go on.
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{
        "Module \"Into\" already exists. Merge into it? Settings with the same name will be replaced."});
    // Each entry is name, type number and value. "shared" was 9 in "Into" and becomes the 1 moved
    // from "From", while "own" has no counterpart there and stays. Sorting keeps the storage order
    // out of the comparison.
    EXPECT_EQ(Sorted(Contents(contact, "Into")),
              (std::vector<std::string>{"blob 254 \x05", "own 255 kept", "shared 1 1"}));
    EXPECT_FALSE(Holds(contact, "From"));
}

TEST_F(ModuleOpsTest, RenameThatCannotBeDoneChangesNothing) {
    // A null report means that the rename is refused without a message box.
    struct Case { const char* what; const char* from; std::string to; const char* report; };
    const Case cases[] = {
        {"same name", "M", "M", nullptr},
        {"empty name", "M", "", nullptr},
        {"longer than the host holds", "M", std::string(256, 'n'), "The module name is too long!"},
        {"module the contact does not hold", "Absent", "New", "Error Loading Setting List"},
    };
    HostContact contact = Named("c");
    WriteEveryType(contact);
    std::vector<std::string> before = Contents(contact, "M");
    // The list of names is compared as well, so a refused rename that leaves a new module name
    // behind is noticed.
    std::vector<std::string> modules = hostcall::ModuleNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalAnswerer answerer;
        EXPECT_FALSE(RenameModule(c.from, c.to.c_str(), contact));
        EXPECT_EQ(answerer.texts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
        EXPECT_EQ(Contents(contact, "M"), before);
        EXPECT_EQ(hostcall::ModuleNames(), modules);
    }
    // The longest name the host holds is fine.
    std::string longest(255, 'n');
    EXPECT_TRUE(RenameModule("M", longest.c_str(), contact));
    EXPECT_EQ(Contents(contact, longest.c_str()), before);
}

namespace {

// Switches the host's writes off once the first one went through.
int RefuseLaterWrites(HostWParam, HostLParam write) {
    // A deletion arrives through the same event with the type kTypeDeleted and leaves the service
    // on.
    if (reinterpret_cast<const SettingWrite*>(write)->value.type != kTypeDeleted)
        host::SetServiceEnabled("DB/Contact/WriteSetting", false);
    return 0;
}

}  // namespace

TEST_F(ModuleOpsTest, RenameDeletesNoSettingTheHostDidNotStoreUnderTheNewName) {
    HostContact contact = Named("c");
    WriteEveryType(contact);
    std::vector<std::string> before = Contents(contact, "M");
    ModalAnswerer answerer;     // a rename that went wrong may report an empty module

    host::SetServiceEnabled("DB/Contact/WriteSetting", false);
    EXPECT_FALSE(RenameModule("M", "New", contact));
    host::SetServiceEnabled("DB/Contact/WriteSetting", true);
    EXPECT_EQ(Contents(contact, "M"), before);
    EXPECT_FALSE(Holds(contact, "New"));

    HostHandle hook = host::HookEvent("DB/Contact/SettingChanged", RefuseLaterWrites);
    EXPECT_TRUE(RenameModule("M", "New", contact));
    host::UnhookEvent(hook);
    host::SetServiceEnabled("DB/Contact/WriteSetting", true);
    // Only the first setting was stored under the new name, so only before[0] moves; the others,
    // from before[1] on, must still be in "M", although RenameModule returns true.
    EXPECT_EQ(Contents(contact, "New"), std::vector<std::string>{before[0]});
    std::vector<std::string> rest(before.begin() + 1, before.end());
    EXPECT_EQ(Contents(contact, "M"), rest);
}

// "Add To Known Modules": the escaped name joins the "CoreModules" list and
// the plain name the known modules.
#include <string>

#include "config/known_modules.h"
#include "ops/add_to_known_modules.h"
#include "tests/support/host_fixture.h"

namespace {

// Checks how adding a module changes two places: the stored "CoreModules" string, where spaces are
// escaped, and the in-memory known modules, which hold the plain name. Each test starts from the
// fixture's emptied known modules, writes a starting setting if it needs one, calls
// AddToKnownModules and reads both places back. The known modules are emptied again before the
// host fixture is torn down.
class AddToKnownModulesTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        FreeKnownModules();
    }
    void TearDown() override {
        FreeKnownModules();
        HostCoreTest::TearDown();
    }
    static hostcall::Copy CoreModules() { return hostcall::Get(0, "Korvane", "CoreModules"); }
};

TEST_F(AddToKnownModulesTest, SpacesAreEscapedAndNothingElse) {
    EXPECT_EQ(EscapeModuleName("my mod"), "my\\ mod");
    EXPECT_EQ(EscapeModuleName("  a\\b, c "), "\\ \\ a\\b,\\ c\\ ");
    EXPECT_EQ(EscapeModuleName(""), "");
    // Worst case for growth: each of the 255 spaces becomes two characters, so 2 x 255 = 510.
    std::string longest(255, ' ');
    EXPECT_EQ(EscapeModuleName(longest.c_str()).size(), 510u);
}

TEST_F(AddToKnownModulesTest, AppendsToAStringListOrWritesTheNameAlone) {
    struct Case {
        const char* name;
        int kind;               // 0 missing, 1 the string 'A, B', 2 a DWORD
        const char* expected;
    };
    const Case cases[] = {
        {"appended to a string", 1, "A, B, my\\ mod"},
        {"missing", 0, "my\\ mod"},
        {"not a string", 2, "my\\ mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeKnownModules();
        // The case before leaves its own list behind, so without this the "missing" case would
        // append to it.
        hostcall::Delete(0, "Korvane", "CoreModules");
        if (c.kind == 1) hostcall::WriteString(0, "Korvane", "CoreModules", "A, B");
        if (c.kind == 2) hostcall::WriteDword(0, "Korvane", "CoreModules", 7);
        // Taken before the call, so an equal count afterwards shows that the value read from the
        // old setting was released, whatever its type.
        long unreleased = host::DbUnreleasedValues();
        AddToKnownModules("my mod");
        EXPECT_EQ(host::DbUnreleasedValues(), unreleased);
        hostcall::Copy stored = CoreModules();
        EXPECT_EQ(stored.type, kTypeString);
        EXPECT_EQ(stored.bytes, c.expected);
        EXPECT_EQ(IsKnownModule("my mod"), 1);
        EXPECT_EQ(IsKnownModule("my\\ mod"), 0);
    }
}

TEST_F(AddToKnownModulesTest, ANameAlreadyListedIsAppendedAgainAndReadsBackAsTheSameModules) {
    hostcall::WriteString(0, "Korvane", "CoreModules", "my\\ mod");
    AddToKnownModules("my mod");
    EXPECT_EQ(CoreModules().bytes, "my\\ mod, my\\ mod");
    std::vector<std::string> parsed;
    ParseCoreModules(CoreModules().bytes.c_str(),
                     [](const char* name, void* out) { static_cast<std::vector<std::string>*>(out)->push_back(name); },
                     &parsed);
    EXPECT_EQ(parsed, (std::vector<std::string>{"my mod", "my mod"}));
}

}  // namespace

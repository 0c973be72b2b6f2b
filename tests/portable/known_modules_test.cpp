// The table of known module names and the two registration services that
// other plug-ins call.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "config/known_modules.h"
#include "tests/support/host_fixture.h"

namespace {

// The table lives for the whole process, so every test starts and ends empty.
class KnownModulesTest : public HostCoreTest {
protected:
    // The host is set up first and the table emptied on top of it; the end of a test runs the
    // other way round.
    void SetUp() override {
        HostCoreTest::SetUp();
        FreeKnownModules();
    }
    void TearDown() override {
        FreeKnownModules();
        HostCoreTest::TearDown();
    }

    // Adds names until the table holds count entries, numbering them by slot: in an empty table
    // they start at Fill0, after one other name at Fill1. The final check matters because a full
    // table drops names without a word.
    static void FillTo(int count) {
        for (int i = KnownModuleCount(); i < count; ++i) AddKnownModule(("Fill" + std::to_string(i)).c_str());
        ASSERT_EQ(count, KnownModuleCount());
    }
};

TEST_F(KnownModulesTest, MatchIsExactAndCaseSensitive) {
    // A writable array, so that the test can change the caller's text after the name was added.
    char name[] = "Korvane";
    AddKnownModule(name);
    name[0] = 'X';   // the table keeps its own copy
    // The blank does not separate two names: the whole text matches and "CList" alone does not.
    AddKnownModule("CList CListGroups");
    struct Case {
        const char* name;
        int known;
    } cases[] = {
        {"Korvane", 1}, {"korvane", 0}, {"KORVANE", 0}, {"Korvan", 0}, {"KorvaneX", 0},
        {"Xorvane", 0}, {"CList CListGroups", 1}, {"CList", 0}, {"", 0}, {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.known, IsKnownModule(c.name));
    }
}

// Only a stored 0 switches the table off, and then every name asked for here counts as known. A
// missing setting or any other value, such as 200, leaves the table in charge.
TEST_F(KnownModulesTest, UseKnownModListDecidesWhetherTheTableCounts) {
    AddKnownModule("Listed");
    struct Case {
        const char* label;
        int useList;     // -1: the setting is missing
        int listedKnown;
        int otherKnown;
    } cases[] = {
        {"missing", -1, 1, 0},
        {"off", 0, 1, 1},
        {"on", 1, 1, 0},
        {"any other value", 200, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the previous row's value; the missing row depends on it.
        hostcall::Delete(0, "Korvane", "UseKnownModList");
        if (c.useList >= 0) {
            ASSERT_EQ(0, hostcall::WriteByte(0, "Korvane", "UseKnownModList", static_cast<uint8_t>(c.useList)));
        }
        EXPECT_EQ(c.listedKnown, IsKnownModule("Listed"));
        EXPECT_EQ(c.otherKnown, IsKnownModule("NotListed"));
        // The same name in another case must fare like a name that is not listed.
        EXPECT_EQ(c.otherKnown, IsKnownModule("listed"));
    }
    // The setting is the NULL contact's: another contact's does not count.
    hostcall::Delete(0, "Korvane", "UseKnownModList");
    HostContact contact = hostcall::AddContact();
    // With this 0 taken into account, NotListed would be known; the expected 0 shows that the
    // contact's value is not looked at.
    ASSERT_EQ(0, hostcall::WriteByte(contact, "Korvane", "UseKnownModList", 0));
    EXPECT_EQ(0, IsKnownModule("NotListed"));
}

TEST_F(KnownModulesTest, RegisterModuleAddsTheCountedNames) {
    // The fourth name lies past the count of 3 and must not be read into the table. The array's
    // address travels as an integer in the service's first parameter.
    const char* names[] = {"ModA", "ModB", "ModC", "NotCounted"};
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), 3));
    EXPECT_EQ(3, KnownModuleCount());
    for (const char* name : {"ModA", "ModB", "ModC"}) EXPECT_EQ(1, IsKnownModule(name)) << name;
    EXPECT_EQ(0, IsKnownModule("NotCounted"));
}

TEST_F(KnownModulesTest, RegisterModuleWithNothingToReadAddsNothing) {
    const char* names[] = {"ModA", "ModB"};
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), 0));
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), -1));
    // The most negative count. In a 64-bit build its low 32 bits are all zero, so the sign is lost
    // if it is cut down to an int.
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), static_cast<HostLParam>(INTPTR_MIN)));
    EXPECT_EQ(0, RegisterModuleService(0, 5)) << "no array";
    EXPECT_EQ(0, KnownModuleCount());

    // A null entry is passed over without ending the loop and without using up a slot: three are
    // counted in, one name is stored.
    const char* withHoles[] = {nullptr, "Real", nullptr};
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(withHoles), 3));
    EXPECT_EQ(0, RegisterSingleModuleService(0, 0));
    EXPECT_EQ(1, KnownModuleCount()) << "a null name names no module";
    EXPECT_EQ(1, IsKnownModule("Real"));
}

TEST_F(KnownModulesTest, RegisterSingleModuleAddsOneNameAndKeepsDuplicates) {
    EXPECT_EQ(0, RegisterSingleModuleService(reinterpret_cast<HostWParam>("Korvane"), 0));
    // The second parameter has no effect, and a name that is already there takes another slot, so
    // the count is 2.
    EXPECT_EQ(0, RegisterSingleModuleService(reinterpret_cast<HostWParam>("Korvane"), 99));
    EXPECT_EQ(2, KnownModuleCount());
    EXPECT_EQ(1, IsKnownModule("Korvane"));
}

TEST_F(KnownModulesTest, TableAtOneBelowFullTakesOnlyTheFirstName) {
    // Leaves one free slot, so the limit is reached in the middle of a call that brings three
    // names.
    FillTo(kMaxKnownModules - 1);
    const char* names[] = {"First", "Second", "Third"};
    // The service returns 0 even though two of the names found no room; a caller cannot tell from
    // the result.
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), 3));
    EXPECT_EQ(kMaxKnownModules, KnownModuleCount());
    EXPECT_EQ(1, IsKnownModule("First"));
    EXPECT_EQ(0, IsKnownModule("Second"));
    EXPECT_EQ(0, IsKnownModule("Third"));
}

TEST_F(KnownModulesTest, FullTableDropsNamesSilently) {
    FillTo(kMaxKnownModules);
    AddKnownModule("Dropped");
    EXPECT_EQ(0, RegisterSingleModuleService(reinterpret_cast<HostWParam>("AlsoDropped"), 0));
    const char* names[] = {"Third"};
    EXPECT_EQ(0, RegisterModuleService(reinterpret_cast<HostWParam>(names), 1));
    EXPECT_EQ(kMaxKnownModules, KnownModuleCount());
    for (const char* name : {"Dropped", "AlsoDropped", "Third"}) EXPECT_EQ(0, IsKnownModule(name)) << name;
    // The first and the last slot still hold their names, so the names that came too late replaced
    // nothing.
    EXPECT_EQ(1, IsKnownModule("Fill0"));
    EXPECT_EQ(1, IsKnownModule(("Fill" + std::to_string(kMaxKnownModules - 1)).c_str()));
}

TEST_F(KnownModulesTest, FreeEmptiesTheTableForANewStart) {
    AddKnownModule("Before");
    // "Before" has the first slot, so the filling starts at Fill1 and the table is full when it is
    // freed.
    FillTo(kMaxKnownModules);
    FreeKnownModules();
    EXPECT_EQ(0, KnownModuleCount());
    EXPECT_EQ(0, IsKnownModule("Before"));
    FreeKnownModules();   // twice is harmless
    // The freed slots can be used again: this name would have been dropped by the full table.
    AddKnownModule("After");
    EXPECT_EQ(1, KnownModuleCount());
    EXPECT_EQ(1, IsKnownModule("After"));
}

// Several appenders and one reader. Each appender adds its names in order, so
// once a name of an appender is known every earlier name of it must be known
// too, and the names known are at least as many as the count read before.
TEST_F(KnownModulesTest, ReaderNeverMeetsACountedSlotWithoutItsName) {
    const int kAppenders = 4;
    const int kEach = 200;   // 800 names: the table never fills
    auto Name = [](int appender, int i) { return "T" + std::to_string(appender) + "_" + std::to_string(i); };

    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int a = 0; a < kAppenders; ++a) {
        // The number a is captured by value, because the loop changes it while the threads run;
        // the rest is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, a] {
            for (int i = 0; i < kEach; ++i) {
                std::string name = Name(a, i);
                // Odd names go in one by one and even ones through the service, so both ways of
                // adding compete for slots.
                if (i % 2) {
                    AddKnownModule(name.c_str());
                } else {
                    const char* one[] = {name.c_str()};
                    RegisterModuleService(reinterpret_cast<HostWParam>(one), 1);
                }
            }
            ++finished;
        });
    }

    int shortfalls = 0;
    int rounds = 0;
    // Each entry only moves forward, as no name leaves the table while the threads run. The search
    // goes on at the first name not yet found and need not start over.
    std::vector<int> seen(kAppenders, 0);   // names of each appender found so far
    for (bool last = false; !last && rounds < 20000; ++rounds) {
        // Read before the scan, so that one full pass follows after the last appender has
        // finished. The limit on rounds keeps a broken table from holding the test forever.
        last = finished == kAppenders;
        // The count must be read before the names. Names added during the scan can then only raise
        // known, so finding fewer than counted means that a slot was counted before its name could
        // be seen.
        int counted = KnownModuleCount();
        int known = 0;
        for (int a = 0; a < kAppenders; ++a) {
            while (seen[a] < kEach && IsKnownModule(Name(a, seen[a]).c_str())) ++seen[a];
            known += seen[a];
        }
        if (known < counted) ++shortfalls;
        // The reader has caught up, so it gives the appenders a chance to run.
        if (known == counted) std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(0, shortfalls) << "a counted slot was met without its name";
    // Four appenders with 200 names each make 800; a smaller count would mean that two of them had
    // written to the same slot.
    EXPECT_EQ(kAppenders * kEach, KnownModuleCount());
    for (int a = 0; a < kAppenders; ++a) EXPECT_EQ(kEach, seen[a]) << "appender " << a;
}

}  // namespace

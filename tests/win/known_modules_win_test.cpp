// The known-modules table as the host start fills it: "CoreModules", the
// "KnownModules" lists and the registration services of another plug-in. The
// plug-in's own code runs here, called by our host as it calls the DLL's.
#include <windows.h>

#include <string>
#include <vector>

#include "config/icons.h"
#include "config/known_modules.h"
#include "host/services.h"
#include "plugin/state.h"
#include "tests/support/host_fixture.h"
#include "tests/support/win_host.h"

// Drives the start of the known-modules table from inside the test program and compares it with
// what the database and another plug-in supply. Load registers "Korvane" first; raising the
// all-modules-loaded event then adds the "CoreModules" names and after them the "KnownModules"
// lists. The table, the plug-in state and the icon flag are global to the process, so the fixture
// resets them around each test and Restart does so between the cases of one test. The last test
// loads the real DLL instead and judges it by stored values and service call counts.
extern "C" int Load(const HostLink*);
extern "C" int Unload();

namespace {

typedef std::vector<std::string> Names;

// The parser passes its user pointer through unchanged; here it is the list to fill. Each name is
// copied into a string, so it need not outlive the call.
void CollectName(const char* name, void* user) { static_cast<Names*>(user)->push_back(name); }

Names Parse(const char* text) {
    Names names;
    ParseCoreModules(text, CollectName, &names);
    return names;
}

Names Table() {
    Names names;
    for (int i = 0; i < KnownModuleCount(); ++i) names.push_back(KnownModuleAt(i));
    return names;
}

// Leaves out the first entries, so TableFrom(1) is the table without the "Korvane" that Load put
// there. A start beyond the end gives an empty list instead of an invalid range.
Names TableFrom(size_t first) {
    Names all = Table();
    return first < all.size() ? Names(all.begin() + first, all.end()) : Names();
}

// The names of the default "CoreModules", in order.
const Names kDefaultNames = {
    "AutoAway", "CLC", "CList", "CListGroups", "CLUI", "Contact", "Korvane", "Icons", "Idle", "Ignore",
    "Netlib", "Options", "PluginDisable", "Skin", "SkinHotKeys", "SkinSounds", "SkinSoundsOff", "SRAway",
    "SRFile", "SRMsg", "SRUrl", "UpdateCheck", "UserInfo", "UserOnline", "_Filter", "Protocol",
    "KnownModules", "SkinIcons", "FirstRun",
};

// The host has started with no plug-in; Load runs as the host would run it,
// and each test raises the all-modules-loaded event when its data is in place.
class ModulesLoadedTest : public WinHostTest {
protected:
    void SetUp() override {
        StartWith({});
        gPlugin.instance = GetModuleHandleA(nullptr);   // this program carries the resources
        // The table outlives a host start, so names from an earlier test would otherwise still
        // stand in front of "Korvane".
        FreeKnownModules();
        ASSERT_EQ(Load(host::LinkRecord()), 0);
    }
    void TearDown() override {
        Unload();
        FreeKnownModules();
        // The event handler sets this flag, and FullTableTakesNoMoreNamesFromAnySource relies on
        // it being clear beforehand.
        IconLibraryPresent = false;
        WinHostTest::TearDown();
    }
    // Back to the state that Load leaves, for the next case of a table. The
    // all-modules-loaded hook outlives Unload when the event has not come yet
    // (a host frees the DLL then), so it goes here.
    void Restart() {
        // SetUp has already run Load, so even the first case of a table has a start to undo here.
        Unload();
        host::UnhookEvent(gPlugin.modulesLoadedHook);
        gPlugin.modulesLoadedHook = nullptr;
        FreeKnownModules();
        ASSERT_EQ(Load(host::LinkRecord()), 0);
    }
    void LoadTestPlugin() {
        std::string error;
        ASSERT_TRUE(host::LoadPlugin(TestPluginDllPath(), &error)) << error;
    }
    static void RaiseModulesLoaded() { host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0); }
    // "CoreModules" set to these names, so the table holds little else.
    static void SetCoreModules(const char* text) {
        ASSERT_EQ(hostcall::WriteString(0, "Korvane", "CoreModules", text), 0);
    }
};

}  // namespace

TEST(CoreModulesParserTest, SplitsAtSeparatorRunsAndKeepsEscapedSpaces) {
    const std::string name63(63, 'm');
    const std::string name64(64, 'n');
    // The text is 301 characters long with its backslash, the name it stands for 300: 150, a space
    // and 149.
    const std::string name300 = std::string(150, 'a') + "\\ " + std::string(149, 'b');
    struct Case {
        const char* label;
        std::string text;
        Names names;
    } cases[] = {
        {"mixed separators", "a,b  c\\ d,,e", {"a", "b", "c d", "e"}},
        {"two names without comma", "CList CListGroups", {"CList", "CListGroups"}},
        {"CR and LF separate", "one\r\ntwo\rthree\nfour", {"one", "two", "three", "four"}},
        {"trailing backslash", "x y\\", {"x", "y\\"}},
        {"lone backslash", "\\", {"\\"}},
        {"backslash before other character", "a\\b c\\,d", {"a\\b", "c\\", "d"}},
        {"second of two backslashes escapes", "a\\\\ b", {"a\\ b"}},
        {"escaped space opens and ends names", "\\ lead tail\\ ", {" lead", "tail "}},
        {"separators only", " ,\r\n,, \n", {}},
        {"empty", "", {}},
        {"63 characters", name63 + ",x", {name63, "x"}},
        {"64 characters carried whole", name64 + " x", {name64, "x"}},
        {"300 characters carried whole", "p " + name300 + " q",
         {"p", std::string(150, 'a') + " " + std::string(149, 'b'), "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Parse(c.text.c_str()), c.names);
    }
    EXPECT_EQ(Parse(nullptr), Names()) << "no text names nothing";
    EXPECT_EQ(Parse(kDefaultCoreModules), kDefaultNames);
}

TEST_F(ModulesLoadedTest, DefaultListIsWrittenWhenCoreModulesIsMissingOrNotText) {
    struct Case {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers and each row can
        // store its own type. The row that deletes the setting returns 0 itself to fit the same
        // check.
        int (*put)();
    } cases[] = {
        {"missing", [] { hostcall::Delete(0, "Korvane", "CoreModules"); return 0; }},
        {"DWORD", [] { return hostcall::WriteDword(0, "Korvane", "CoreModules", 7); }},
        {"BYTE", [] { return hostcall::WriteByte(0, "Korvane", "CoreModules", 1); }},
        {"BLOB", [] { return hostcall::WriteBlob(0, "Korvane", "CoreModules", "A B"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The handler runs once for each Load, so without a restart only the first case would do
        // anything.
        Restart();
        ASSERT_EQ(c.put(), 0);

        RaiseModulesLoaded();

        hostcall::Copy stored = hostcall::Get(0, "Korvane", "CoreModules");
        EXPECT_EQ(stored.type, kTypeString);
        EXPECT_EQ(stored.bytes,
                  "AutoAway, CLC, CList CListGroups, CLUI, Contact, Korvane, Icons, Idle, Ignore, Netlib, "
                  "Options, PluginDisable, Skin, SkinHotKeys, SkinSounds, SkinSoundsOff, SRAway, SRFile, "
                  "SRMsg, SRUrl, UpdateCheck, UserInfo, UserOnline, _Filter, Protocol, KnownModules, "
                  "SkinIcons, FirstRun");
        // "Korvane" from Load, then the default list, its own "Korvane" again.
        ASSERT_GE(KnownModuleCount(), 1);
        // The table keeps duplicates: "Korvane" stands at index 0 from Load and again at its place
        // within the default list.
        EXPECT_STREQ(KnownModuleAt(0), "Korvane");
        EXPECT_EQ(TableFrom(1), kDefaultNames);
        // The stored text has only a space between these two names, and a space separates as a
        // comma does. They are therefore two modules, and the joined text is none.
        EXPECT_EQ(IsKnownModule("CList"), 1);
        EXPECT_EQ(IsKnownModule("CListGroups"), 1);
        EXPECT_EQ(IsKnownModule("CList CListGroups"), 0);
    }
}

TEST_F(ModulesLoadedTest, StoredCoreModulesAreRegisteredThroughTheServiceAndKeptAsTheyAre) {
    struct Case {
        const char* label;
        std::string text;
        Names names;
    } cases[] = {
        {"mixed separators", "a,b  c\\ d,,e", {"a", "b", "c d", "e"}},
        {"line per name, trailing backslash", "First\r\nSecond\nLast\\", {"First", "Second", "Last\\"}},
        {"over-long name", std::string(100, 'L') + ",s", {std::string(100, 'L'), "s"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Restart();
        SetCoreModules(c.text.c_str());
        // Counted after Restart, because Load registers "Korvane" through the same service and
        // would add one to the difference.
        long before = host::ServiceCallCount("Korvane/RegisterSingleModule");

        RaiseModulesLoaded();

        EXPECT_EQ(TableFrom(1), c.names);
        EXPECT_EQ(host::ServiceCallCount("Korvane/RegisterSingleModule") - before,
                  static_cast<long>(c.names.size()));
        hostcall::Copy stored = hostcall::Get(0, "Korvane", "CoreModules");
        EXPECT_EQ(stored.type, kTypeString);
        EXPECT_EQ(stored.bytes, c.text) << "a text value is never replaced";
    }
    // The last case stored an empty text, so "c d" from the first case could only be found if
    // Restart had left old names behind.
    EXPECT_EQ(IsKnownModule("c d"), 0) << "names of an earlier start are gone";
}

TEST_F(ModulesLoadedTest, KnownModulesListsAddTheirNamesAfterCoreModules) {
    SetCoreModules("Core");
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "PluginA", "ModA ModB,ModC"), 0);
    // Separators at both ends and in a row add no empty names, so this list gives just "Lead" and
    // "Trail".
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "PluginB", " ,Lead,, Trail , "), 0);
    // The number, the blob and the contact's setting must add nothing: only text values stored
    // under contact 0 are lists.
    ASSERT_EQ(hostcall::WriteDword(0, "KnownModules", "Number", 5), 0);
    ASSERT_EQ(hostcall::WriteBlob(0, "KnownModules", "Bytes", "BlobA BlobB"), 0);
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(hostcall::WriteString(contact, "KnownModules", "PluginC", "ContactMod"), 0);

    RaiseModulesLoaded();

    Names table = Table();
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[1], "Core");
    // Index 0 holds "Korvane" and index 1 "Core", so the lists begin at 2.
    Names listed = TableFrom(2);
    // The host enumerates settings in its own order; each list stays in order.
    Names a = {"ModA", "ModB", "ModC"}, b = {"Lead", "Trail"};
    // Either list may come first, but their names must not be mixed. The two accepted results are
    // A followed by B and B followed by A.
    Names expected1 = a, expected2 = b;
    expected1.insert(expected1.end(), b.begin(), b.end());
    expected2.insert(expected2.end(), a.begin(), a.end());
    EXPECT_TRUE(listed == expected1 || listed == expected2) << ::testing::PrintToString(listed);
    for (const char* ignored : {"BlobA", "BlobB", "ContactMod", "5"}) {
        SCOPED_TRACE(ignored);
        EXPECT_EQ(IsKnownModule(ignored), 0);
    }
}

TEST_F(ModulesLoadedTest, EveryValueReadIsReleased) {
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "List", "A B"), 0);
    ASSERT_EQ(hostcall::WriteDword(0, "KnownModules", "Number", 5), 0);
    struct Case {
        const char* label;
        bool coreAsText;
    } cases[] = {{"default written", false}, {"stored list", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Restart();
        if (c.coreAsText) {
            SetCoreModules("X Y");
        } else {
            // A value that is not text sends the handler down the path that writes the default
            // list, and this value has to be released too.
            ASSERT_EQ(hostcall::WriteDword(0, "Korvane", "CoreModules", 1), 0);
        }
        // The service counts keep growing through the test, so only the differences across the
        // event matter.
        long gets = host::ServiceCallCount("DB/Contact/GetSetting");
        long frees = host::ServiceCallCount("DB/Contact/FreeVariant");

        RaiseModulesLoaded();

        long read = host::ServiceCallCount("DB/Contact/GetSetting") - gets;
        EXPECT_GE(read, 3) << "CoreModules and both KnownModules settings";
        // "Number" is read before its type is known, so the equal counts also show that values
        // which are then ignored are released.
        EXPECT_EQ(host::ServiceCallCount("DB/Contact/FreeVariant") - frees, read);
    }
}

TEST_F(ModulesLoadedTest, OtherPluginsNamesThroughBothServicesAndItsListAreKnown) {
    SetCoreModules("Core");
    LoadTestPlugin();
    // Registered during the other plug-in's Load, before the event.
    Names registered = {"Korvane", "TestModA", "TestModB", "TestModC", "TestSingle"};
    EXPECT_EQ(Table(), registered);

    RaiseModulesLoaded();

    Names all = registered;
    all.insert(all.end(), {"Core", "ListModX", "ListModY", "ListModZ"});
    EXPECT_EQ(Table(), all);
    EXPECT_EQ(IsKnownModule("TestModA"), 1);
    // Names are compared with regard to case.
    EXPECT_EQ(IsKnownModule("testmoda"), 0);
    EXPECT_EQ(IsKnownModule("TestPlugin"), 0) << "the list's setting name is no module";
}

TEST_F(ModulesLoadedTest, UseKnownModListZeroMakesEveryModuleKnown) {
    LoadTestPlugin();
    RaiseModulesLoaded();
    struct Case {
        const char* label;
        int useList;     // -1: the setting is missing
        int unlisted;    // what an unlisted name and a wrongly cased one count as
    } cases[] = {{"missing", -1, 0}, {"off", 0, 1}, {"on", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts without the setting, so -1 can simply write nothing. The module is not
        // restarted in between: the changed setting has to take effect on the next IsKnownModule
        // call.
        hostcall::Delete(0, "Korvane", "UseKnownModList");
        if (c.useList >= 0) hostcall::WriteByte(0, "Korvane", "UseKnownModList", static_cast<uint8_t>(c.useList));
        EXPECT_EQ(IsKnownModule("ListModY"), 1);
        EXPECT_EQ(IsKnownModule("CListGroups"), 1);
        // With the list switched off any name counts as known, with no look at the table. A
        // missing setting acts like 1.
        EXPECT_EQ(IsKnownModule("Unlisted"), c.unlisted);
        EXPECT_EQ(IsKnownModule("listmody"), c.unlisted);
    }
}

TEST_F(ModulesLoadedTest, FullTableTakesNoMoreNamesFromAnySource) {
    SetCoreModules("CoreDropped");
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "List", "ListDropped"), 0);
    // Fills the table up to one free place. Counting starts at the present number of entries,
    // since Load's "Korvane" already takes one.
    for (int i = KnownModuleCount(); i < kMaxKnownModules - 1; ++i) {
        std::string name = "Fill" + std::to_string(i);
        host::CallService("Korvane/RegisterSingleModule", reinterpret_cast<HostWParam>(name.c_str()), 0);
    }
    ASSERT_EQ(KnownModuleCount(), kMaxKnownModules - 1);
    const char* names[] = {"First", "Second", "Third"};
    // Three names meet one free place: "First" takes it and the other two are dropped. The service
    // still returns 0, so a caller cannot tell from the result that names were lost.
    EXPECT_EQ(host::CallService("Korvane/RegisterModule", reinterpret_cast<HostWParam>(names), 3), 0);
    EXPECT_EQ(KnownModuleCount(), kMaxKnownModules);
    EXPECT_EQ(IsKnownModule("First"), 1);
    EXPECT_EQ(IsKnownModule("Second"), 0);

    RaiseModulesLoaded();

    EXPECT_EQ(KnownModuleCount(), kMaxKnownModules);
    EXPECT_EQ(IsKnownModule("CoreDropped"), 0);
    EXPECT_EQ(IsKnownModule("ListDropped"), 0);
    EXPECT_TRUE(IconLibraryPresent) << "the rest of the start still runs";
}

TEST_F(ModulesLoadedTest, HandlerRunsOnceAndUnhooksItself) {
    SetCoreModules("Once");
    RaiseModulesLoaded();
    ASSERT_EQ(Table(), Names({"Korvane", "Once"}));
    // The counts are taken after the first event, so a second run of the handler would show up as
    // added icons or registrations.
    int icons = host::LibraryIconCount();
    long registrations = host::ServiceCallCount("Korvane/RegisterSingleModule");

    RaiseModulesLoaded();

    // No hook is left on the event, which is why raising it a second time changed nothing.
    EXPECT_EQ(host::HookCount("Miranda/System/ModulesLoaded"), 0);
    EXPECT_EQ(Table(), Names({"Korvane", "Once"}));
    EXPECT_EQ(host::ServiceCallCount("Korvane/RegisterSingleModule"), registrations);
    EXPECT_EQ(host::LibraryIconCount(), icons);
}

// The real DLL at its first start beside the other plug-in: what it leaves in
// the database and the calls it made through the host.
class KnownModulesDllTest : public WinHostTest {};

TEST_F(KnownModulesDllTest, FirstStartWritesTheDefaultListAndRegistersEveryName) {
    // The host performs the whole start here, including the event, so there is no separate raise.
    StartWith({KorvaneDllPath(), TestPluginDllPath()});
    hostcall::Copy stored = hostcall::Get(0, "Korvane", "CoreModules");
    EXPECT_EQ(stored.type, kTypeString);
    EXPECT_EQ(stored.bytes, kDefaultCoreModules);
    // Load's "Korvane", the other plug-in's single name, then every default name.
    EXPECT_EQ(host::ServiceCallCount("Korvane/RegisterSingleModule"), 2 + static_cast<long>(kDefaultNames.size()));
    EXPECT_EQ(host::ServiceCallCount("Korvane/RegisterModule"), 1);
    // These three names are in neither service count, so the "KnownModules" lists reach the table
    // without a service call, unlike the names of "CoreModules".
    EXPECT_EQ(hostcall::Get(0, "KnownModules", "TestPlugin").bytes, "ListModX ListModY,ListModZ");
}

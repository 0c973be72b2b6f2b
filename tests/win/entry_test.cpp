// Load and Unload of the plug-in's own code, called as the host calls them.
#include <windows.h>

#include <cstring>

#include "config/known_modules.h"
#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/state.h"
#include "tests/support/win_host.h"
#include "watch/watch_list.h"

// Declared by hand with C linkage so that the tests link to the plug-in's functions under their
// unmangled names and call them directly.
extern "C" PluginInfo* MirandaPluginInfo(DWORD);
extern "C" int Load(const HostLink*);
extern "C" int Unload();

namespace {

const char* const kHookedEvents[] = {"DB/Contact/SettingChanged", "Opt/Initialise",
                                     "Miranda/System/ModulesLoaded"};
const char* const kServices[] = {"Korvane/MenuCommand", "Korvane/RegisterModule",
                                 "Korvane/RegisterSingleModule"};

class EntryTest : public WinHostTest {
protected:
    // A fatal failure here makes Google Test skip the test body but still run TearDown, so no test
    // goes on with a plug-in whose Load failed.
    void SetUp() override {
        StartWith({});
        gPlugin.instance = GetModuleHandleA(nullptr);   // this program carries the resources
        ASSERT_EQ(Load(host::LinkRecord()), 0);
    }
    // Runs after tests that have already called Unload themselves, so Unload and FreeKnownModules
    // must both cope with being called again when nothing is left to free. The base class comes
    // last, so the plug-in lets go while the fixture's host still stands.
    void TearDown() override {
        Unload();
        FreeKnownModules();
        WinHostTest::TearDown();
    }
};

}  // namespace

TEST(PluginInfoTest, RecordAnswersTheHostWhateverItsVersion) {
    const PluginInfo* info = MirandaPluginInfo(0);
    // This compares addresses, not contents: the lowest and the highest version value must yield
    // the same record.
    ASSERT_EQ(info, MirandaPluginInfo(0xFFFFFFFF));
    EXPECT_EQ(info->size, 40);
    EXPECT_STREQ(info->shortName, "Korvane");
    EXPECT_EQ(info->version, 0x03010000u);
    EXPECT_STREQ(info->description, "Advanced Korvane");
    // The wording of these texts is left open. The null check is fatal because strlen on a null
    // pointer is undefined.
    for (const char* text : {info->author, info->authorEmail, info->copyright, info->homepage}) {
        ASSERT_NE(text, nullptr);
        EXPECT_GT(strlen(text), 0u);
    }
    EXPECT_EQ(info->reserved1, 0u);
    EXPECT_EQ(info->reserved2, 0u);
}

TEST_F(EntryTest, LoadHooksCreatesServicesAndAddsTheMenuItem) {
    for (const char* event : kHookedEvents) {
        SCOPED_TRACE(event);
        // Exactly one, so an event hooked twice fails as surely as one not hooked.
        EXPECT_EQ(host::HookCount(event), 1);
    }
    for (const char* service : kServices) {
        SCOPED_TRACE(service);
        EXPECT_EQ(host::ServiceExists(service), 1);
    }
    // Fatal, because the queries below all index item 0.
    ASSERT_EQ(host::MainMenuItemCount(), 1);
    EXPECT_EQ(host::MainMenuItemText(0), "Korvane");
    EXPECT_EQ(host::MainMenuItemService(0), "Korvane/MenuCommand");
    EXPECT_EQ(host::MainMenuItemPosition(0), 1900000001);
    EXPECT_TRUE(host::MainMenuItemHasIcon(0));
}

TEST_F(EntryTest, OwnModuleIsKnownFromLoadOn) {
    EXPECT_EQ(KnownModuleCount(), 1);
    EXPECT_EQ(IsKnownModule("Korvane"), 1);
    // The lookup compares case: "korvane" is a different module from "Korvane".
    EXPECT_EQ(IsKnownModule("korvane"), 0);
}

TEST_F(EntryTest, RegistrationServicesReachTheTableThroughTheHost) {
    const char* names[] = {"ModA", "ModB", "ModC"};
    // This service takes an array of names and its length; the single-module one takes the name
    // itself in the first parameter.
    host::CallService("Korvane/RegisterModule", reinterpret_cast<HostWParam>(names), 3);
    host::CallService("Korvane/RegisterSingleModule", reinterpret_cast<HostWParam>("Single"), 0);
    for (const char* name : {"ModA", "ModB", "ModC", "Single"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(IsKnownModule(name), 1);
    }
    // Three from the array, one single, and the plug-in's own name, which Load had already added.
    EXPECT_EQ(KnownModuleCount(), 5);
}

TEST_F(EntryTest, ModulesLoadedHandlerUnhooksItself) {
    // The handler drops its own hook while the event is being delivered, and the other hooks must
    // survive that.
    host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0);
    EXPECT_EQ(host::HookCount("Miranda/System/ModulesLoaded"), 0);
    EXPECT_EQ(host::HookCount("DB/Contact/SettingChanged"), 1);
}

TEST_F(EntryTest, UnloadRemovesBothHooksAndFreesBothLists) {
    // Fired first so that this hook is already gone and Unload has two left to remove.
    host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0);
    SettingWrite write = {"M", "s", {}};
    write.value.type = kTypeByte;
    host::CallService("DB/Contact/WriteSetting", 0, reinterpret_cast<HostLParam>(&write));
    // A watch on one setting reads its value, so the setting has to be written first. The null
    // name below watches the whole module.
    ASSERT_EQ(AddWatch(0, "M", "s"), 1);
    ASSERT_EQ(AddWatch(0, "M", nullptr), 1);

    EXPECT_EQ(Unload(), 0);
    EXPECT_EQ(host::HookCount("DB/Contact/SettingChanged"), 0);
    EXPECT_EQ(host::HookCount("Opt/Initialise"), 0);
    EXPECT_EQ(KnownModuleCount(), 0);
    EXPECT_EQ(Watches().count, 0);
    // Capacity and pointer must be reset along with the count, since TearDown calls Unload again
    // on this same list.
    EXPECT_EQ(Watches().capacity, 0);
    EXPECT_EQ(Watches().entries, nullptr);
    // Every value read for a watch went back to the host.
    EXPECT_GE(host::ServiceCallCount("DB/Contact/FreeVariant"),
              host::ServiceCallCount("DB/Contact/GetSetting"));
    // The services stay: the plug-in does not remove them.
    EXPECT_EQ(host::ServiceExists("Korvane/MenuCommand"), 1);
}

TEST_F(EntryTest, UnloadWaitsForARunningTreeFillBeforeFreeingTheTables) {
    host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0);
    // Enough contacts that the fill is still reading when Unload comes.
    for (int i = 0; i < 400; ++i) {
        HostContact contact = host::DbAddContact();
        for (const char* module : {"A", "B", "C", "D"}) {
            SettingWrite write = {module, "s", {}};
            write.value.type = kTypeByte;
            host::CallService("DB/Contact/WriteSetting", contact, reinterpret_cast<HostLParam>(&write));
        }
    }
    host::CallService("Korvane/MenuCommand", 0, 0);
    ASSERT_NE(gPlugin.mainWindow, nullptr);
    // If the fill had already ended, the waiting below would go untested, so the test stops here
    // instead of passing for nothing.
    ASSERT_GT(host::RunningPluginThreads(), 0);
    EXPECT_EQ(Unload(), 0);
    // The fill saw its window go and ended before the known modules it reads were freed.
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    // Each thread that announced itself to the host must also have signed off.
    EXPECT_EQ(host::PluginThreadPushes(), host::PluginThreadPops());
    EXPECT_EQ(KnownModuleCount(), 0);
}

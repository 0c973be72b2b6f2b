// The real korvane.dll, loaded by our host beside a second plug-in.
#include <windows.h>

#include "host/host_services.h"
#include "host/services.h"
#include "tests/support/win_host.h"

namespace {

// The host is started anew for each test. Korvane is first in the list, which is why the tests
// find it at index 0.
class DllTest : public WinHostTest {
protected:
    void SetUp() override { StartWith({KorvaneDllPath(), TestPluginDllPath()}); }
};

}  // namespace

TEST_F(DllTest, HostLoadsItThroughItsUndecoratedExports) {
    ASSERT_EQ(host::Plugins().size(), 2u);
    const PluginInfo* info = host::Plugins()[0].info;
    EXPECT_STREQ(info->shortName, "Korvane");
    EXPECT_EQ(info->version, 0x03010000u);
    HMODULE module = host::Plugins()[0].module;
    // These are the plain names the host looks up. An export decorated by its calling convention,
    // such as _Load@4, would not be found under them.
    for (const char* name : {"MirandaPluginInfo", "Load", "Unload"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(GetProcAddress(module, name), nullptr);
    }
}

TEST_F(DllTest, LoadedPluginHasItsHooksServicesAndMenuItem) {
    // The host raised "Miranda/System/ModulesLoaded" once all were loaded, and
    // the handler removed its own hook.
    EXPECT_EQ(host::HookCount("Miranda/System/ModulesLoaded"), 0);
    EXPECT_EQ(host::HookCount("DB/Contact/SettingChanged"), 1);
    EXPECT_EQ(host::HookCount("Opt/Initialise"), 1);
    EXPECT_EQ(host::ServiceExists("Korvane/RegisterModule"), 1);
    ASSERT_EQ(host::MainMenuItemCount(), 1);
    EXPECT_EQ(host::MainMenuItemText(0), "Korvane");
    EXPECT_TRUE(host::MainMenuItemHasIcon(0));
}

TEST_F(DllTest, ChoosingTheMenuItemCallsTheMenuCommand) {
    ASSERT_TRUE(host::ChooseMainMenuItem("Korvane"));
    // The command may arrive through the message loop, so the test pumps until the call is
    // counted.
    EXPECT_TRUE(host::PumpUntil([] { return host::ServiceCallCount("Korvane/MenuCommand") == 1; }, 5000));
}

TEST_F(DllTest, UnloadRemovesItsHooks) {
    host::UnloadPlugins(host::kPluginThreadWaitMs);
    EXPECT_EQ(host::HookCount("DB/Contact/SettingChanged"), 0);
    EXPECT_EQ(host::HookCount("Opt/Initialise"), 0);
    EXPECT_TRUE(host::Plugins().empty());
}

// The thread is still running when the host is told to stop, so a count of 0 afterwards means that
// StopHost waited for it.
TEST_F(DllTest, HostWaitsForRunningPluginThreadsAtExit) {
    host::CallService("TestPlugin/StartThread", 300, 0);
    EXPECT_EQ(host::RunningPluginThreads(), 1);
    host::StopHost();
    // The host has already been stopped here, before the fixture's own teardown.
    started_ = false;
    EXPECT_EQ(host::RunningPluginThreads(), 0);
    // Equal counts mean that each thread that registered itself also signed off.
    EXPECT_EQ(host::PluginThreadPops(), host::PluginThreadPushes());
}

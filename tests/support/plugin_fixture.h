// The plug-in's code linked into the test program, started by the host as the
// DLL is: Load with the host's link record before the test, Unload after it.
// Tests that call Unload themselves set loaded_ to false.
#pragma once

#include <windows.h>

#include "config/known_modules.h"
#include "plugin/state.h"
#include "tests/support/main_window_fixture.h"

extern "C" int Load(const HostLink*);
extern "C" int Unload();

class PluginInProcessTest : public MainWindowTest {
protected:
    void SetUp() override {
        StartWith({});
        gPlugin.instance = GetModuleHandleA(nullptr);   // this program carries the resources
        ASSERT_EQ(Load(host::LinkRecord()), 0);
        loaded_ = true;
    }
    void TearDown() override {
        if (loaded_) Unload();
        loaded_ = false;
        FreeKnownModules();
        WinHostTest::TearDown();
    }

    bool loaded_ = false;
};

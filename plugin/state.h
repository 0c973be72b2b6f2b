// The plug-in's process-wide state.
//
// Threads: everything here is written on the host's user-interface thread.
// Worker threads only read the window handles (to send messages), never write.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"

struct PluginState {
    HINSTANCE instance;             // the DLL's module, for dialogs, menus and icons
    HWND volatile mainWindow;       // dialog 101, or none
    HWND volatile watchWindow;      // dialog 110, or none
    HostHandle settingChangedHook;
    HostHandle optionsHook;
    HostHandle modulesLoadedHook;   // removed by its own handler
};

extern PluginState gPlugin;

// The menu command "Korvane/MenuCommand": opens the main window or brings it forward.
HostResult OpenMainWindow(HostWParam, HostLParam);

// Handlers of the host events hooked by Load.
int OnSettingChanged(HostWParam contact, HostLParam write);
int OnOptionsInitialise(HostWParam options, HostLParam);
int OnModulesLoaded(HostWParam, HostLParam);

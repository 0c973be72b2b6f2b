// What the main window's tree has selected, for windows that open on it.
#pragma once

#include <windows.h>

#include <string>

#include "plugin/host_api.h"

// The contact of the selected contact or module item, and the module's name
// for a module item (empty otherwise); false when no such item is selected.
bool SelectedContactAndModule(HWND mainWindow, HostContact* contact, std::string* module);

// The tree's eight icons: registered with the host's icon library when it has
// one, and looked up there by name, with the plug-in's own resources as the
// fallback.
#pragma once

#include <windows.h>

// Set by the all-modules-loaded handler when the icon library is present.
extern bool IconLibraryPresent;

void RegisterIcons(const char* dllPath);
HICON GetPluginIcon(int resource);

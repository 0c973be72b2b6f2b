#include "config/icons.h"

#include "plugin/state.h"

bool IconLibraryPresent = false;

void RegisterIcons(const char*) {}

HICON GetPluginIcon(int resource) { return LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(resource)); }

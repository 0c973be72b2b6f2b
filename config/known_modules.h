// The table of module names counted as known, and the two services through
// which other plug-ins add to it.
//
// Threads: names are appended by whoever calls the services (any thread) and
// read by the tree fill's worker. Appends are serialised among themselves; a
// name is stored before the count that covers it is published, so a reader
// never meets a counted slot that is not yet filled.
#pragma once

#include "plugin/host_api.h"

const int kMaxKnownModules = 1024;

void AddKnownModule(const char* name);
// 1 when "UseKnownModList" reads 0 or the name is in the table, else 0.
int IsKnownModule(const char* name);
void FreeKnownModules();
int KnownModuleCount();

// "Korvane/RegisterModule": wParam an array of names, lParam their number.
HostResult RegisterModuleService(HostWParam names, HostLParam count);
// "Korvane/RegisterSingleModule": wParam one name.
HostResult RegisterSingleModuleService(HostWParam name, HostLParam unused);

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

// The list of the host's core modules that "CoreModules" starts with.
extern const char kDefaultCoreModules[];

void AddKnownModule(const char* name);
// 1 when "UseKnownModList" reads 0 or the name is in the table, else 0.
int IsKnownModule(const char* name);
void FreeKnownModules();
int KnownModuleCount();
// The name in the table's slot (in the order names arrived), or none past the count.
const char* KnownModuleAt(int index);

// "Korvane/RegisterModule": wParam an array of names, lParam their number.
HostResult RegisterModuleService(HostWParam names, HostLParam count);
// "Korvane/RegisterSingleModule": wParam one name.
HostResult RegisterSingleModuleService(HostWParam name, HostLParam unused);

// Splits the text of "CoreModules" into names and hands each to add, in order.
// Names are separated by runs of spaces, commas, CR and LF; a backslash right
// before a space puts that space into the name; any other backslash is an
// ordinary character. A name is carried whole whatever its length.
typedef void (*ModuleNameFn)(const char* name, void* user);
void ParseCoreModules(const char* text, ModuleNameFn add, void* user);

// Adds the names listed in the STRING settings of the NULL contact's module
// "KnownModules" (separated by commas and spaces); other settings are passed over.
void ReadKnownModulesLists();

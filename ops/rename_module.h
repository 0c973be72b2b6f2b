// Renaming a module of one contact: its settings move to the new module name.
#pragma once

#include "plugin/host_api.h"

// Moves every setting of the contact's module to the new name. Onto a module
// of that name the contact already holds, it first asks whether to merge
// (moved values replace same-named settings there); No changes nothing. A setting leaves the old module only once the
// host has stored it under the new one; BLOB settings move too. True when at
// least one setting moved. An empty or unchanged name changes nothing; a name
// the host cannot hold, and a module the contact holds nothing in, are
// reported and change nothing.
bool RenameModule(const char* oldName, const char* newName, HostContact contact);

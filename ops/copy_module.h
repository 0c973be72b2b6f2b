// Copying a module's settings from one contact to another.
#pragma once

#include "plugin/host_api.h"

// Writes the BYTE, WORD, DWORD and STRING settings the source holds in the
// module into the same module of the target, replacing same-named settings
// there and keeping the target's others. BLOB settings are not copied.
// Source and target may be the same contact.
void CopyModule(const char* module, HostContact source, HostContact target);

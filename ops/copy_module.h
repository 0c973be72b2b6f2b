// Copying a module's settings from one contact to another.
#pragma once

#include "plugin/host_api.h"

// Writes the BYTE, WORD, DWORD, STRING and BLOB settings the source holds in
// the module into the same module of the target, byte for byte, replacing
// same-named settings there and keeping the target's others.
// Source and target may be the same contact.
void CopyModule(const char* module, HostContact source, HostContact target);

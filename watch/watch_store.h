// The watch list kept in the database, so that watches outlive a restart:
// the NULL contact's setting "Watches" of module "Korvane", a STRING.
//
// The text is a version line "W1" and then one line per watch, each line
// ended by a line feed:
//   <contact>  TAB  M  TAB  <module>                    a whole module
//   <contact>  TAB  S  TAB  <module>  TAB  <setting>    one setting
// <contact> is the contact's handle in decimal (0 for the NULL contact).
// Names are written byte for byte except "%", TAB, CR, LF and every byte
// below 0x20 or from 0x7F on, which are written as "%" and two upper-case
// hexadecimal digits; so any byte a name may hold survives, and no name can
// break a line or a field. Lines that cannot be read are skipped.
//
// No window here: the host is reached through plugin/host.h only, so this
// builds natively too.
#pragma once

#include <string>
#include <vector>

#include "plugin/host_api.h"

struct StoredWatch {
    HostContact contact;
    std::string module;
    std::string setting;
    bool wholeModule;
};

std::string FormatWatches(const std::vector<StoredWatch>& watches);
// The watches the text names, in its order; nothing for a text of another version.
std::vector<StoredWatch> ParseWatches(const char* text);

// Writes the current watch list into "Watches".
void StoreWatches();
// The watch `found` (an index of the watch list) removed, or when kNoWatch the
// setting watched (setting none: the whole module); the list then stored.
void ToggleStoredWatch(HostContact contact, const char* module, const char* setting, int found);
// Every watch removed, and the empty list stored.
void RemoveAllStoredWatches();
// Adds the stored watches whose contact still exists (at start, once the
// modules are loaded); the others are dropped silently, and the setting
// then holds what was kept.
void LoadStoredWatches();

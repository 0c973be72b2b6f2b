// Replacing a setting the way the editors do: the old settings are deleted
// first, then the new value is written. A write the host does not store would
// leave the user with nothing, so what the deletes removed is put back then.
#pragma once

#include <initializer_list>

#include "db/records.h"

enum class Replaced {
    kStored,        // the new value is in the database
    kKeptOld,       // the write failed; what was deleted is back as it was
    kLost,          // the write failed, and so did putting something back
};

// Deletes each named setting that exists (a null or empty name is passed
// over), then writes the value under the setting's name. When the host does
// not store the write, every deleted setting is written back as it was read
// just before its delete.
Replaced DeleteThenWrite(HostContact contact, const char* module, std::initializer_list<const char*> deletes,
                         const char* setting, const SettingValue& value);

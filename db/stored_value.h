// A setting's value kept in memory by the plug-in itself (the undo journal,
// the compare window), independent of the host's copy. No window here.
#pragma once

#include <cstdint>
#include <string>

#include "db/records.h"

struct StoredValue {
    uint8_t type = kTypeDeleted;    // kTypeDeleted: the setting is absent
    uint32_t number = 0;            // BYTE, WORD and DWORD
    std::string bytes;              // a STRING's text without its zero, or a BLOB's bytes

    bool present() const { return type != kTypeDeleted; }
};

// A copy of a value handed to or read from the host.
StoredValue StoreValue(const SettingValue& value);
// A value record that points into the stored value (which must outlive it).
SettingValue ValueRecord(const StoredValue& value);
// Same type and same number, text or bytes.
bool SameValue(const StoredValue& a, const StoredValue& b);

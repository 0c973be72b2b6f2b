// The records of the journal: a value as it stood (or its absence), one
// change of a setting, a contact made or deleted, and a step of one user
// action. Plain data, no window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/records.h"
#include "db/stored_value.h"

// A setting's value, owned: the type and the number, or the whole text or
// BLOB bytes. An absent setting has type kTypeDeleted.
// The value as the host reads it now; absent when the get fails.
StoredValue ReadStored(HostContact contact, const char* module, const char* setting);
// Writes the value, or deletes the setting when it is absent; the host's result.
HostResult WriteStored(HostContact contact, const char* module, const char* setting, const StoredValue& value);

struct SettingChange {
    HostContact contact = 0;
    std::string module;
    std::string name;
    StoredValue before;
    StoredValue after;
};

enum class ChangeKind : uint8_t {
    kSetting,           // one setting written or deleted
    kContactAdded,      // "DB/Contact/Add" made the contact
    kContactDeleted,    // "DB/Contact/Delete" removed it, with what it held
};

struct Change {
    ChangeKind kind = ChangeKind::kSetting;
    SettingChange setting;                  // kSetting; for contacts only its contact
    std::vector<SettingChange> held;        // kContactDeleted: every setting, as before-values
};

struct Step {
    uint64_t id = 0;
    time_t time = 0;
    std::string label;
    bool tooLarge = false;      // dropped as it was recorded: it cannot be undone
    size_t bytes = 0;           // the memory its values and names take
    std::vector<Change> changes;
};

// The settings a step touched, a deleted contact's counting one each.
size_t SettingCount(const Step& step);
// The memory a change is charged with.
size_t ChangeBytes(const Change& change);

// Contacts made again, by the handle they had.
typedef std::unordered_map<HostContact, HostContact> ContactMap;

// Every record of the step that names one of the contacts names its new handle.
void RemapStep(Step* step, const ContactMap& moved);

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

// The change's contact, module and name as one text, to tell settings apart in a set.
std::string ChangeKey(const SettingChange& change);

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

// Where a change's record starts: its offset in the step's blocks taken one
// after the other.
typedef uint32_t RecordPlace;

// A step holds its changes packed: each change is one record of bytes in the
// step's blocks (a few, growing to 1 MiB each), its settings' modules named
// by their number in the step's own module table, so a change costs its
// names' and values' bytes and a few more, with no heap block of its own.
// Records are read back as Change records (ChangeAt) and added through
// AddChange or AddSettingWrite, which keep bytes and settings up to date.
struct Step {
    uint64_t id = 0;
    time_t time = 0;
    std::string label;
    bool tooLarge = false;      // dropped as it was recorded: it cannot be undone
    size_t bytes = 0;           // the memory the step holds: blocks, tables, label and the record itself
    size_t settings = 0;        // settings touched, a deleted contact's counting one each
    std::vector<std::vector<char>> blocks;
    std::vector<RecordPlace> blockStarts;   // where each block begins
    size_t lastBlockUsed = 0;   // bytes of the last block taken by records
    std::vector<RecordPlace> places;    // one per change, in the order of the command
    std::vector<std::string> modules;
    // The number of each module in modules, and the one named last, while changes are being added.
    std::unordered_map<std::string, uint32_t> moduleNumbers;
    uint32_t lastModule = 0;
};

// The settings a step touched, a deleted contact's counting one each.
size_t SettingCount(const Step& step);
size_t ChangeCount(const Step& step);
bool HasChanges(const Step& step);
// The change as it was added, copied out of its record.
Change ChangeAt(const Step& step, size_t index);
// Its kind and contact alone, read without copying the rest.
ChangeKind ChangeKindAt(const Step& step, size_t index);
HostContact ChangeContactAt(const Step& step, size_t index);

// A setting's contact, module (by its number in the step) and name, the
// name pointing into the step's record: which setting a change is about.
struct SettingKey {
    HostContact contact;
    uint32_t module;
    const char* name;
    uint32_t length;
};
SettingKey SettingKeyAt(const Step& step, size_t index);

// Appends a change; a deleted contact's held settings are taken as settings
// of that contact.
void AddChange(Step* step, const Change& change);
// Appends a setting's write (after: the value the host stored) or delete
// (none), straight from the values the write helpers hold.
void AddSettingWrite(Step* step, HostContact contact, const char* module, const char* name, const StoredValue& before,
                     const SettingValue* after);
// Appends the index'th change of another step as it is.
void CopyChange(const Step& from, size_t index, Step* to);
// The changes in the opposite order.
void ReverseChanges(Step* step);
// Room for about this many changes' places, so a long step does not move them as it grows.
void ExpectChanges(Step* step, size_t changes);
// No change takes fewer bytes than this, its record and its place together.
const size_t kSmallestRecordBytes = 17;
// Frees every record (the step stays, empty).
void DropChanges(Step* step);
// Done adding: the tables used only while adding are freed, the last block
// and the places trimmed, and bytes counted anew from what is held.
void SealStep(Step* step);

// Contacts made again, by the handle they had.
typedef std::unordered_map<HostContact, HostContact> ContactMap;

// Every record of the step that names one of the contacts names its new handle.
void RemapStep(Step* step, const ContactMap& moved);

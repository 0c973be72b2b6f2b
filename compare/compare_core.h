// The comparison behind the compare window: each side's settings read into a
// sorted list, and the two lists merged into rows, one per module and setting
// name, each with its state. No window here: it builds natively too.
//
// A side is a contact (the NULL contact included), the entire database, or a
// settings text file, optionally narrowed to one module. Settings are matched
// by block, module and name, byte for byte. The block is the contact's label
// ("Settings" for the NULL contact) on the entire database's side and the
// header text on a file's side; when one side is a single contact, blocks
// are not compared and every setting of the other side counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/records.h"
#include "db/stored_value.h"

// A value copied out of the host or a file; type 0 when the side has none.

struct CompareEntry {
    std::string block;
    std::string module;
    std::string name;
    StoredValue value;
};

enum SideKind { kSideContact, kSideDatabase, kSideFile };

struct CompareSide {
    SideKind kind = kSideContact;
    HostContact contact = 0;    // kSideContact
    std::string module;         // empty: every module
    std::string path;           // kSideFile
};

// The contact behind each block of an entire-database side.
typedef std::vector<std::pair<std::string, HostContact>> BlockContacts;

struct SideSettings {
    std::vector<CompareEntry> entries;      // in the order read; MergeSides sorts them
    BlockContacts contacts;
    int skippedLines = 0;       // lines of a file that the import would skip
    bool opened = true;         // false: the file could not be read
};

// Asked between modules (and every few hundred lines of a file): false stops
// the reading. Progress counts modules, or kilobytes of a file.
struct CompareControl {
    void* context = nullptr;
    bool (*goOn)(void* context) = nullptr;
    void (*progress)(void* context, unsigned done, unsigned total) = nullptr;
};

// Reads one side whole; false when stopped.
bool ReadSide(const CompareSide& side, const CompareControl& control, SideSettings* settings);

// The block of a contact as both sides name it: "Settings", or its label with
// line breaks as spaces; a label met before gets " #2", " #3" and so on.
std::string BlockName(const std::string& label, std::vector<std::string>* seen);

enum RowState { kOnlyLeft, kOnlyRight, kDifferentValue, kDifferentType, kEqual, kStateCount };

struct CompareRow {
    std::string block;
    std::string module;
    std::string name;
    StoredValue left;
    StoredValue right;
};

RowState StateOf(const CompareRow& row);
// Byte-wise order of block, module and name: the order of the merged rows.
bool KeyLess(const std::string& blockA, const std::string& moduleA, const std::string& nameA,
             const std::string& blockB, const std::string& moduleB, const std::string& nameB);

// Sorts both sides (a setting met twice counts as its last value, as an
// import would leave it) and merges them into rows in key order; the entries
// are moved out. Blocks are dropped first when either side is a single contact.
std::vector<CompareRow> MergeSides(const CompareSide& leftSide, SideSettings* left, const CompareSide& rightSide,
                                   SideSettings* right);

// Both sides read and merged; false when stopped.
bool CompareSides(const CompareSide& leftSide, const CompareSide& rightSide, const CompareControl& control,
                  SideSettings* left, SideSettings* right, std::vector<CompareRow>* rows);

// False when either side is a single contact: blocks are then not compared.
bool BlocksCompared(const CompareSide& left, const CompareSide& right);
// Whether a side that is the database covers a change of this contact and module.
bool SideCovers(const CompareSide& side, HostContact contact, const char* module);
// The block a change of this contact falls in on a database side: empty for a
// single contact, and for a side of the entire database the block the side
// knows the contact by; false when it knows none.
bool BlockOfContact(const CompareSide& side, const SideSettings& settings, HostContact contact, std::string* block);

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
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/records.h"
#include "db/stored_value.h"

// The block, module and setting names a side met, each held once: a side of
// millions of settings repeats a few thousand names, and its entries refer to
// them by number.
struct NameTable {
    std::vector<std::string> texts;
    std::unordered_map<std::string, uint32_t> numbers;
};

uint32_t NameNumber(NameTable* table, const char* text);

// One setting read, its names as numbers in its side's table; a value copied
// out of the host or a file.
struct CompareEntry {
    uint32_t block;
    uint32_t module;
    uint32_t name;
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
    NameTable names;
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
typedef std::unordered_map<std::string, int> BlocksSeen;
std::string BlockName(const std::string& label, BlocksSeen* seen);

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

// The merged sides: the rows in key order and how many settings are in each
// state. Equal settings are only counted unless they were asked for.
struct CompareResult {
    std::vector<CompareRow> rows;
    int counts[kStateCount] = {};
    bool equalKept = false;
};

// Sorts both sides (a setting met twice counts as its last value, as an
// import would leave it) and merges them into rows in key order; the entries
// are freed. Blocks are dropped first when either side is a single contact.
CompareResult MergeSides(const CompareSide& leftSide, SideSettings* left, const CompareSide& rightSide,
                         SideSettings* right, bool keepEqual);

// Both sides read and merged; false when stopped.
bool CompareSides(const CompareSide& leftSide, const CompareSide& rightSide, const CompareControl& control,
                  bool keepEqual, SideSettings* left, SideSettings* right, CompareResult* result);

// False when either side is a single contact: blocks are then not compared.
bool BlocksCompared(const CompareSide& left, const CompareSide& right);
// Whether a side that is the database covers a change of this contact and module.
bool SideCovers(const CompareSide& side, HostContact contact, const char* module);
// The block a change of this contact falls in on a database side: empty for a
// single contact, and for a side of the entire database the block the side
// knows the contact by; false when it knows none.
bool BlockOfContact(const CompareSide& side, const SideSettings& settings, HostContact contact, std::string* block);

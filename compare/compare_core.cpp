/*
 * Reads two sets of settings into lists of entries and merges them into rows that show where they
 * differ. CompareSides drives it: ReadSide fills a SideSettings from the host or a file, with
 * NameNumber turning names into numbers on the way, then MergeSides sorts both lists and walks
 * them in step. Blocks have to be dropped before sorting, because sorting renumbers the names and
 * empties the lookup that NameNumber relies on. The last functions tell whether a later change
 * falls on a side, and in which block.
 */
#include "compare/compare_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"
#include "transfer/settings_text.h"

namespace {

const unsigned kSettingsPerCheck = 512;     // file settings read between two looks at goOn

// Without a goOn callback the reading cannot be stopped and runs to its end.
bool GoOn(const CompareControl& control) { return !control.goOn || control.goOn(control.context); }

void Progress(const CompareControl& control, unsigned done, unsigned total) {
    if (control.progress) control.progress(control.context, done, total);
}

// Every setting the contact holds in the module, in the host's order.
void ReadModule(HostContact contact, const char* module, uint32_t block, SideSettings* settings) {
    NameList names = {};
    ListSettings(contact, module, &names);
    uint32_t moduleNumber = NameNumber(&settings->names, module);
    for (const NameNode* node = names.head; node; node = node->next) {
        ReadValue read(contact, module, node->text);
        // A value that cannot be read, or whose type has no name, is left out, so the merge treats
        // it as if the side did not hold it.
        if (!read.ok() || !TypeName(read.value().type)) continue;
        settings->entries.push_back(
            CompareEntry{block, moduleNumber, NameNumber(&settings->names, node->text), StoreValue(read.value())});
    }
    FreeNameList(&names);
}

// The modules a contact side reads: the one named, or every module of the database.
bool ReadContact(HostContact contact, const CompareSide& side, const std::string& block, const NameList& modules,
                 const CompareControl& control, SideSettings* settings) {
    uint32_t blockNumber = NameNumber(&settings->names, block.c_str());
    if (!side.module.empty()) {
        ReadModule(contact, side.module.c_str(), blockNumber, settings);
        return GoOn(control);
    }
    // The list covers the whole database, so a module in which this contact has no settings simply
    // adds no entries.
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (!GoOn(control)) return false;
        ReadModule(contact, module->text, blockNumber, settings);
    }
    return true;
}

std::vector<HostContact> AllContacts() {
    // The NULL contact is put in by hand: 0 is what ends the walk below, so the walk cannot
    // deliver it.
    std::vector<HostContact> contacts(1, 0);
    for (HostContact c = FirstContact(); c; c = NextContact(c)) contacts.push_back(c);
    return contacts;
}

bool ReadDatabase(const CompareSide& side, const NameList& modules, const CompareControl& control,
                  SideSettings* settings) {
    std::vector<HostContact> contacts = AllContacts();
    // Shared by all contacts of this reading, so the number a repeated label gets depends on the
    // order of the walk.
    BlocksSeen seen;
    unsigned total = static_cast<unsigned>(contacts.size());
    for (unsigned i = 0; i < total; ++i) {
        char label[kContactLabelSize] = "Settings";
        if (contacts[i] != 0) ContactLabel(contacts[i], label, sizeof label);
        std::string block = BlockName(label, &seen);
        settings->contacts.emplace_back(block, contacts[i]);
        if (!ReadContact(contacts[i], side, block, modules, control, settings)) return false;
        Progress(control, i + 1, total);
    }
    return true;
}

// What the visitor's callbacks share while one file is read: the block of the last header met, the
// labels seen so far and whether the user has stopped the run.
struct FileReading {
    const CompareSide* side;
    const CompareControl* control;
    SideSettings* settings;
    BlocksSeen seen;
    uint32_t block = 0;
    unsigned sinceCheck = 0;
    bool stopped = false;
};

void OnFileBlock(void* context, const char* label) {
    FileReading* reading = static_cast<FileReading*>(context);
    reading->block = NameNumber(&reading->settings->names, BlockName(label, &reading->seen).c_str());
}

void OnFileSetting(void* context, const char* module, const char* name, const SettingValue& value) {
    FileReading* reading = static_cast<FileReading*>(context);
    // The callback returns nothing, so it cannot end the visit; after a stop the remaining
    // settings are passed over here.
    if (reading->stopped) return;
    // Counted before the module filter, so a file with few settings of the wanted module still
    // looks at goOn regularly.
    if (++reading->sinceCheck >= kSettingsPerCheck) {
        reading->sinceCheck = 0;
        reading->stopped = !GoOn(*reading->control);
    }
    if (!reading->side->module.empty() && reading->side->module != module) return;
    NameTable* names = &reading->settings->names;
    reading->settings->entries.push_back(
        CompareEntry{reading->block, NameNumber(names, module), NameNumber(names, name), StoreValue(value)});
}

void OnFileSkipped(void* context, const char*) { ++static_cast<FileReading*>(context)->settings->skippedLines; }

bool ReadFileSide(const CompareSide& side, const CompareControl& control, SideSettings* settings) {
    FILE* file = fopen(side.path.c_str(), "rb");
    if (!file) {
        // An unreadable file is not a stop: the side stays empty, the comparison goes on, and
        // opened tells the window to say so.
        settings->opened = false;
        return GoOn(control);
    }
    FileReading reading;
    // Settings that come before any header belong to the empty block.
    reading.block = NameNumber(&settings->names, "");
    reading.side = &side;
    reading.control = &control;
    reading.settings = settings;
    SettingsTextVisitor visitor = {&reading, OnFileBlock, OnFileSetting, OnFileSkipped};
    // UTF-16 text, or bytes that cannot all be read, count as a file not read.
    if (!VisitSettingsFile(file, visitor)) settings->opened = false;
    fclose(file);
    Progress(control, 1, 1);
    return !reading.stopped && GoOn(control);
}

// Renumbers the side's names in byte order of their texts, and its entries
// with them, so that sorting compares numbers instead of texts. The table
// then only turns numbers into texts.
void NumberInOrder(SideSettings* side) {
    // With texts "b", "", "a" the order becomes 1, 2, 0, so place is 2, 0, 1: an entry that held 0
    // for "b" now holds 2, the index of "b" in the sorted texts.
    std::vector<std::string>& texts = side->names.texts;
    std::vector<uint32_t> order(texts.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
    std::vector<uint32_t> place(texts.size());
    std::vector<std::string> sorted(texts.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
        place[order[i]] = i;
        sorted[i].swap(texts[order[i]]);
    }
    texts.swap(sorted);
    // The lookup still holds the old numbers. Once it is emptied, NameNumber must not be used on
    // this table: it would add a known text a second time under a new number.
    std::unordered_map<std::string, uint32_t>().swap(side->names.numbers);
    for (CompareEntry& entry : side->entries) {
        entry.block = place[entry.block];
        entry.module = place[entry.module];
        entry.name = place[entry.name];
    }
}

// Matches the order of the texts only after NumberInOrder, and only for two entries of the same
// side.
bool EntryLess(const CompareEntry& a, const CompareEntry& b) {
    if (a.block != b.block) return a.block < b.block;
    if (a.module != b.module) return a.module < b.module;
    return a.name < b.name;
}

bool SameKey(const CompareEntry& a, const CompareEntry& b) {
    return a.name == b.name && a.module == b.module && a.block == b.block;
}

// Sorted by key; of a key met twice the last one read stays.
void SortEntries(SideSettings* side) {
    NumberInOrder(side);
    std::vector<CompareEntry>* entries = &side->entries;
    // Stable, so that entries with the same key stay in the order read and the last of them is the
    // one to keep.
    std::stable_sort(entries->begin(), entries->end(), EntryLess);
    size_t kept = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        // Skipped when the next entry has the same key. For keys A, A, B the first is passed over,
        // the second moves to place 0 and B to place 1, and two entries are kept.
        if (i + 1 < entries->size() && SameKey((*entries)[i], (*entries)[i + 1])) continue;
        if (kept != i) (*entries)[kept] = std::move((*entries)[i]);
        ++kept;
    }
    entries->resize(kept);
}

// Gives all entries the empty block, so settings of different contacts can end up with the same
// key; SortEntries then keeps the one read last. Must run before SortEntries, while NameNumber
// still works.
void DropBlocks(SideSettings* side) {
    uint32_t none = NameNumber(&side->names, "");
    for (CompareEntry& entry : side->entries) entry.block = none;
}

// The order of two entries of different sides, by their texts.
int CompareAcross(const SideSettings& a, const CompareEntry& x, const SideSettings& b, const CompareEntry& y) {
    // Each side numbers its names on its own, so numbers of different sides cannot be compared.
    // The texts compare byte by byte, which agrees with the order both sides were sorted in.
    const std::vector<std::string>& textsA = a.names.texts;
    const std::vector<std::string>& textsB = b.names.texts;
    int order = textsA[x.block].compare(textsB[y.block]);
    if (order == 0) order = textsA[x.module].compare(textsB[y.module]);
    if (order == 0) order = textsA[x.name].compare(textsB[y.name]);
    return order;
}

// Moves the value out of the entry, so an entry can give its value to one row only. The names are
// copied, since other entries refer to the same texts.
CompareRow RowOf(const SideSettings& side, CompareEntry* entry, bool left) {
    CompareRow row;
    row.block = side.names.texts[entry->block];
    row.module = side.names.texts[entry->module];
    row.name = side.names.texts[entry->name];
    (left ? row.left : row.right) = std::move(entry->value);
    return row;
}

template <typename T>
void Release(T* container) {
    // Swapping with an empty container gives the memory back; clear() would keep a vector's
    // capacity.
    T().swap(*container);
}

}  // namespace

uint32_t NameNumber(NameTable* table, const char* text) {
    // The number offered is the next free index in texts. For a known text emplace changes nothing
    // and returns the number it already has, so numbers and texts stay in step.
    auto known = table->numbers.emplace(text, static_cast<uint32_t>(table->texts.size()));
    if (known.second) table->texts.push_back(known.first->first);
    return known.first->second;
}

std::string BlockName(const std::string& label, BlocksSeen* seen) {
    std::string name = label;
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    // Counted after the line breaks are replaced, so labels that differ only there share one
    // count. Three contacts labelled "Ann" become "Ann", "Ann #2" and "Ann #3".
    int times = (*seen)[name]++;
    return times == 0 ? name : name + " #" + std::to_string(times + 1);
}

bool ReadSide(const CompareSide& side, const CompareControl& control, SideSettings* settings) {
    if (side.kind == kSideFile) return ReadFileSide(side, control, settings);
    NameList modules = {};
    // Listed once for all contacts, and not at all when the side is narrowed to one module.
    if (side.module.empty()) ListModules(&modules);
    bool done;
    if (side.kind == kSideDatabase) {
        done = ReadDatabase(side, modules, control, settings);
    } else {
        done = ReadContact(side.contact, side, std::string(), modules, control, settings);
        Progress(control, 1, 1);
    }
    FreeNameList(&modules);
    return done;
}

// A missing side is looked for before types are compared, or it would pass for a different type. A
// row that neither side holds comes out as kOnlyLeft, so callers drop such rows before counting.
RowState StateOf(const CompareRow& row) {
    if (row.right.type == kTypeDeleted) return kOnlyLeft;
    if (row.left.type == kTypeDeleted) return kOnlyRight;
    if (row.left.type != row.right.type) return kDifferentType;
    return SameValue(row.left, row.right) ? kEqual : kDifferentValue;
}

// Must order rows just as MergeSides does, since the window finds rows by binary search with it.
bool KeyLess(const std::string& blockA, const std::string& moduleA, const std::string& nameA,
             const std::string& blockB, const std::string& moduleB, const std::string& nameB) {
    int block = blockA.compare(blockB);
    if (block != 0) return block < 0;
    int module = moduleA.compare(moduleB);
    if (module != 0) return module < 0;
    return nameA.compare(nameB) < 0;
}

CompareResult MergeSides(const CompareSide& leftSide, SideSettings* left, const CompareSide& rightSide,
                         SideSettings* right, bool keepEqual) {
    if (!BlocksCompared(leftSide, rightSide)) {
        DropBlocks(left);
        DropBlocks(right);
    }
    SortEntries(left);
    SortEntries(right);
    CompareResult result;
    result.equalKept = keepEqual;
    std::vector<CompareEntry>& lefts = left->entries;
    std::vector<CompareEntry>& rights = right->entries;
    size_t l = 0, r = 0;
    while (l < lefts.size() || r < rights.size()) {
        // A side that has run out counts as greater, so the rest of the other side follows as rows
        // of its own. Left a, b and right b, c give a only left, b on both, c only right.
        int order = l == lefts.size() ? 1 : r == rights.size() ? -1 : CompareAcross(*left, lefts[l], *right, rights[r]);
        if (order < 0) {
            ++result.counts[kOnlyLeft];
            result.rows.push_back(RowOf(*left, &lefts[l++], true));
        } else if (order > 0) {
            ++result.counts[kOnlyRight];
            result.rows.push_back(RowOf(*right, &rights[r++], false));
        } else {
            CompareEntry& a = lefts[l++];
            CompareEntry& b = rights[r++];
            if (a.value.type != b.value.type) {
                ++result.counts[kDifferentType];
            } else if (!SameValue(a.value, b.value)) {
                ++result.counts[kDifferentValue];
            } else {
                ++result.counts[kEqual];
                // Already counted, so the total of equal settings is right even when they get no
                // row.
                if (!keepEqual) continue;
            }
            CompareRow row = RowOf(*left, &a, true);
            row.right = std::move(b.value);
            result.rows.push_back(std::move(row));
        }
    }
    // The rows now own the values and copies of the names. The contacts, the skipped lines and
    // opened stay, as the window still needs them.
    Release(&left->entries);
    Release(&right->entries);
    Release(&left->names.texts);
    Release(&right->names.texts);
    return result;
}

bool CompareSides(const CompareSide& leftSide, const CompareSide& rightSide, const CompareControl& control,
                  bool keepEqual, SideSettings* left, SideSettings* right, CompareResult* result) {
    // When the left side is stopped the right one is not read, and result is left untouched.
    if (!ReadSide(leftSide, control, left) || !ReadSide(rightSide, control, right)) return false;
    *result = MergeSides(leftSide, left, rightSide, right, keepEqual);
    return true;
}

bool BlocksCompared(const CompareSide& left, const CompareSide& right) {
    return left.kind != kSideContact && right.kind != kSideContact;
}

// A file side covers nothing, because a change in the database does not alter the file.
bool SideCovers(const CompareSide& side, HostContact contact, const char* module) {
    if (side.kind == kSideFile) return false;
    if (side.kind == kSideContact && side.contact != contact) return false;
    return side.module.empty() || side.module == module;
}

bool BlockOfContact(const CompareSide& side, const SideSettings& settings, HostContact contact, std::string* block) {
    block->clear();
    if (side.kind == kSideContact) return side.contact == contact;
    if (side.kind != kSideDatabase) return false;
    // These are the contacts met when the side was read; one added since then is not found, and
    // the block stays empty.
    for (const auto& known : settings.contacts) {
        if (known.second == contact) {
            *block = known.first;
            return true;
        }
    }
    return false;
}

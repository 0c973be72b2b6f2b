#include "compare/compare_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "plugin/host.h"
#include "transfer/settings_text.h"

namespace {

const unsigned kSettingsPerCheck = 512;     // file settings read between two looks at goOn

bool GoOn(const CompareControl& control) { return !control.goOn || control.goOn(control.context); }

void Progress(const CompareControl& control, unsigned done, unsigned total) {
    if (control.progress) control.progress(control.context, done, total);
}

// Every setting the contact holds in the module, in the host's order.
void ReadModule(HostContact contact, const char* module, const std::string& block, std::vector<CompareEntry>* entries) {
    NameList names = {};
    ListSettings(contact, module, &names);
    for (const NameNode* node = names.head; node; node = node->next) {
        ReadValue read(contact, module, node->text);
        if (!read.ok() || !TypeName(read.value().type)) continue;
        CompareEntry entry;
        entry.block = block;
        entry.module = module;
        entry.name = node->text;
        entry.value = StoreValue(read.value());
        entries->push_back(std::move(entry));
    }
    FreeNameList(&names);
}

// The modules a contact side reads: the one named, or every module of the database.
bool ReadContact(HostContact contact, const CompareSide& side, const std::string& block, const NameList& modules,
                 const CompareControl& control, std::vector<CompareEntry>* entries) {
    if (!side.module.empty()) {
        ReadModule(contact, side.module.c_str(), block, entries);
        return GoOn(control);
    }
    for (const NameNode* module = modules.head; module; module = module->next) {
        if (!GoOn(control)) return false;
        ReadModule(contact, module->text, block, entries);
    }
    return true;
}

HostContact ContactAfter(HostContact contact) {
    HostResult next = contact ? CallHostService("DB/Contact/FindNext", contact, 0)
                              : CallHostService("DB/Contact/FindFirst", 0, 0);
    return next == kServiceNotFound ? 0 : static_cast<HostContact>(next);
}

std::vector<HostContact> AllContacts() {
    std::vector<HostContact> contacts(1, 0);
    for (HostContact c = ContactAfter(0); c; c = ContactAfter(c)) contacts.push_back(c);
    return contacts;
}

bool ReadDatabase(const CompareSide& side, const NameList& modules, const CompareControl& control,
                  SideSettings* settings) {
    std::vector<HostContact> contacts = AllContacts();
    std::vector<std::string> seen;
    unsigned total = static_cast<unsigned>(contacts.size());
    for (unsigned i = 0; i < total; ++i) {
        char label[kContactLabelSize] = "Settings";
        if (contacts[i] != 0) ContactLabel(contacts[i], label, sizeof label);
        std::string block = BlockName(label, &seen);
        settings->contacts.emplace_back(block, contacts[i]);
        if (!ReadContact(contacts[i], side, block, modules, control, &settings->entries)) return false;
        Progress(control, i + 1, total);
    }
    return true;
}

struct FileReading {
    const CompareSide* side;
    const CompareControl* control;
    SideSettings* settings;
    std::vector<std::string> seen;
    std::string block;
    unsigned sinceCheck = 0;
    bool stopped = false;
};

void OnFileBlock(void* context, const char* label) {
    FileReading* reading = static_cast<FileReading*>(context);
    reading->block = BlockName(label, &reading->seen);
}

void OnFileSetting(void* context, const char* module, const char* name, const SettingValue& value) {
    FileReading* reading = static_cast<FileReading*>(context);
    if (reading->stopped) return;
    if (++reading->sinceCheck >= kSettingsPerCheck) {
        reading->sinceCheck = 0;
        reading->stopped = !GoOn(*reading->control);
    }
    if (!reading->side->module.empty() && reading->side->module != module) return;
    CompareEntry entry;
    entry.block = reading->block;
    entry.module = module;
    entry.name = name;
    entry.value = StoreValue(value);
    reading->settings->entries.push_back(std::move(entry));
}

void OnFileSkipped(void* context, const char*) { ++static_cast<FileReading*>(context)->settings->skippedLines; }

bool ReadFileSide(const CompareSide& side, const CompareControl& control, SideSettings* settings) {
    FILE* file = fopen(side.path.c_str(), "rb");
    if (!file) {
        settings->opened = false;
        return GoOn(control);
    }
    FileReading reading;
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

bool EntryLess(const CompareEntry& a, const CompareEntry& b) {
    return KeyLess(a.block, a.module, a.name, b.block, b.module, b.name);
}

bool SameKey(const CompareEntry& a, const CompareEntry& b) {
    return a.name == b.name && a.module == b.module && a.block == b.block;
}

// Sorted by key; of a key met twice the last one read stays.
void SortEntries(std::vector<CompareEntry>* entries) {
    std::stable_sort(entries->begin(), entries->end(), EntryLess);
    size_t kept = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
        if (i + 1 < entries->size() && SameKey((*entries)[i], (*entries)[i + 1])) continue;
        if (kept != i) (*entries)[kept] = std::move((*entries)[i]);
        ++kept;
    }
    entries->resize(kept);
}

void DropBlocks(std::vector<CompareEntry>* entries) {
    for (CompareEntry& entry : *entries) entry.block.clear();
}

CompareRow RowOf(CompareEntry* entry, bool left) {
    CompareRow row;
    row.block = std::move(entry->block);
    row.module = std::move(entry->module);
    row.name = std::move(entry->name);
    (left ? row.left : row.right) = std::move(entry->value);
    return row;
}

}  // namespace

std::string BlockName(const std::string& label, std::vector<std::string>* seen) {
    std::string name = label;
    std::replace(name.begin(), name.end(), '\r', ' ');
    std::replace(name.begin(), name.end(), '\n', ' ');
    int times = static_cast<int>(std::count(seen->begin(), seen->end(), name));
    seen->push_back(name);
    return times == 0 ? name : name + " #" + std::to_string(times + 1);
}

bool ReadSide(const CompareSide& side, const CompareControl& control, SideSettings* settings) {
    if (side.kind == kSideFile) return ReadFileSide(side, control, settings);
    NameList modules = {};
    if (side.module.empty()) ListModules(&modules);
    bool done;
    if (side.kind == kSideDatabase) {
        done = ReadDatabase(side, modules, control, settings);
    } else {
        done = ReadContact(side.contact, side, std::string(), modules, control, &settings->entries);
        Progress(control, 1, 1);
    }
    FreeNameList(&modules);
    return done;
}

RowState StateOf(const CompareRow& row) {
    if (row.right.type == kTypeDeleted) return kOnlyLeft;
    if (row.left.type == kTypeDeleted) return kOnlyRight;
    if (row.left.type != row.right.type) return kDifferentType;
    return SameValue(row.left, row.right) ? kEqual : kDifferentValue;
}

bool KeyLess(const std::string& blockA, const std::string& moduleA, const std::string& nameA,
             const std::string& blockB, const std::string& moduleB, const std::string& nameB) {
    int block = blockA.compare(blockB);
    if (block != 0) return block < 0;
    int module = moduleA.compare(moduleB);
    if (module != 0) return module < 0;
    return nameA.compare(nameB) < 0;
}

std::vector<CompareRow> MergeSides(const CompareSide& leftSide, SideSettings* left, const CompareSide& rightSide,
                                   SideSettings* right) {
    if (!BlocksCompared(leftSide, rightSide)) {
        DropBlocks(&left->entries);
        DropBlocks(&right->entries);
    }
    SortEntries(&left->entries);
    SortEntries(&right->entries);
    std::vector<CompareRow> rows;
    rows.reserve(std::max(left->entries.size(), right->entries.size()));
    size_t l = 0, r = 0;
    while (l < left->entries.size() || r < right->entries.size()) {
        if (r == right->entries.size() || (l < left->entries.size() && EntryLess(left->entries[l], right->entries[r]))) {
            rows.push_back(RowOf(&left->entries[l++], true));
        } else if (l == left->entries.size() || EntryLess(right->entries[r], left->entries[l])) {
            rows.push_back(RowOf(&right->entries[r++], false));
        } else {
            CompareRow row = RowOf(&left->entries[l++], true);
            row.right = std::move(right->entries[r++].value);
            rows.push_back(std::move(row));
        }
    }
    left->entries.clear();
    right->entries.clear();
    return rows;
}

bool CompareSides(const CompareSide& leftSide, const CompareSide& rightSide, const CompareControl& control,
                  SideSettings* left, SideSettings* right, std::vector<CompareRow>* rows) {
    if (!ReadSide(leftSide, control, left) || !ReadSide(rightSide, control, right)) return false;
    *rows = MergeSides(leftSide, left, rightSide, right);
    return true;
}

bool BlocksCompared(const CompareSide& left, const CompareSide& right) {
    return left.kind != kSideContact && right.kind != kSideContact;
}

bool SideCovers(const CompareSide& side, HostContact contact, const char* module) {
    if (side.kind == kSideFile) return false;
    if (side.kind == kSideContact && side.contact != contact) return false;
    return side.module.empty() || side.module == module;
}

bool BlockOfContact(const CompareSide& side, const SideSettings& settings, HostContact contact, std::string* block) {
    block->clear();
    if (side.kind == kSideContact) return side.contact == contact;
    if (side.kind != kSideDatabase) return false;
    for (const auto& known : settings.contacts) {
        if (known.second == contact) {
            *block = known.first;
            return true;
        }
    }
    return false;
}

/*
 * Stores a step's changes as packed records in growing blocks of bytes, and reads and writes
 * single settings through the host. A writer works out the record's exact size, takes that much
 * from Room and fills it; a reader walks the same fields in the same order, so the size, Put, Take
 * and Skip functions must change together. The step's places give the records their order, and its
 * modules table gives each module name a number used in the records. The byte total is adjusted as
 * a step grows and counted anew when it is sealed or emptied.
 */
#include "undo/step.h"

#include <algorithm>
#include <cstring>

#include "db/read_value.h"
#include "plugin/host.h"

StoredValue ReadStored(HostContact contact, const char* module, const char* setting) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return StoredValue();
    return StoreValue(read.value());
}

// The zero bytes keep the parts apart: module ab with name c and module a with name bc would
// otherwise give the same key.
std::string ChangeKey(const SettingChange& change) {
    std::string key = std::to_string(change.contact);
    key += '\0';
    key += change.module;
    key += '\0';
    key += change.name;
    return key;
}

HostResult WriteStored(HostContact contact, const char* module, const char* setting, const StoredValue& value) {
    // An absent value is restored by deleting the setting: there is nothing to write.
    if (!value.present()) {
        SettingQuery query;
        query.module = module;
        query.setting = setting;
        query.value = nullptr;
        return CallHostService("DB/Contact/DeleteSetting", contact, reinterpret_cast<HostLParam>(&query));
    }
    SettingWrite write;
    write.module = module;
    write.setting = setting;
    write.value = ValueRecord(value);
    return CallHostService("DB/Contact/WriteSetting", contact, reinterpret_cast<HostLParam>(&write));
}

namespace {

// A record: kind (1 byte), contact, module number (a count), name (its
// length as a count, then its bytes), then for a setting the value before and
// the value after, for a deleted contact the count of its settings and each
// as module number, name and value before. A value: its type (1), then the
// number (4) or the length (a count) and the bytes; an absent value has no
// more. A count takes 7 bits a byte, low bits first, the top bit telling that
// more follow: names, short values and module numbers take one byte.
const size_t kFirstBlockSize = 256;
const size_t kLargestBlockSize = 1024 * 1024;
// What the heap adds to each block it hands out: its head, and the rounding up.
const size_t kHeapHead = 16;
// A string keeps up to this many characters inside itself, without a heap block.
const size_t kInlineText = 15;

// Capacity and not length is what the heap holds: a capacity of 31 counts 31 + 1 + 16 = 48 bytes,
// one of 15 or less counts nothing.
size_t TextHeap(const std::string& text) { return text.capacity() > kInlineText ? text.capacity() + 1 + kHeapHead : 0; }

size_t VectorHeap(size_t capacity, size_t element) { return capacity ? capacity * element + kHeapHead : 0; }

// A node of the module table's index, and its share of the buckets.
size_t IndexEntryBytes(const std::string& module) {
    return sizeof(void*) + sizeof(size_t) + sizeof(std::pair<const std::string, uint32_t>) + kHeapHead +
           TextHeap(module);
}

size_t IndexBytes(const Step& step) {
    size_t bytes = VectorHeap(step.moduleNumbers.bucket_count(), sizeof(void*));
    for (const auto& entry : step.moduleNumbers) bytes += IndexEntryBytes(entry.first);
    return bytes;
}

// Works from capacities, which are what the heap really holds. Room, ModuleNumber and
// ExpectChanges add the same terms as the step grows, so a container added to Step has to be
// counted in both ways.
size_t CountBytes(const Step& step) {
    size_t bytes = sizeof(Step) + TextHeap(step.label);
    bytes += VectorHeap(step.blocks.capacity(), sizeof(std::vector<char>));
    for (const std::vector<char>& block : step.blocks) bytes += VectorHeap(block.capacity(), 1);
    bytes += VectorHeap(step.blockStarts.capacity(), sizeof(RecordPlace));
    bytes += VectorHeap(step.places.capacity(), sizeof(RecordPlace));
    bytes += VectorHeap(step.modules.capacity(), sizeof(std::string));
    for (const std::string& module : step.modules) bytes += TextHeap(module);
    return bytes + IndexBytes(step);
}

// ---- writing a record ----

size_t CountSize(size_t count) {
    size_t size = 1;
    // Seven bits fit a byte: 127 takes one, 128 takes two, 16384 takes three.
    for (; count >= 0x80; count >>= 7) ++size;
    return size;
}

size_t TextSize(size_t length) { return CountSize(length) + length; }

// A value's record: its type, then nothing for none, the text or bytes with
// their length, or a number in 4 bytes.
size_t ValueSize(uint8_t type, size_t length) {
    // Bytes and words take the 4 bytes of a number too. A string abc takes 1 + 1 + 3 = 5 bytes.
    switch (type) {
        case kTypeDeleted: return 1;
        case kTypeString:
        case kTypeBlob: return 1 + TextSize(length);
        default: return 1 + 4;
    }
}

size_t StoredSize(const StoredValue& value) { return ValueSize(value.type, value.bytes.size()); }

// The value as StoreValue would keep it: its type, and its length for text and bytes.
uint8_t RecordType(const SettingValue* value) {
    // A null value is a delete, and a type not listed is recorded as one too, so AddSettingWrite
    // meets only types it can write.
    if (!value) return kTypeDeleted;
    switch (value->type) {
        case kTypeByte:
        case kTypeWord:
        case kTypeDword:
        case kTypeString:
        case kTypeBlob: return value->type;
        default: return kTypeDeleted;
    }
}

size_t ValueLength(const SettingValue& value) {
    if (value.type == kTypeString) return value.text ? strlen(value.text) : 0;
    return value.blobBytes ? value.blob.length : 0;
}

void PutByte(char** at, uint8_t byte) { *(*at)++ = static_cast<char>(byte); }

void Put32(char** at, uint32_t number) {
    memcpy(*at, &number, 4);
    *at += 4;
}

void PutCount(char** at, size_t count) {
    // 300 becomes 0xAC, its low seven bits 44 with the top bit set, then 0x02. TakeCount puts them
    // together as 44 + (2 << 7).
    for (; count >= 0x80; count >>= 7) *(*at)++ = static_cast<char>((count & 0x7F) | 0x80);
    *(*at)++ = static_cast<char>(count);
}

// Names and most values are short: copied here, they cost less than a call
// of the runtime's memcpy.
const size_t kShortText = 32;

// No ending zero is written; the length in front is what delimits the text, so blobs with zero
// bytes go through unchanged.
void PutText(char** at, const char* text, size_t length) {
    PutCount(at, length);
    if (length <= kShortText) {
        for (size_t i = 0; i < length; ++i) (*at)[i] = text[i];
    } else {
        memcpy(*at, text, length);
    }
    *at += length;
}

void PutStored(char** at, const StoredValue& value) {
    PutByte(at, value.type);
    switch (value.type) {
        case kTypeDeleted: return;
        case kTypeString:
        case kTypeBlob: PutText(at, value.bytes.data(), value.bytes.size()); return;
        default: Put32(at, value.number); return;
    }
}

void PutHead(char** at, ChangeKind kind, HostContact contact, uint32_t module) {
    PutByte(at, static_cast<uint8_t>(kind));
    // The contact lies right after the kind byte in each record; ContactIn, SettingKeyAt and
    // RemapStep count on that offset.
    memcpy(*at, &contact, sizeof contact);
    *at += sizeof contact;
    PutCount(at, module);
}

size_t HeadSize(uint32_t module) { return 1 + sizeof(HostContact) + CountSize(module); }

void Recount(Step* step) { step->bytes = CountBytes(*step); }

// Room for a record of this size at the end of the last block, or in a new
// one: blocks double from a small first one, so a step of one setting holds
// little, up to the largest size; a longer record has a block of its own size.
char* Room(Step* step, size_t size) {
    if (step->blocks.empty() || step->blocks.back().size() - step->lastBlockUsed < size) {
        size_t last = step->blocks.empty() ? 0 : step->blocks.back().size();
        // Sizes run 256, 512, 1024 and on to 1 MiB. A record of 5000 bytes after a 256 byte block
        // gets a block of 5000, and the next doubles from there to 10000.
        size_t grown = std::min(std::max(kFirstBlockSize, last * 2), kLargestBlockSize);
        // Growing a vector swaps its old heap block for a larger one, so the old cost is noted
        // first and only the difference is added.
        size_t before = VectorHeap(step->blocks.capacity(), sizeof(std::vector<char>)) +
                        VectorHeap(step->blockStarts.capacity(), sizeof(RecordPlace));
        // Places number the bytes of all blocks in one line, unused tails included: blocks of 256
        // and 512 bytes start at 0 and 256, and a third at 768.
        RecordPlace start = step->blocks.empty()
                                ? 0
                                : step->blockStarts.back() + static_cast<RecordPlace>(step->blocks.back().size());
        step->blocks.emplace_back(std::max(size, grown));
        step->blockStarts.push_back(start);
        step->lastBlockUsed = 0;
        step->bytes += VectorHeap(step->blocks.back().capacity(), 1) +
                       VectorHeap(step->blocks.capacity(), sizeof(std::vector<char>)) +
                       VectorHeap(step->blockStarts.capacity(), sizeof(RecordPlace)) - before;
    }
    size_t before = VectorHeap(step->places.capacity(), sizeof(RecordPlace));
    // The place is listed and the room counted as used before the record is written, so the caller
    // must fill exactly size bytes.
    step->places.push_back(step->blockStarts.back() + static_cast<RecordPlace>(step->lastBlockUsed));
    step->bytes += VectorHeap(step->places.capacity(), sizeof(RecordPlace)) - before;
    char* at = step->blocks.back().data() + step->lastBlockUsed;
    step->lastBlockUsed += size;
    return at;
}

uint32_t ModuleNumber(Step* step, const std::string& module) {
    auto found = step->moduleNumbers.find(module);
    if (found != step->moduleNumbers.end()) return step->lastModule = found->second;
    uint32_t number = static_cast<uint32_t>(step->modules.size());
    size_t before = VectorHeap(step->modules.capacity(), sizeof(std::string)) +
                    VectorHeap(step->moduleNumbers.bucket_count(), sizeof(void*));
    step->modules.push_back(module);
    step->moduleNumbers.emplace(module, number);
    step->bytes += TextHeap(step->modules.back()) + IndexEntryBytes(module) +
                   VectorHeap(step->modules.capacity(), sizeof(std::string)) +
                   VectorHeap(step->moduleNumbers.bucket_count(), sizeof(void*)) - before;
    return step->lastModule = number;
}

// Compared here, byte by byte: these names are short, and the runtime's
// strlen and memcmp cost more in their calls than in their work.
bool SameName(const std::string& name, const char* text) {
    size_t length = name.size();
    const char* bytes = name.data();
    for (size_t i = 0; i < length; ++i)
        if (text[i] == 0 || bytes[i] != text[i]) return false;
    return text[length] == 0;
}

size_t NameLength(const char* text) {
    const char* end = text;
    while (*end) ++end;
    return static_cast<size_t>(end - text);
}

// Writes come in runs of one module: the one named last is looked at first.
uint32_t ModuleNumber(Step* step, const char* module) {
    // In a new or emptied step modules is empty, and the size test keeps lastModule from reaching
    // into it.
    if (step->lastModule < step->modules.size() && SameName(step->modules[step->lastModule], module))
        return step->lastModule;
    return ModuleNumber(step, std::string(module));
}

uint32_t ModuleNumberOf(Step* step, const std::string& module) {
    if (step->lastModule < step->modules.size() && step->modules[step->lastModule] == module) return step->lastModule;
    return ModuleNumber(step, module);
}

// ---- reading a record ----

uint8_t TakeByte(const char** at) { return static_cast<uint8_t>(*(*at)++); }

uint32_t TakeCount(const char** at) {
    uint32_t count = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t byte = static_cast<uint8_t>(*(*at)++);
        count |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return count;
    }
}

uint32_t Take32(const char** at) {
    uint32_t number;
    memcpy(&number, *at, 4);
    *at += 4;
    return number;
}

void TakeText(const char** at, std::string* text) {
    uint32_t length = TakeCount(at);
    text->assign(*at, length);
    *at += length;
}

// Fills the type and either bytes or number and leaves the other as it was, so it wants a fresh
// value.
void TakeStored(const char** at, StoredValue* value) {
    value->type = TakeByte(at);
    switch (value->type) {
        case kTypeDeleted: return;
        case kTypeString:
        case kTypeBlob: TakeText(at, &value->bytes); return;
        default: value->number = Take32(at); return;
    }
}

void SkipStored(const char** at) {
    uint8_t type = TakeByte(at);
    if (type == kTypeDeleted) return;
    if (type == kTypeString || type == kTypeBlob) {
        uint32_t length = TakeCount(at);
        *at += length;
    } else {
        *at += 4;
    }
}

// The block that holds the place: the last one beginning at or before it.
size_t BlockOf(const Step& step, RecordPlace place) {
    // upper_bound finds the first block that starts beyond the place, and the one before it holds
    // it. With starts 0, 256 and 768, place 300 gives index 2, so block 1, and RecordAt reads at
    // offset 44.
    return static_cast<size_t>(std::upper_bound(step.blockStarts.begin(), step.blockStarts.end(), place) -
                               step.blockStarts.begin()) - 1;
}

const char* RecordAt(const Step& step, size_t index) {
    RecordPlace place = step.places[index];
    size_t block = BlockOf(step, place);
    return step.blocks[block].data() + (place - step.blockStarts[block]);
}

char* RecordAt(Step* step, size_t index) { return const_cast<char*>(RecordAt(*static_cast<const Step*>(step), index)); }

HostContact ContactIn(const char* record) {
    HostContact contact;
    memcpy(&contact, record + 1, sizeof contact);
    return contact;
}

}  // namespace

// Counts settings, not records: one write and one deleted contact that held five settings make six
// settings but two changes.
size_t SettingCount(const Step& step) { return step.settings; }

size_t ChangeCount(const Step& step) { return step.places.size(); }

bool HasChanges(const Step& step) { return !step.places.empty(); }

ChangeKind ChangeKindAt(const Step& step, size_t index) {
    return static_cast<ChangeKind>(static_cast<uint8_t>(*RecordAt(step, index)));
}

HostContact ChangeContactAt(const Step& step, size_t index) { return ContactIn(RecordAt(step, index)); }

SettingKey SettingKeyAt(const Step& step, size_t index) {
    const char* at = RecordAt(step, index) + 1;
    SettingKey key;
    memcpy(&key.contact, at, sizeof(HostContact));
    at += sizeof(HostContact);
    key.module = TakeCount(&at);
    key.length = TakeCount(&at);
    // The name stays in the step's block with no ending zero, so the key lasts only while those
    // bytes stay where they are; sealing can move them.
    key.name = at;
    return key;
}

Change ChangeAt(const Step& step, size_t index) {
    const char* at = RecordAt(step, index);
    Change change;
    change.kind = static_cast<ChangeKind>(TakeByte(&at));
    memcpy(&change.setting.contact, at, sizeof(HostContact));
    at += sizeof(HostContact);
    change.setting.module = step.modules[TakeCount(&at)];
    TakeText(&at, &change.setting.name);
    TakeStored(&at, &change.setting.before);
    TakeStored(&at, &change.setting.after);
    if (change.kind != ChangeKind::kContactDeleted) return change;
    uint32_t count = TakeCount(&at);
    change.held.resize(count);
    for (SettingChange& held : change.held) {
        // A held setting has no contact of its own in the record and no value after, so the handle
        // comes from the head.
        held.contact = change.setting.contact;
        held.module = step.modules[TakeCount(&at)];
        TakeText(&at, &held.name);
        TakeStored(&at, &held.before);
    }
    return change;
}

void AddChange(Step* step, const Change& change) {
    const SettingChange& setting = change.setting;
    std::vector<uint32_t> modules;
    size_t heldSize = 0;
    if (change.kind == ChangeKind::kContactDeleted) {
        heldSize = CountSize(change.held.size());
        for (const SettingChange& held : change.held) {
            // The numbers are settled before Room is asked, as a number's width is part of the
            // size; they are kept for the second pass below.
            modules.push_back(ModuleNumberOf(step, held.module));
            heldSize += CountSize(modules.back()) + TextSize(held.name.size()) + StoredSize(held.before);
        }
    }
    uint32_t module = ModuleNumberOf(step, setting.module);
    char* at = Room(step, HeadSize(module) + TextSize(setting.name.size()) + StoredSize(setting.before) +
                              StoredSize(setting.after) + heldSize);
    PutHead(&at, change.kind, setting.contact, module);
    PutText(&at, setting.name.data(), setting.name.size());
    PutStored(&at, setting.before);
    PutStored(&at, setting.after);
    if (change.kind == ChangeKind::kSetting) ++step->settings;
    if (change.kind != ChangeKind::kContactDeleted) return;
    PutCount(&at, change.held.size());
    for (size_t i = 0; i < change.held.size(); ++i) {
        PutCount(&at, modules[i]);
        PutText(&at, change.held[i].name.data(), change.held[i].name.size());
        PutStored(&at, change.held[i].before);
    }
    step->settings += change.held.size();
}

// Does for one setting what AddChange does, but writes the host's value straight into the record,
// without making a Change or a StoredValue of it first. A null module or name is recorded as empty
// text.
void AddSettingWrite(Step* step, HostContact contact, const char* module, const char* name, const StoredValue& before,
                     const SettingValue* after) {
    if (!module) module = "";
    if (!name) name = "";
    size_t nameLength = NameLength(name);
    uint8_t type = RecordType(after);
    size_t afterLength = type == kTypeString || type == kTypeBlob ? ValueLength(*after) : 0;
    size_t afterSize = ValueSize(type, afterLength);
    uint32_t number = ModuleNumber(step, module);
    char* at = Room(step, HeadSize(number) + TextSize(nameLength) + StoredSize(before) + afterSize);
    PutHead(&at, ChangeKind::kSetting, contact, number);
    PutText(&at, name, nameLength);
    PutStored(&at, before);
    PutByte(&at, type);
    // A null after comes here only as kTypeDeleted, where it is not touched. Bytes and words are
    // widened to four bytes, as TakeStored reads them.
    switch (type) {
        case kTypeDeleted: break;
        case kTypeByte: Put32(&at, after->byteValue); break;
        case kTypeWord: Put32(&at, after->wordValue); break;
        case kTypeDword: Put32(&at, after->dwordValue); break;
        case kTypeString: PutText(&at, after->text, afterLength); break;
        case kTypeBlob: PutText(&at, reinterpret_cast<const char*>(after->blobBytes), afterLength); break;
    }
    ++step->settings;
}

void CopyChange(const Step& from, size_t index, Step* to) {
    if (ChangeKindAt(from, index) == ChangeKind::kContactDeleted) {
        // Each held setting carries a module number of the old step, so the bytes cannot be copied
        // as they are; the record is decoded and written anew.
        AddChange(to, ChangeAt(from, index));
        return;
    }
    // A setting or a contact made: the record as it is, its module numbered in the other step.
    const char* record = RecordAt(from, index);
    const char* rest = record + 1 + sizeof(HostContact);
    uint32_t module = TakeCount(&rest);
    // From the name to the end of the second value nothing depends on the module table, so these
    // bytes can be copied whole.
    const char* end = rest;
    uint32_t nameLength = TakeCount(&end);
    end += nameLength;
    SkipStored(&end);
    SkipStored(&end);
    ChangeKind kind = static_cast<ChangeKind>(static_cast<uint8_t>(*record));
    uint32_t number = ModuleNumberOf(to, from.modules[module]);
    size_t restSize = static_cast<size_t>(end - rest);
    // The head is sized anew because the number may change width: module 200 takes two bytes,
    // module 3 takes one.
    char* copy = Room(to, HeadSize(number) + restSize);
    PutHead(&copy, kind, ContactIn(record), number);
    memcpy(copy, rest, restSize);
    if (kind == ChangeKind::kSetting) ++to->settings;
}

void ExpectChanges(Step* step, size_t changes) {
    size_t before = VectorHeap(step->places.capacity(), sizeof(RecordPlace));
    step->places.reserve(changes);
    step->bytes += VectorHeap(step->places.capacity(), sizeof(RecordPlace)) - before;
}

// The records themselves stay put. BlockOf searches blockStarts, which stays ascending, so places
// may stand in any order.
void ReverseChanges(Step* step) { std::reverse(step->places.begin(), step->places.end()); }

void DropChanges(Step* step) {
    // Swapping with an empty container gives the memory back, where clear would keep the capacity.
    // The id, time and label stay.
    std::vector<std::vector<char>>().swap(step->blocks);
    std::vector<RecordPlace>().swap(step->blockStarts);
    std::vector<RecordPlace>().swap(step->places);
    std::vector<std::string>().swap(step->modules);
    std::unordered_map<std::string, uint32_t>().swap(step->moduleNumbers);
    step->lastBlockUsed = 0;
    step->settings = 0;
    Recount(step);
}

void SealStep(Step* step) {
    // Without the index a module added later could get a second number, and SettingKey compares
    // modules by number, so records belong in a step before it is sealed.
    std::unordered_map<std::string, uint32_t>().swap(step->moduleNumbers);
    if (!step->blocks.empty() && step->lastBlockUsed < step->blocks.back().size()) {
        // Records end at lastBlockUsed, so only unused room is cut and the places stay valid.
        step->blocks.back().resize(step->lastBlockUsed);
        step->blocks.back().shrink_to_fit();
    }
    step->blocks.shrink_to_fit();
    step->blockStarts.shrink_to_fit();
    step->places.shrink_to_fit();
    step->modules.shrink_to_fit();
    Recount(step);
}

void RemapStep(Step* step, const ContactMap& moved) {
    if (moved.empty()) return;
    for (size_t i = 0; i < step->places.size(); ++i) {
        char* record = RecordAt(step, i);
        auto found = moved.find(ContactIn(record));
        // The new handle has the same width and is written in place, so no size or place changes.
        // Held settings follow too, as ChangeAt gives them the contact from the head.
        if (found != moved.end()) memcpy(record + 1, &found->second, sizeof(HostContact));
    }
}

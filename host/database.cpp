/*
 * Keeps contact settings in memory, addressed by contact, module and setting name, and turns the
 * whole store into a checksummed binary image and back. Public calls that touch the store take the
 * one non-recursive gLock, and the helpers in the unnamed namespaces rely on their caller holding
 * it. Reads give out heap copies that go back through DbFreeValue, so nothing handed out points
 * into the store. Saving runs the store through a Writer to a string or a file. Loading fills a
 * separate Image through a Reader and swaps it in after the checksum and every check have passed,
 * so a failed load leaves the current store as it was.
 */
#include "host/database.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

// One stored value. Numeric types use number and leave bytes empty; STRING and BLOB use bytes and
// leave number at 0.
struct Setting {
    std::string name;
    uint8_t type;
    uint32_t number;        // BYTE, WORD, DWORD
    std::string bytes;      // STRING text (without its zero) or BLOB bytes
};

// The settings of one module of one contact, in the order they were first written.
struct ModuleData {
    std::vector<Setting> settings;
    // Maps a setting's name to its position in settings. Both must change together: for each name
    // n, settings[index[n]].name is n.
    std::unordered_map<std::string, size_t> index;
};

// A contact holds an entry here just for modules in which it has at least one setting;
// DbDeleteSetting drops the entry with its last setting.
struct Contact {
    std::unordered_map<int, ModuleData> modules;   // by module number
};

// Everything below is guarded by gLock.
std::mutex gLock;
std::vector<std::string> gModuleNames;             // every module ever written, in order
// The inverse of gModuleNames: the number stored for a name is that name's position in the vector.
std::unordered_map<std::string, int> gModuleIndex;
std::map<HostContact, Contact> gContacts;          // the NULL contact is key 0
// Handles count upwards, so a deleted contact's handle is not given out again until the store is
// cleared or replaced by a load.
HostContact gNextHandle = 1;

// Looks at no more than kMaxNameLength + 1 characters, enough to tell a name of exactly the limit,
// which passes, from a longer one. Null and empty names fail. GetName holds names read from an
// image to the same limits.
bool ValidName(const char* name) {
    if (!name) return false;
    size_t length = strnlen(name, kMaxNameLength + 1);
    return length > 0 && length <= kMaxNameLength;
}

bool ValidType(uint8_t type) {
    return type == kTypeByte || type == kTypeWord || type == kTypeDword || type == kTypeBlob ||
           type == kTypeString;
}

// Gives -1 for a module that has not been written, without adding it, so lookups do not grow the
// module list.
int ModuleNumber(const char* module) {
    auto it = gModuleIndex.find(module);
    return it == gModuleIndex.end() ? -1 : it->second;
}

// Returns the existing number or appends the name. Contacts and images refer to modules by this
// number, so an entry must not be removed or moved on its own.
int AddModuleName(const std::string& module) {
    auto it = gModuleIndex.find(module);
    if (it != gModuleIndex.end()) return it->second;
    int number = static_cast<int>(gModuleNames.size());
    gModuleNames.push_back(module);
    gModuleIndex.emplace(module, number);
    return number;
}

// Gives null when the contact, the module name or the contact's use of that module is absent. The
// pointer leads into the store, so it is good only while gLock is held and the module's entry is
// not erased.
ModuleData* FindModule(HostContact contact, const char* module) {
    auto c = gContacts.find(contact);
    if (c == gContacts.end() || !module) return nullptr;
    int number = ModuleNumber(module);
    if (number < 0) return nullptr;
    auto m = c->second.modules.find(number);
    return m == c->second.modules.end() ? nullptr : &m->second;
}

// The result points into a vector that a new setting may reallocate and a deletion shifts, so use
// it before any change to the module.
Setting* FindSetting(HostContact contact, const char* module, const char* setting) {
    ModuleData* data = FindModule(contact, module);
    if (!data || !setting) return nullptr;
    auto it = data->index.find(setting);
    return it == data->index.end() ? nullptr : &data->settings[it->second];
}

// Overwrites in place. Both number and bytes are reset first, so that changing a setting from,
// say, STRING to BYTE leaves none of the old text behind.
void StoreValue(Setting* stored, const SettingValue& value) {
    stored->type = value.type;
    stored->number = 0;
    stored->bytes.clear();
    switch (value.type) {
        case kTypeByte: stored->number = value.byteValue; break;
        case kTypeWord: stored->number = value.wordValue; break;
        case kTypeDword: stored->number = value.dwordValue; break;
        case kTypeString: stored->bytes = value.text; break;
        case kTypeBlob:
            // A BLOB is copied by its length and may hold zero bytes, unlike a STRING, which ends
            // at its first zero.
            stored->bytes.assign(reinterpret_cast<const char*>(value.blobBytes), value.blob.length);
            break;
    }
}

// The fault switch of the value copies, for tests: the copies fail as if
// memory had run out from the firstCopy-th on, or at that copy only.
struct CopyFault {
    bool set;
    long firstCopy;
    bool onlyThatCopy;
    long copies;
    long failures;
};
CopyFault gCopyFault = {};

// Numbers the copies from 1 after the switch is set. With firstCopy 3, copies 1 and 2 succeed;
// copy 3 fails, and so do 4 and later unless onlyThatCopy is set. Numeric settings need no copy
// and are not counted.
void* AllocateCopy(size_t size) {
    if (gCopyFault.set) {
        long copy = ++gCopyFault.copies;
        if (gCopyFault.onlyThatCopy ? copy == gCopyFault.firstCopy : copy >= gCopyFault.firstCopy) {
            ++gCopyFault.failures;
            return nullptr;
        }
    }
    return malloc(size);
}

// Fills a value with copies the caller frees; false when memory ran out.
bool CopyOut(const Setting& stored, SettingValue* value) {
    // The type is set before the allocation that may fail, so on false the value claims a type it
    // has no memory for. DbGetSetting corrects that.
    value->type = stored.type;
    switch (stored.type) {
        case kTypeByte: value->byteValue = static_cast<uint8_t>(stored.number); break;
        case kTypeWord: value->wordValue = static_cast<uint16_t>(stored.number); break;
        case kTypeDword: value->dwordValue = stored.number; break;
        case kTypeString: {
            char* text = static_cast<char*>(AllocateCopy(stored.bytes.size() + 1));
            if (!text) return false;
            memcpy(text, stored.bytes.data(), stored.bytes.size());
            text[stored.bytes.size()] = 0;
            value->text = text;
            break;
        }
        case kTypeBlob: {
            // One spare byte is requested so that an empty BLOB does not ask malloc for 0 bytes,
            // which may return null and would look like memory running out.
            uint8_t* bytes = static_cast<uint8_t*>(AllocateCopy(stored.bytes.size() + 1));
            if (!bytes) return false;
            memcpy(bytes, stored.bytes.data(), stored.bytes.size());
            value->blob.length = static_cast<uint16_t>(stored.bytes.size());
            value->blob.padding = 0;
            value->blobBytes = bytes;
            break;
        }
    }
    return true;
}

// STRING texts and BLOB bytes handed out by DbGetSetting and not yet freed.
std::atomic<long> gUnreleasedValues{0};

// The caller holds gLock, except Init during start-up. Forgetting the module names restarts module
// numbering at 0 as well.
void ResetLocked() {
    gModuleNames.clear();
    gModuleIndex.clear();
    gContacts.clear();
    // Indexing creates the empty NULL contact. It must exist at all times: DbContactCount
    // subtracts it, DbDeleteContact refuses it and ReadImage rejects an image without it.
    gContacts[0];
    gNextHandle = 1;
}

// Sets up the NULL contact before the first use.
struct Init {
    // Objects in one source file are constructed in order of definition, so gInit has to stay
    // below the containers that it fills.
    Init() { ResetLocked(); }
} gInit;

}  // namespace

void DbClear() {
    std::lock_guard<std::mutex> guard(gLock);
    ResetLocked();
}

HostContact DbAddContact() {
    std::lock_guard<std::mutex> guard(gLock);
    HostContact handle = gNextHandle++;
    gContacts[handle];
    return handle;
}

bool DbDeleteContact(HostContact contact) {
    if (contact == 0) return false;
    std::lock_guard<std::mutex> guard(gLock);
    return gContacts.erase(contact) > 0;
}

bool DbContactExists(HostContact contact) {
    std::lock_guard<std::mutex> guard(gLock);
    return gContacts.count(contact) > 0;
}

HostContact DbFirstContact() { return DbNextContact(0); }

// Searches for the first handle above the given one, which need not exist any more, so a walk can
// go on after deleting the contact it stands on. Passing 0 gives the first real contact, since the
// NULL contact has the lowest key; a result of 0 means the end.
HostContact DbNextContact(HostContact contact) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gContacts.upper_bound(contact);
    return it == gContacts.end() ? 0 : it->first;
}

size_t DbContactCount() {
    std::lock_guard<std::mutex> guard(gLock);
    // The NULL contact is not counted.
    return gContacts.size() - 1;
}

// Returns 0 when the value was filled and 1 otherwise. If the setting is not found the value is
// left untouched, so a caller that frees it regardless, as ReadText does, must initialise it
// beforehand.
int DbGetSetting(HostContact contact, const char* module, const char* setting,
                 SettingValue* value) {
    if (!value) return 1;
    std::lock_guard<std::mutex> guard(gLock);
    const Setting* stored = FindSetting(contact, module, setting);
    if (!stored) return 1;
    if (!CopyOut(*stored, value)) {
        // Nothing was handed out: a FreeVariant of the value must release nothing.
        value->type = kTypeDeleted;
        return 1;
    }
    // Counted only once the copy has succeeded; DbFreeValue takes the count back, so it returns to
    // zero when every value has been released.
    if (value->type == kTypeString || value->type == kTypeBlob) ++gUnreleasedValues;
    return 0;
}

void DbFailValueCopies(long firstCopy, bool onlyThatCopy) {
    std::lock_guard<std::mutex> guard(gLock);
    // Setting the switch again restarts both counts, so firstCopy is relative to this call.
    gCopyFault = CopyFault{true, firstCopy, onlyThatCopy, 0, 0};
}

long DbValueCopyFailures() {
    std::lock_guard<std::mutex> guard(gLock);
    return gCopyFault.failures;
}

void DbClearFaults() {
    std::lock_guard<std::mutex> guard(gLock);
    gCopyFault = CopyFault{};
}

long DbUnreleasedValues() { return gUnreleasedValues.load(); }

// Takes no lock, since it touches just the caller's value and the atomic count. The memory must
// come from malloc, as the copies of DbGetSetting do. Marking the value kTypeDeleted makes a
// second call on it do nothing.
void DbFreeValue(SettingValue* value) {
    if (!value) return;
    if (value->type == kTypeString) {
        free(value->text);
        value->text = nullptr;
        --gUnreleasedValues;
        value->type = kTypeDeleted;
    } else if (value->type == kTypeBlob) {
        free(value->blobBytes);
        value->blobBytes = nullptr;
        --gUnreleasedValues;
        value->blob.length = 0;
        value->type = kTypeDeleted;
    }
}

// Returns 0 when stored and 1 when refused. The arguments are checked before the lock is taken,
// and the contact before AddModuleName runs, so a refused write adds neither a module name nor an
// empty module.
int DbWriteSetting(HostContact contact, const SettingWrite& write) {
    if (!ValidName(write.module) || !ValidName(write.setting) || !ValidType(write.value.type))
        return 1;
    if (write.value.type == kTypeString && !write.value.text) return 1;
    // A BLOB of length 0 may come with a null pointer.
    if (write.value.type == kTypeBlob && write.value.blob.length && !write.value.blobBytes)
        return 1;
    std::lock_guard<std::mutex> guard(gLock);
    auto c = gContacts.find(contact);
    if (c == gContacts.end()) return 1;
    ModuleData& data = c->second.modules[AddModuleName(write.module)];
    auto it = data.index.find(write.setting);
    if (it == data.index.end()) {
        // The new position is the current size, so the index entry must be made before push_back
        // grows the vector. A setting that already exists keeps its place and gets a new value and
        // type.
        it = data.index.emplace(write.setting, data.settings.size()).first;
        data.settings.push_back(Setting{write.setting, 0, 0, {}});
    }
    StoreValue(&data.settings[it->second], write.value);
    return 0;
}

int DbDeleteSetting(HostContact contact, const char* module, const char* setting) {
    std::lock_guard<std::mutex> guard(gLock);
    ModuleData* data = FindModule(contact, module);
    if (!data || !setting) return 1;
    auto it = data->index.find(setting);
    if (it == data->index.end()) return 1;
    size_t position = it->second;
    data->index.erase(it);
    data->settings.erase(data->settings.begin() + position);
    // Settings behind the deleted one have moved down by one and need new positions. Deleting a
    // from a, b, c leaves b at 0 and c at 1.
    for (size_t i = position; i < data->settings.size(); ++i) data->index[data->settings[i].name] = i;
    // After this erase data points to nothing. The module's name and number stay in the global
    // list.
    if (data->settings.empty()) gContacts[contact].modules.erase(ModuleNumber(module));
    return 0;
}

// Names every module in the global list, including those whose settings are all gone. A nonzero
// result from the callback stops the walk and is returned; a full walk returns 0.
int DbEnumModules(ModuleEnumFn callback, HostLParam user) {
    if (!callback) return 1;
    // Module names are only ever appended, so walking by number stays sound
    // while callbacks write.
    for (size_t number = 0;; ++number) {
        // The name is copied so that the lock can be released before the callback, which would
        // otherwise block on gLock when it calls back into the database.
        std::string name;
        {
            std::lock_guard<std::mutex> guard(gLock);
            if (number >= gModuleNames.size()) return 0;
            name = gModuleNames[number];
        }
        int result = callback(name.c_str(), static_cast<uint32_t>(number), user);
        if (result != 0) return result;
    }
}

int DbEnumSettings(HostContact contact, const SettingEnum& request) {
    if (!request.callback) return -1;
    // One name is taken under the lock at a time, so a callback may read and
    // write the database, and a callback that stops at once costs one step.
    for (size_t position = 0;; ++position) {
        std::string name;
        {
            std::lock_guard<std::mutex> guard(gLock);
            // The module is looked up afresh at each step, because the previous callback may have
            // deleted it or moved its settings.
            ModuleData* data = FindModule(contact, request.module);
            // Tells nothing to enumerate, -1, from having reached the end, 0. An unknown contact
            // or module also gives -1.
            if (!data || position >= data->settings.size()) return position == 0 ? -1 : 0;
            name = data->settings[position].name;
        }
        int result = request.callback(name.c_str(), request.user);
        if (result != 0) return result;
    }
}

size_t DbSettingCount(HostContact contact, const char* module) {
    std::lock_guard<std::mutex> guard(gLock);
    ModuleData* data = FindModule(contact, module);
    return data ? data->settings.size() : 0;
}

// ---- File format -----------------------------------------------------------
// "KVDB", version, next handle, module names, then every contact with its
// settings, and a CRC-32 of all that precedes it. Images are written and read
// a piece at a time, so that a save or a load costs little memory beyond the
// database itself.

namespace {

const char kMagic[4] = {'K', 'V', 'D', 'B'};
const char kNotOurFile[] = "it is not a database file of this host";
const uint32_t kVersion = 1;
const size_t kPiece = 1 << 20;      // bytes a reader or writer moves to or from the file at once

// The effect of eight single-bit steps for each byte value, for the reflected CRC-32 polynomial.
// For i = 128, seven steps only shift, giving 1, and the eighth finds the low bit set and gives
// 0xEDB88320.
struct CrcTable {
    uint32_t entries[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};

// Carries a CRC-32 over more bytes; a new one starts from 0.
uint32_t CrcUpdate(uint32_t crc, const char* bytes, size_t length) {
    static const CrcTable crc32;      // made once, safely, whichever thread comes first
    const uint32_t* table = crc32.entries;
    // Undoes the inversion of the last call's result, so checksumming a and then b gives the same
    // value as checksumming ab in one go.
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t LittleEndian32(const char* p) {
    uint32_t v = 0;
    // Goes from the highest byte down: 01 02 00 00 gives 0x201, or 513. The cast stops a char
    // above 127 from being sign-extended over the other bits.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

// Collects the image's bytes and hands them on in pieces: to a file, or to a
// string in memory. Counts the bytes and carries their checksum.
class Writer {
public:
    Writer(FILE* file, uint64_t halfway, void (*atHalfway)()) : file_(file), halfway_(halfway), atHalfway_(atHalfway) {
        buffer_.reserve(kPiece);
    }
    // For memory, Bytes appends directly to the string and nothing is held back, so no closing
    // Flush is needed.
    explicit Writer(std::string* out) : out_(out) {}

    void Bytes(const char* p, size_t n) {
        crc_ = CrcUpdate(crc_, p, n);
        if (out_) {
            out_->append(p, n);
            return;
        }
        while (n > 0) {
            // Fills the buffer to exactly kPiece before flushing. With 1048570 bytes held and 10
            // arriving, 6 complete the piece and are written, and 4 start the next one.
            size_t part = std::min(n, kPiece - buffer_.size());
            buffer_.append(p, part);
            p += part;
            n -= part;
            if (buffer_.size() == kPiece) Flush();
        }
        // Runs once at least half of the image has been produced. An empty database makes 32
        // bytes, so halfway is 16 and the call comes right after the module count. What is held is
        // pushed out to the file first, so that the callback finds that much written.
        if (atHalfway_ && written_ + buffer_.size() >= halfway_) {
            Flush();
            fflush(file_);
            void (*told)() = atHalfway_;
            // Cleared before the call, so the callback runs at most once.
            atHalfway_ = nullptr;
            told();
        }
    }
    void Put32(uint32_t v) {
        char b[4];
        for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        Bytes(b, 4);
    }
    void Put16(uint32_t v) {
        char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
        Bytes(b, 2);
    }
    void Put8(uint32_t v) {
        char b = static_cast<char>(v & 0xFF);
        Bytes(&b, 1);
    }
    // A 16-bit length and then the characters, with no closing zero; GetName is its counterpart.
    void PutName(const std::string& name) {
        Put16(static_cast<uint32_t>(name.size()));
        Bytes(name.data(), name.size());
    }
    // Writes what is held back. False once any write to the file failed.
    bool Flush() {
        // A failure sticks: once ok_ is false no further bytes go to the file, while the code
        // producing the image runs on without checking and learns of it at the last Flush.
        if (file_ && !buffer_.empty() && ok_) ok_ = fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
        written_ += buffer_.size();
        buffer_.clear();
        return ok_;
    }
    uint32_t crc() const { return crc_; }

private:
    FILE* file_ = nullptr;
    std::string* out_ = nullptr;
    std::string buffer_;
    uint64_t written_ = 0;
    uint64_t halfway_ = 0;
    void (*atHalfway_)() = nullptr;
    uint32_t crc_ = 0;
    bool ok_ = true;
};

// Reads an image's body with every bound checked: from bytes in memory, or
// from a file a piece at a time. The checksum of every byte taken is carried.
class Reader {
public:
    // In memory the whole body is in view from the start, so Take has no need of Refill. The body
    // excludes the image's last four bytes.
    Reader(const char* data, size_t body) : at_(data), end_(data + body), left_(body) {}
    Reader(FILE* file, uint64_t body) : file_(file), left_(body) {}

    std::string error;

    // Keeps the first reason and ignores later ones. Returning false lets callers write return
    // Fail(...).
    bool Fail(const char* why) {
        if (error.empty()) error = why;
        return false;
    }
    // The pointer stays good until the next call.
    bool Take(size_t n, const char** p) {
        // Tested before anything is allocated or read, so a damaged length field larger than the
        // rest of the body fails here. Nothing is consumed, and TakeRest can still go on from this
        // point.
        if (left_ < n) return Fail("the file is truncated");
        if (static_cast<size_t>(end_ - at_) < n && !Refill(n)) return Fail("the file cannot be read");
        *p = at_;
        at_ += n;
        left_ -= n;
        crc_ = CrcUpdate(crc_, *p, n);
        return true;
    }
    // Takes whatever is left of the body, for its checksum.
    bool TakeRest() {
        while (left_ > 0) {
            const char* p;
            // Works in pieces so that a file's remainder is not held in memory at once.
            if (!Take(static_cast<size_t>(std::min<uint64_t>(left_, kPiece)), &p)) return false;
        }
        return true;
    }
    bool AtEnd() const { return left_ == 0; }
    uint32_t crc() const { return crc_; }

    bool Get32(uint32_t* v) {
        const char* p;
        if (!Take(4, &p)) return false;
        *v = LittleEndian32(p);
        return true;
    }
    bool Get16(uint32_t* v) {
        const char* p;
        if (!Take(2, &p)) return false;
        *v = static_cast<uint8_t>(p[0]) | (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8);
        return true;
    }
    bool Get8(uint8_t* v) {
        const char* p;
        if (!Take(1, &p)) return false;
        *v = static_cast<uint8_t>(p[0]);
        return true;
    }
    bool GetBytes(size_t n, std::string* s) {
        const char* p;
        if (!Take(n, &p)) return false;
        s->assign(p, n);
        return true;
    }
    bool GetName(std::string* s) {
        uint32_t n;
        if (!Get16(&n) || !GetBytes(n, s)) return false;
        // The store hands names out as zero-terminated text, so a zero inside one would cut it
        // short and could make two names look alike.
        if (n == 0 || n > kMaxNameLength || s->find('\0') != std::string::npos)
            return Fail("a name in the file is empty, too long or holds a zero byte");
        return true;
    }

private:
    // Keeps the bytes not yet taken and reads on until n of them are held.
    // Only a file is refilled; n never exceeds what is left of the body.
    bool Refill(size_t n) {
        if (!file_) return false;
        size_t held = static_cast<size_t>(end_ - at_);
        if (held > 0) memmove(&window_[0], at_, held);
        // Reads ahead up to a piece but not past the body. That leaves the file positioned at the
        // checksum once the body is used up, which is where DbReadImage reads it.
        size_t wanted = static_cast<size_t>(std::min<uint64_t>(left_, std::max(n, kPiece)));
        if (window_.size() < wanted) window_.resize(wanted);
        // A short fread is not yet the end; the loop goes on until the window is full or nothing
        // more comes. Less than a full window is still a success if n bytes are held.
        while (held < wanted) {
            size_t got = fread(&window_[held], 1, wanted - held, file_);
            if (got == 0) break;
            held += got;
        }
        at_ = window_.data();
        end_ = at_ + held;
        return held >= n;
    }

    FILE* file_ = nullptr;
    std::string window_ = std::string(1, '\0');
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    uint64_t left_;
    uint32_t crc_ = 0;
};

// The layout here has to agree with SettingSize and with what ReadContact and ReadValue expect.
// STRING lengths take 32 bits and BLOB lengths 16.
void PutSetting(Writer* out, int module, const Setting& s) {
    out->Put32(static_cast<uint32_t>(module));
    out->PutName(s.name);
    out->Put8(s.type);
    switch (s.type) {
        case kTypeByte: out->Put8(s.number); break;
        case kTypeWord: out->Put16(s.number); break;
        case kTypeDword: out->Put32(s.number); break;
        case kTypeString:
            out->Put32(static_cast<uint32_t>(s.bytes.size()));
            out->Bytes(s.bytes.data(), s.bytes.size());
            break;
        case kTypeBlob:
            out->Put16(static_cast<uint32_t>(s.bytes.size()));
            out->Bytes(s.bytes.data(), s.bytes.size());
            break;
    }
}

uint64_t SettingSize(const Setting& s) {
    // Module number, name length, name and type byte. A WORD setting named "Port" takes 4 + 2 + 4
    // + 1 + 2 = 13 bytes.
    uint64_t size = 4 + 2 + s.name.size() + 1;
    switch (s.type) {
        case kTypeByte: return size + 1;
        case kTypeWord: return size + 2;
        case kTypeDword: return size + 4;
        case kTypeString: return size + 4 + s.bytes.size();
        default: return size + 2 + s.bytes.size();
    }
}

// Modules in number order, so that the same database gives the same bytes.
std::map<int, const ModuleData*> OrderedModules(const Contact& contact) {
    // The contact's own map is unordered and may be walked in a different sequence after a reload;
    // the sorted copy removes that difference.
    std::map<int, const ModuleData*> ordered;
    for (const auto& module : contact.modules) ordered[module.first] = &module.second;
    return ordered;
}

// The image's length with its checksum; gLock is held.
uint64_t ImageSizeLocked() {
    // Magic, version, next handle and module count. Then come the names, a contact count, 8 bytes
    // for each contact's handle and setting count, the settings and the checksum. An empty
    // database gives 16 + 4 + 8 + 4 = 32.
    uint64_t size = 4 + 4 + 4 + 4;
    for (const std::string& name : gModuleNames) size += 2 + name.size();
    size += 4;
    for (const auto& contact : gContacts) {
        size += 8;
        for (const auto& module : contact.second.modules)
            for (const Setting& s : module.second.settings) size += SettingSize(s);
    }
    return size + 4;
}

// The whole image but its checksum; gLock is held.
void WriteImageLocked(Writer* out) {
    out->Bytes(kMagic, 4);
    out->Put32(kVersion);
    out->Put32(static_cast<uint32_t>(gNextHandle));
    out->Put32(static_cast<uint32_t>(gModuleNames.size()));
    for (const std::string& name : gModuleNames) out->PutName(name);
    out->Put32(static_cast<uint32_t>(gContacts.size()));
    for (const auto& contact : gContacts) {
        size_t count = 0;
        // The total over all modules is written ahead of the settings, so it has to be summed in a
        // walk of its own.
        for (const auto& module : contact.second.modules) count += module.second.settings.size();
        out->Put32(static_cast<uint32_t>(contact.first));
        out->Put32(static_cast<uint32_t>(count));
        for (const auto& module : OrderedModules(contact.second))
            for (const Setting& s : module.second->settings) PutSetting(out, module.first, s);
    }
}

// Reads the type byte and the value that PutSetting wrote for it. An unknown type has to fail,
// since its length is not known and the next setting could not be found.
bool ReadValue(Reader* r, Setting* s) {
    if (!r->Get8(&s->type)) return false;
    uint32_t n = 0;
    uint8_t b = 0;
    switch (s->type) {
        case kTypeByte:
            if (!r->Get8(&b)) return false;
            s->number = b;
            return true;
        case kTypeWord: return r->Get16(&s->number);
        case kTypeDword: return r->Get32(&s->number);
        case kTypeString:
            if (!r->Get32(&n) || !r->GetBytes(n, &s->bytes)) return false;
            if (s->bytes.find('\0') != std::string::npos)
                return r->Fail("a text value in the file holds a zero byte");
            return true;
        case kTypeBlob: return r->Get16(&n) && r->GetBytes(n, &s->bytes);
        default: return r->Fail("a setting in the file has an unknown type");
    }
}

// A complete store outside the globals. It is built without gLock, so the database stays usable
// during a load, and is dropped if the load fails.
struct Image {
    std::vector<std::string> modules;
    std::unordered_map<std::string, int> moduleIndex;
    std::map<HostContact, Contact> contacts;
    HostContact nextHandle = 1;
};

bool ReadContact(Reader* r, Image* image) {
    uint32_t handle, count;
    if (!r->Get32(&handle) || !r->Get32(&count)) return false;
    if (image->contacts.count(handle)) return r->Fail("a contact stands twice in the file");
    // Every handle must lie below the next one to be given out; otherwise DbAddContact could later
    // return the handle of an existing contact.
    if (handle != 0 && handle >= image->nextHandle)
        return r->Fail("a contact handle in the file is out of range");
    Contact& contact = image->contacts[handle];
    // Nothing is reserved from the count, so a damaged, huge count simply runs until the body ends
    // and a read fails.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t module;
        Setting s{};
        if (!r->Get32(&module) || !r->GetName(&s.name) || !ReadValue(r, &s)) return false;
        if (module >= image->modules.size()) return r->Fail("a setting names an unknown module");
        ModuleData& data = contact.modules[static_cast<int>(module)];
        // The index entry is made while s still owns its name; the move below empties it. A failed
        // emplace means the name is already present in this module.
        if (!data.index.emplace(s.name, data.settings.size()).second)
            return r->Fail("a setting stands twice in the file");
        data.settings.push_back(std::move(s));
    }
    return true;
}

bool ReadImage(Reader* r, Image* image) {
    const char* magic;
    uint32_t version, next, moduleCount, contactCount;
    if (!r->Take(4, &magic)) return false;
    // The magic is compared before the next read, which may move the bytes it points to.
    if (memcmp(magic, kMagic, 4) != 0) return r->Fail(kNotOurFile);
    if (!r->Get32(&version)) return false;
    if (version != kVersion) return r->Fail("its format version is not known");
    if (!r->Get32(&next) || !r->Get32(&moduleCount)) return false;
    // Handle 0 belongs to the NULL contact, so it cannot be the next one given out.
    image->nextHandle = next == 0 ? 1 : next;
    for (uint32_t i = 0; i < moduleCount; ++i) {
        std::string name;
        if (!r->GetName(&name)) return false;
        // A module's number is its position in the file, so a repeated name would give one module
        // two numbers.
        if (!image->moduleIndex.emplace(name, static_cast<int>(i)).second)
            return r->Fail("a module name stands twice in the file");
        image->modules.push_back(name);
    }
    if (!r->Get32(&contactCount)) return false;
    for (uint32_t i = 0; i < contactCount; ++i)
        if (!ReadContact(r, image)) return false;
    if (!image->contacts.count(0)) return r->Fail("the NULL contact is missing");
    if (!r->AtEnd()) return r->Fail("the file has bytes after its end");
    return true;
}

// Builds the image as the body is read, then checks the checksum. A file
// that is not of this host says so at once; any other fault is reported as
// damage when the checksum does not match, whatever the reader met first.
bool ReadChecked(Reader* r, const std::function<bool(uint32_t*)>& readChecksum, Image* image, std::string* error) {
    bool built = ReadImage(r, image);
    if (!built && r->error == kNotOurFile) {
        *error = r->error;
        return false;
    }
    uint32_t crc = 0;
    // The rest of the body is taken even after a failed build, because the checksum covers all of
    // it and because a file must stand at its checksum before readChecksum reads it.
    bool whole = r->TakeRest() && readChecksum(&crc);
    if (!whole) {
        *error = "the file is truncated";
        return false;
    }
    if (crc != r->crc()) {
        *error = "its checksum does not match: the file is damaged";
        return false;
    }
    // The checksum matches here, so the bytes are as they were written and the reader's own reason
    // is the true one.
    if (!built) *error = r->error;
    return built;
}

// All four members are replaced under one lock, so no other thread sees names from one database
// with contacts from another.
void TakeImage(Image* image) {
    std::lock_guard<std::mutex> guard(gLock);
    gModuleNames = std::move(image->modules);
    gModuleIndex = std::move(image->moduleIndex);
    gContacts = std::move(image->contacts);
    gNextHandle = image->nextHandle;
}

}  // namespace

std::string DbSerialize() {
    std::lock_guard<std::mutex> guard(gLock);
    std::string out;
    out.reserve(static_cast<size_t>(ImageSizeLocked()));
    Writer writer(&out);
    WriteImageLocked(&writer);
    // The checksum is fetched before Put32 adds its own four bytes, so it covers just what
    // precedes it.
    writer.Put32(writer.crc());
    return out;
}

bool DbDeserialize(const std::string& bytes, std::string* error) {
    if (bytes.size() < 4) {
        *error = "the file is truncated";
        return false;
    }
    // The size test above keeps this subtraction from wrapping around.
    size_t body = bytes.size() - 4;
    Reader r(bytes.data(), body);
    Image image;
    auto checksum = [&](uint32_t* crc) {
        *crc = LittleEndian32(bytes.data() + body);
        return true;
    };
    if (!ReadChecked(&r, checksum, &image, error)) return false;
    TakeImage(&image);
    return true;
}

// Holds gLock for the whole write, the atHalfway call included, so that callback must not call
// functions here that take the lock. The caller keeps ownership of the file and still has to flush
// or close it, as bytes may wait in its stdio buffer.
bool DbWriteImage(FILE* file, void (*atHalfway)(), std::string* error) {
    std::lock_guard<std::mutex> guard(gLock);
    // The image's size is a walk of its own: only for one who asks for the half.
    Writer writer(file, atHalfway ? ImageSizeLocked() / 2 : 0, atHalfway);
    WriteImageLocked(&writer);
    writer.Put32(writer.crc());
    if (!writer.Flush()) {
        *error = "the write failed";
        return false;
    }
    return true;
}

// The file must stand at the image's first byte, and size must count the whole image with its
// checksum: for 100, the Reader takes 96 and the lambda the last 4.
bool DbReadImage(FILE* file, uint64_t size, std::string* error) {
    if (size < 4) {
        *error = "the file is truncated";
        return false;
    }
    Reader r(file, size - 4);
    Image image;
    auto checksum = [file](uint32_t* crc) {
        char bytes[4];
        if (fread(bytes, 1, 4, file) != 4) return false;
        *crc = LittleEndian32(bytes);
        return true;
    };
    if (!ReadChecked(&r, checksum, &image, error)) return false;
    TakeImage(&image);
    return true;
}

}  // namespace host

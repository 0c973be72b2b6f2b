#include "host/database.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

struct Setting {
    std::string name;
    uint8_t type;
    uint32_t number;        // BYTE, WORD, DWORD
    std::string bytes;      // STRING text (without its zero) or BLOB bytes
};

// The settings of one module of one contact, in the order they were first written.
struct ModuleData {
    std::vector<Setting> settings;
    std::unordered_map<std::string, size_t> index;
};

struct Contact {
    std::unordered_map<int, ModuleData> modules;   // by module number
};

// Everything below is guarded by gLock.
std::mutex gLock;
std::vector<std::string> gModuleNames;             // every module ever written, in order
std::unordered_map<std::string, int> gModuleIndex;
std::map<HostContact, Contact> gContacts;          // the NULL contact is key 0
HostContact gNextHandle = 1;

bool ValidName(const char* name) {
    if (!name) return false;
    size_t length = strnlen(name, kMaxNameLength + 1);
    return length > 0 && length <= kMaxNameLength;
}

bool ValidType(uint8_t type) {
    return type == kTypeByte || type == kTypeWord || type == kTypeDword || type == kTypeBlob ||
           type == kTypeString;
}

int ModuleNumber(const char* module) {
    auto it = gModuleIndex.find(module);
    return it == gModuleIndex.end() ? -1 : it->second;
}

int AddModuleName(const std::string& module) {
    auto it = gModuleIndex.find(module);
    if (it != gModuleIndex.end()) return it->second;
    int number = static_cast<int>(gModuleNames.size());
    gModuleNames.push_back(module);
    gModuleIndex.emplace(module, number);
    return number;
}

ModuleData* FindModule(HostContact contact, const char* module) {
    auto c = gContacts.find(contact);
    if (c == gContacts.end() || !module) return nullptr;
    int number = ModuleNumber(module);
    if (number < 0) return nullptr;
    auto m = c->second.modules.find(number);
    return m == c->second.modules.end() ? nullptr : &m->second;
}

Setting* FindSetting(HostContact contact, const char* module, const char* setting) {
    ModuleData* data = FindModule(contact, module);
    if (!data || !setting) return nullptr;
    auto it = data->index.find(setting);
    return it == data->index.end() ? nullptr : &data->settings[it->second];
}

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

void ResetLocked() {
    gModuleNames.clear();
    gModuleIndex.clear();
    gContacts.clear();
    gContacts[0];
    gNextHandle = 1;
}

// Sets up the NULL contact before the first use.
struct Init {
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

HostContact DbNextContact(HostContact contact) {
    std::lock_guard<std::mutex> guard(gLock);
    auto it = gContacts.upper_bound(contact);
    return it == gContacts.end() ? 0 : it->first;
}

size_t DbContactCount() {
    std::lock_guard<std::mutex> guard(gLock);
    return gContacts.size() - 1;
}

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
    if (value->type == kTypeString || value->type == kTypeBlob) ++gUnreleasedValues;
    return 0;
}

void DbFailValueCopies(long firstCopy, bool onlyThatCopy) {
    std::lock_guard<std::mutex> guard(gLock);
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

int DbWriteSetting(HostContact contact, const SettingWrite& write) {
    if (!ValidName(write.module) || !ValidName(write.setting) || !ValidType(write.value.type))
        return 1;
    if (write.value.type == kTypeString && !write.value.text) return 1;
    if (write.value.type == kTypeBlob && write.value.blob.length && !write.value.blobBytes)
        return 1;
    std::lock_guard<std::mutex> guard(gLock);
    auto c = gContacts.find(contact);
    if (c == gContacts.end()) return 1;
    ModuleData& data = c->second.modules[AddModuleName(write.module)];
    auto it = data.index.find(write.setting);
    if (it == data.index.end()) {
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
    for (size_t i = position; i < data->settings.size(); ++i) data->index[data->settings[i].name] = i;
    if (data->settings.empty()) gContacts[contact].modules.erase(ModuleNumber(module));
    return 0;
}

int DbEnumModules(ModuleEnumFn callback, HostLParam user) {
    if (!callback) return 1;
    // Module names are only ever appended, so walking by number stays sound
    // while callbacks write.
    for (size_t number = 0;; ++number) {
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
            ModuleData* data = FindModule(contact, request.module);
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
// settings, and a CRC-32 of all that precedes it.

namespace {

const char kMagic[4] = {'K', 'V', 'D', 'B'};
const uint32_t kVersion = 1;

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

uint32_t Crc32(const std::string& bytes, size_t length) {
    static const CrcTable crc32;      // made once, safely, whichever thread comes first
    const uint32_t* table = crc32.entries;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutName(std::string* out, const std::string& name) {
    Put16(out, static_cast<uint32_t>(name.size()));
    out->append(name);
}

// Reads the file's bytes with every bound checked.
struct Reader {
    Reader(const std::string& b, size_t e, size_t start = 0) : bytes(b), end(e), at(start) {}
    const std::string& bytes;
    size_t end;
    size_t at;
    std::string error;

    bool Fail(const char* why) {
        if (error.empty()) error = why;
        return false;
    }
    bool Take(size_t n, const char** p) {
        if (end - at < n) return Fail("the file is truncated");
        *p = bytes.data() + at;
        at += n;
        return true;
    }
    bool Get32(uint32_t* v) {
        const char* p;
        if (!Take(4, &p)) return false;
        *v = 0;
        for (int i = 3; i >= 0; --i) *v = (*v << 8) | static_cast<uint8_t>(p[i]);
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
        if (n == 0 || n > kMaxNameLength || s->find('\0') != std::string::npos)
            return Fail("a name in the file is empty, too long or holds a zero byte");
        return true;
    }
};

void PutSetting(std::string* out, int module, const Setting& s) {
    Put32(out, static_cast<uint32_t>(module));
    PutName(out, s.name);
    out->push_back(static_cast<char>(s.type));
    switch (s.type) {
        case kTypeByte: out->push_back(static_cast<char>(s.number)); break;
        case kTypeWord: Put16(out, s.number); break;
        case kTypeDword: Put32(out, s.number); break;
        case kTypeString:
            Put32(out, static_cast<uint32_t>(s.bytes.size()));
            out->append(s.bytes);
            break;
        case kTypeBlob:
            Put16(out, static_cast<uint32_t>(s.bytes.size()));
            out->append(s.bytes);
            break;
    }
}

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

struct Image {
    std::vector<std::string> modules;
    std::map<HostContact, Contact> contacts;
    HostContact nextHandle = 1;
};

bool ReadContact(Reader* r, Image* image) {
    uint32_t handle, count;
    if (!r->Get32(&handle) || !r->Get32(&count)) return false;
    if (image->contacts.count(handle)) return r->Fail("a contact stands twice in the file");
    if (handle != 0 && handle >= image->nextHandle)
        return r->Fail("a contact handle in the file is out of range");
    Contact& contact = image->contacts[handle];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t module;
        Setting s{};
        if (!r->Get32(&module) || !r->GetName(&s.name) || !ReadValue(r, &s)) return false;
        if (module >= image->modules.size()) return r->Fail("a setting names an unknown module");
        ModuleData& data = contact.modules[static_cast<int>(module)];
        if (!data.index.emplace(s.name, data.settings.size()).second)
            return r->Fail("a setting stands twice in the file");
        data.settings.push_back(std::move(s));
    }
    return true;
}

bool ReadImage(Reader* r, Image* image) {
    const char* magic;
    uint32_t version, next, moduleCount, contactCount;
    if (!r->Take(4, &magic) || memcmp(magic, kMagic, 4) != 0)
        return r->Fail("it is not a database file of this host");
    if (!r->Get32(&version)) return false;
    if (version != kVersion) return r->Fail("its format version is not known");
    if (!r->Get32(&next) || !r->Get32(&moduleCount)) return false;
    image->nextHandle = next == 0 ? 1 : next;
    for (uint32_t i = 0; i < moduleCount; ++i) {
        std::string name;
        if (!r->GetName(&name)) return false;
        for (const std::string& other : image->modules)
            if (other == name) return r->Fail("a module name stands twice in the file");
        image->modules.push_back(name);
    }
    if (!r->Get32(&contactCount)) return false;
    for (uint32_t i = 0; i < contactCount; ++i)
        if (!ReadContact(r, image)) return false;
    if (!image->contacts.count(0)) return r->Fail("the NULL contact is missing");
    if (r->at != r->end) return r->Fail("the file has bytes after its end");
    return true;
}

}  // namespace

std::string DbSerialize() {
    std::lock_guard<std::mutex> guard(gLock);
    std::string out(kMagic, 4);
    Put32(&out, kVersion);
    Put32(&out, static_cast<uint32_t>(gNextHandle));
    Put32(&out, static_cast<uint32_t>(gModuleNames.size()));
    for (const std::string& name : gModuleNames) PutName(&out, name);
    Put32(&out, static_cast<uint32_t>(gContacts.size()));
    for (const auto& contact : gContacts) {
        size_t count = 0;
        for (const auto& module : contact.second.modules) count += module.second.settings.size();
        Put32(&out, static_cast<uint32_t>(contact.first));
        Put32(&out, static_cast<uint32_t>(count));
        // Modules in number order, so that the same database gives the same bytes.
        std::map<int, const ModuleData*> ordered;
        for (const auto& module : contact.second.modules) ordered[module.first] = &module.second;
        for (const auto& module : ordered)
            for (const Setting& s : module.second->settings) PutSetting(&out, module.first, s);
    }
    Put32(&out, Crc32(out, out.size()));
    return out;
}

bool DbDeserialize(const std::string& bytes, std::string* error) {
    if (bytes.size() < 4) {
        *error = "the file is truncated";
        return false;
    }
    size_t body = bytes.size() - 4;
    Reader tail(bytes, bytes.size(), body);
    uint32_t crc = 0;
    tail.Get32(&crc);
    if (bytes.compare(0, 4, kMagic, 4) != 0) {
        *error = "it is not a database file of this host";
        return false;
    }
    if (crc != Crc32(bytes, body)) {
        *error = "its checksum does not match: the file is damaged";
        return false;
    }
    Reader r(bytes, body);
    Image image;
    if (!ReadImage(&r, &image)) {
        *error = r.error;
        return false;
    }
    std::lock_guard<std::mutex> guard(gLock);
    gModuleNames = std::move(image.modules);
    gModuleIndex.clear();
    for (size_t i = 0; i < gModuleNames.size(); ++i)
        gModuleIndex.emplace(gModuleNames[i], static_cast<int>(i));
    gContacts = std::move(image.contacts);
    gNextHandle = image.nextHandle;
    return true;
}

}  // namespace host

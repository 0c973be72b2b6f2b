#include "config/known_modules.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db/names.h"
#include "db/read_value.h"
#include "plugin/module_name.h"

const char kDefaultCoreModules[] =
    "AutoAway, CLC, CList CListGroups, CLUI, Contact, Korvane, Icons, Idle, Ignore, Netlib, "
    "Options, PluginDisable, Skin, SkinHotKeys, SkinSounds, SkinSoundsOff, SRAway, SRFile, "
    "SRMsg, SRUrl, UpdateCheck, UserInfo, UserOnline, _Filter, Protocol, KnownModules, "
    "SkinIcons, FirstRun";

namespace {

// The one table of the process: heap copies of the names in the order they
// arrived, and how many of the slots are filled.
struct KnownModuleList {
    std::atomic<char*> names[kMaxKnownModules];
    std::atomic<int> count{0};
    std::mutex appendLock;      // appenders only; readers never wait
};
KnownModuleList gKnownModuleList;

}  // namespace

void AddKnownModule(const char* name) {
    if (!name) return;      // a null pointer names no module
    std::lock_guard<std::mutex> guard(gKnownModuleList.appendLock);
    int count = gKnownModuleList.count.load(std::memory_order_relaxed);
    if (count >= kMaxKnownModules) return;
    char* copy = CopyText(name);
    if (!copy) return;
    gKnownModuleList.names[count].store(copy, std::memory_order_relaxed);
    gKnownModuleList.count.store(count + 1, std::memory_order_release);
}

int IsKnownModule(const char* name) {
    if (ReadNumberSetting(0, kModuleName, "UseKnownModList", 1) == 0) return 1;
    if (!name) return 0;
    int count = gKnownModuleList.count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const char* known = gKnownModuleList.names[i].load(std::memory_order_relaxed);
        if (known && strcmp(known, name) == 0) return 1;
    }
    return 0;
}

void FreeKnownModules() {
    std::lock_guard<std::mutex> guard(gKnownModuleList.appendLock);
    int count = gKnownModuleList.count.load(std::memory_order_relaxed);
    gKnownModuleList.count.store(0, std::memory_order_release);
    for (int i = 0; i < count; ++i) free(gKnownModuleList.names[i].exchange(nullptr));
}

int KnownModuleCount() { return gKnownModuleList.count.load(std::memory_order_acquire); }

const char* KnownModuleAt(int index) {
    if (index < 0 || index >= gKnownModuleList.count.load(std::memory_order_acquire)) return nullptr;
    return gKnownModuleList.names[index].load(std::memory_order_relaxed);
}

HostResult RegisterModuleService(HostWParam names, HostLParam count) {
    const char* const* list = reinterpret_cast<const char* const*>(names);
    if (!list) return 0;
    for (HostLParam i = 0; i < count && KnownModuleCount() < kMaxKnownModules; ++i)
        AddKnownModule(list[i]);
    return 0;
}

HostResult RegisterSingleModuleService(HostWParam name, HostLParam) {
    AddKnownModule(reinterpret_cast<const char*>(name));
    return 0;
}

namespace {

// "CoreModules" names normally fit this buffer; a longer one moves to a heap
// block that doubles as needed, so no name is ever cut.
const size_t kNameBufferSize = 64;

struct NameBuffer {
    char local[kNameBufferSize];
    char* text;         // local, or the heap block once a name outgrew it
    size_t capacity;    // bytes at text
    size_t length;      // characters before the zero byte
};

void StartNameBuffer(NameBuffer* name) {
    name->local[0] = 0;
    name->text = name->local;
    name->capacity = sizeof name->local;
    name->length = 0;
}

bool GrowNameBuffer(NameBuffer* name) {
    size_t capacity = name->capacity * 2;
    char* block = static_cast<char*>(malloc(capacity));
    if (!block) return false;
    memcpy(block, name->text, name->length + 1);
    if (name->text != name->local) free(name->text);
    name->text = block;
    name->capacity = capacity;
    return true;
}

// Only when memory runs out is a character dropped, and the name stays whole
// up to there.
void AppendToName(NameBuffer* name, char c) {
    if (name->length + 1 >= name->capacity && !GrowNameBuffer(name)) return;
    name->text[name->length++] = c;
    name->text[name->length] = 0;
}

void HandOverName(NameBuffer* name, ModuleNameFn add, void* user) {
    if (name->length == 0) return;
    add(name->text, user);
    name->length = 0;
    name->text[0] = 0;
}

bool IsCoreModulesSeparator(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

// Splits a copy of one "KnownModules" list at commas and spaces and adds each
// name. False when the copy cannot be made.
bool AddListedNames(const char* list) {
    size_t length = strlen(list);
    char* copy = static_cast<char*>(malloc(length + 5));
    if (!copy) return false;
    memcpy(copy, list, length);
    copy[length] = ',';             // ends the last name like every other
    copy[length + 1] = 0;
    char* start = copy;
    for (char* p = copy; *p; ++p) {
        if (*p != ',' && *p != ' ') continue;
        *p = 0;
        if (*start) AddKnownModule(start);
        start = p + 1;
    }
    free(copy);
    return true;
}

}  // namespace

void ParseCoreModules(const char* text, ModuleNameFn add, void* user) {
    if (!text || !add) return;
    NameBuffer name;
    StartNameBuffer(&name);
    for (const char* p = text; *p; ++p) {
        if (*p == '\\' && p[1] == ' ') {
            AppendToName(&name, ' ');
            ++p;
        } else if (IsCoreModulesSeparator(*p)) {
            HandOverName(&name, add, user);
        } else {
            AppendToName(&name, *p);
        }
    }
    HandOverName(&name, add, user);
    if (name.text != name.local) free(name.text);
}

void ReadKnownModulesLists() {
    NameList settings;
    if (ListSettings(0, "KnownModules", &settings)) {
        for (NameNode* node = settings.head; node; node = node->next) {
            ReadValue read(0, "KnownModules", node->text);
            if (!read.ok() || read.value().type != kTypeString || !read.value().text) continue;
            if (!AddListedNames(read.value().text)) break;   // the names added so far stay
        }
    }
    FreeNameList(&settings);
}

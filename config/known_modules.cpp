#include "config/known_modules.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db/read_value.h"

namespace {

std::atomic<char*> gNames[kMaxKnownModules];
std::atomic<int> gCount{0};
std::mutex gAppendLock;     // appenders only; readers never wait

}  // namespace

void AddKnownModule(const char* name) {
    if (!name) return;      // a null pointer names no module
    std::lock_guard<std::mutex> guard(gAppendLock);
    int count = gCount.load(std::memory_order_relaxed);
    if (count >= kMaxKnownModules) return;
    size_t length = strlen(name);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy) return;
    memcpy(copy, name, length + 1);
    gNames[count].store(copy, std::memory_order_relaxed);
    gCount.store(count + 1, std::memory_order_release);
}

int IsKnownModule(const char* name) {
    if (ReadNumberSetting(0, "Korvane", "UseKnownModList", 1) == 0) return 1;
    if (!name) return 0;
    int count = gCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const char* known = gNames[i].load(std::memory_order_relaxed);
        if (known && strcmp(known, name) == 0) return 1;
    }
    return 0;
}

void FreeKnownModules() {
    std::lock_guard<std::mutex> guard(gAppendLock);
    int count = gCount.load(std::memory_order_relaxed);
    gCount.store(0, std::memory_order_release);
    for (int i = 0; i < count; ++i) free(gNames[i].exchange(nullptr));
}

int KnownModuleCount() { return gCount.load(std::memory_order_acquire); }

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

/*
 * Keeps the watches in one growing array whose entries own their name copies and the value the
 * host filled in. Adding appends at the end; removing blanks the entry where it stands, so the
 * other indexes stay valid. The functions that search or change the array take the recursive lock
 * themselves, so a caller already holding it may call them. Names are released with free, values
 * through the host's service.
 */
#include "watch/watch_list.h"

#include <cstdlib>
#include <cstring>

#include "db/names.h"
#include "db/value_text.h"
#include "plugin/host.h"

namespace {

WatchList gWatches = {nullptr, 0, 0};

// A failed realloc leaves the old block in place, so the list stays usable at its old capacity. A
// successful one may move the array, after which earlier pointers to entries no longer hold.
bool Grow() {
    int capacity = gWatches.capacity + kWatchGrowth;
    void* grown = realloc(gWatches.entries, sizeof(WatchEntry) * static_cast<size_t>(capacity));
    if (!grown) return false;
    gWatches.entries = static_cast<WatchEntry*>(grown);
    gWatches.capacity = capacity;
    return true;
}

void FreeValue(SettingValue* value) {
    CallHostService("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(value));
}

}  // namespace

std::recursive_mutex& WatchListLock() {
    static std::recursive_mutex lock;
    return lock;
}

WatchList& Watches() { return gWatches; }

int AddWatch(HostContact contact, const char* module, const char* setting) {
    if (!module) return 0;
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    // The count includes blanked slots: with 32 of 32 used and one of them blanked, the next watch
    // still grows the array to 64.
    if (gWatches.count == gWatches.capacity && !Grow()) return 0;
    WatchEntry entry;
    memset(&entry, 0, sizeof entry);
    entry.value.type = kTypeDeleted;
    // A single setting must be readable now to be watched; a whole module is added without reading
    // anything.
    if (setting) {
        SettingQuery query = {module, setting, &entry.value};
        if (CallHostService("DB/Contact/GetSetting", contact, reinterpret_cast<HostLParam>(&query)) != 0) {
            FreeValue(&entry.value);
            return 0;
        }
    }
    entry.contact = contact;
    entry.module = CopyText(module);
    entry.setting = setting ? CopyText(setting) : nullptr;
    entry.wholeModule = setting ? 0 : 1;
    // The entry is not in the array yet, so releasing its parts here leaves the list as it was.
    if (!entry.module || (setting && !entry.setting)) {
        free(entry.module);
        free(entry.setting);
        FreeValue(&entry.value);
        return 0;
    }
    gWatches.entries[gWatches.count++] = entry;
    return 1;
}

void RemoveWatch(int index) {
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    if (index < 0 || index >= gWatches.count) return;
    WatchEntry& entry = gWatches.entries[index];
    free(entry.module);
    free(entry.setting);
    entry.module = nullptr;
    entry.setting = nullptr;
    FreeValue(&entry.value);
    entry.value.type = kTypeDeleted;
    // Zero is also the NULL contact, so only the null module tells a free slot; searches test the
    // module first.
    entry.contact = 0;
}

void RemoveAllWatches() {
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    // Each call locks again on this thread, which the recursive mutex permits, and leaves the
    // count unchanged, so the loop reaches the last entry.
    for (int i = 0; i < gWatches.count; ++i) RemoveWatch(i);
    free(gWatches.entries);
    gWatches.entries = nullptr;
    gWatches.count = 0;
    gWatches.capacity = 0;
}

// Looks for a watch of exactly this kind: a setting name finds only a single-setting watch, a null
// setting only a whole-module one. An empty setting name matches nothing.
int FindWatch(HostContact contact, const char* module, const char* setting) {
    if (!module) return kNoWatch;
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    for (int i = 0; i < gWatches.count; ++i) {
        const WatchEntry& entry = gWatches.entries[i];
        if (!entry.module || entry.contact != contact || strcmp(entry.module, module) != 0) continue;
        if (setting) {
            if (!entry.wholeModule && entry.setting && entry.setting[0] && strcmp(entry.setting, setting) == 0)
                return i;
        } else if (!entry.setting) {
            return i;
        }
    }
    return kNoWatch;
}

int FindWatchOfChange(HostContact contact, const char* module, const char* setting) {
    if (!module || !setting) return kNoWatch;
    std::lock_guard<std::recursive_mutex> guard(WatchListLock());
    for (int i = 0; i < gWatches.count; ++i) {
        const WatchEntry& entry = gWatches.entries[i];
        if (!entry.module || entry.contact != contact || strcmp(entry.module, module) != 0) continue;
        // The lowest index wins, whichever kind of watch it is.
        if (!entry.setting || strcmp(entry.setting, setting) == 0) return i;
    }
    return kNoWatch;
}

// The old value is released before the read, so after a failure it is gone. A whole-module watch
// returns false without being touched.
bool RereadWatchValue(WatchEntry* entry) {
    if (!entry || !entry->module || !entry->setting) return false;
    FreeValue(&entry->value);
    memset(&entry->value, 0, sizeof entry->value);
    entry->value.type = kTypeDeleted;
    SettingQuery query = {entry->module, entry->setting, &entry->value};
    return CallHostService("DB/Contact/GetSetting", entry->contact, reinterpret_cast<HostLParam>(&query)) == 0;
}

size_t WatchDataSize(const SettingValue& value) {
    switch (value.type) {
        case kTypeByte:
        case kTypeWord:
        case kTypeDword: return kWatchNumberTextSize;
        // A blob of 2 bytes asks for 9; a string without text asks for 1, its terminator.
        case kTypeBlob: return 3u * (static_cast<size_t>(value.blob.length) + 1);
        case kTypeString: return (value.text ? strlen(value.text) : 0) + 1;
        default: return 0;
    }
}

bool FormatWatchData(const SettingValue& value, char* buffer, size_t size) {
    return FormatValueData(value, buffer, size, TextQuoting::kBare);
}

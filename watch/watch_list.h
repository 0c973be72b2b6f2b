// The watched settings and modules, kept for as long as the plug-in is loaded.
//
// Threads: the user-interface thread adds and removes watches while the
// setting-changed handler reads them on whichever thread wrote a setting. Every
// access holds WatchListLock().
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "db/records.h"

struct WatchEntry {
    SettingValue value;     // last value read; empty for a whole-module watch or a free slot
    HostContact contact;
    char* module;           // none marks a free slot
    char* setting;          // none for a whole-module watch
    int32_t wholeModule;
};

// Free slots stay in place and are skipped; the count only shrinks when every
// watch is removed at once. Capacity grows 32 entries at a time.
struct WatchList {
    WatchEntry* entries;
    int count;
    int capacity;
};

const int kWatchGrowth = 32;
const int kNoWatch = -1;

std::recursive_mutex& WatchListLock();
WatchList& Watches();

int AddWatch(HostContact contact, const char* module, const char* setting);  // 1 added, 0 not
void RemoveWatch(int index);
void RemoveAllWatches();
int FindWatch(HostContact contact, const char* module, const char* setting);  // index or kNoWatch
// The first used entry that a change of this setting concerns: one watching
// this setting, or one watching its whole module. Index or kNoWatch.
int FindWatchOfChange(HostContact contact, const char* module, const char* setting);

// The caller holds WatchListLock(). Releases the entry's stored value and
// reads the current one into it; false when the setting cannot be read.
bool RereadWatchValue(WatchEntry* entry);

// The watch window's "Data" text of a value: the list's text with a STRING
// unquoted. Numbers go into kWatchNumberTextSize bytes; a BLOB needs
// 3 x (length + 1) bytes, a STRING its length plus one.
const size_t kWatchNumberTextSize = 32;
size_t WatchDataSize(const SettingValue& value);     // 0 for a type that shows nothing
bool FormatWatchData(const SettingValue& value, char* buffer, size_t size);

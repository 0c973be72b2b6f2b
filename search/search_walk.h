// The walk of a search over the whole database: every real contact in the
// host's order, then the NULL contact; for each, every module it holds, in
// the order of the module list read once at the start. What a hit becomes
// is the caller's: the walk hands each one to its sink. No window here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/matching.h"

// What matched, as SearchResult's kind records it.
enum : int32_t {
    kFoundModule = 0,
    kFoundSettingName = 1,
    kFoundSettingValue = 2,
};

struct SearchSink {
    void* user;
    // Asked before each contact: false ends the search before it.
    bool (*keepSearching)(void* user);
    // Asked before each module: true ends the search at once, in mid-contact.
    bool (*abandoned)(void* user);
    // A hit; the setting is empty for a module.
    void (*found)(void* user, HostContact contact, const char* module, const char* setting, int32_t kind);
    // The contact was searched to its end.
    void (*contactDone)(void* user, HostContact contact);
};

enum SearchOutcome {
    kSearchEnded,           // after the NULL contact, or stopped between contacts
    kSearchNoModuleList,    // "Error Loading Module List"
    kSearchNoSettingList,   // "Error Loading Setting List"
};

// Counts every hit in *found, whatever the sink does with it.
SearchOutcome SearchDatabase(const SearchPattern& pattern, const SearchSink& sink, int* found);


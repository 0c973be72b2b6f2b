// How often pop-ups of watched settings may be raised, whatever the rate of
// changes: per setting (contact, module, setting) at most one a second, the
// changes in between shown by one later pop-up of the latest value; across all
// settings at most kPopupsPerSecond in any second, the excess counted in one
// summary pop-up a second. The setting changed last always keeps a place, so
// it is shown within a second of its change once the changes stop.
//
// Plain state and decisions over times in milliseconds: the caller owns the
// lock, the clock and the raising.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "plugin/host_api.h"

const int kPopupsPerSecond = 5;
const uint64_t kPopupSpacingMs = 1000;

struct PopupKey {
    HostContact contact;
    std::string module;
    std::string setting;
    bool operator<(const PopupKey& other) const;
    bool operator==(const PopupKey& other) const;
};

struct PopupDue {
    PopupKey key;
    int changes;            // how many changes this pop-up stands for
};

struct PopupPacing {
    struct Setting {
        uint64_t lastShown = 0;
        bool shown = false;
        int pending = 0;            // changes not shown yet
    };
    std::map<PopupKey, Setting> settings;
    std::deque<uint64_t> raised;    // times of the pop-ups of the last second, oldest first
    PopupKey last;                  // the setting changed last
    bool anyChange = false;
    int summarised = 0;             // changes left to the summary pop-up
    uint64_t lastSummary = 0;
    bool summaryShown = false;
};

// True when the change's pop-up is to be raised now (the first change of a
// quiet setting); false when it waits for TakeDuePopups.
bool NotePopupChange(PopupPacing* pacing, const PopupKey& key, uint64_t now);

// The pop-ups due now, and the count for a summary pop-up (0: none). Returns
// the time at which the next one falls due, or 0 when nothing waits.
uint64_t TakeDuePopups(PopupPacing* pacing, uint64_t now, std::vector<PopupDue>* due, int* summary);
// The time at which the next pop-up falls due, or 0 when nothing waits.
uint64_t NextPopupDue(const PopupPacing& pacing, uint64_t now);

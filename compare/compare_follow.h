// Keeps the compare window's rows current while others write: the
// setting-changed handler notes each change the window's sides cover, and
// the window takes the noted changes in one posted message.
//
// Threads: NoteCompareChange runs on whichever thread wrote. It holds the
// lock only to look at the sides and append the change, and it never sends:
// the first change after the window has taken the last ones posts one
// WM_COMPARECHANGES, the rest wait in the list for it.
#pragma once

#include <string>
#include <vector>

#include "compare/compare_core.h"

struct NotedChange {
    HostContact contact;
    std::string module;
    std::string setting;
};

// The window's sides that are the database, as far as changes go (files change
// nothing); with no window, none.
void FollowSides(void* window, const CompareSide* left, const CompareSide* right);
void NoteCompareChange(HostContact contact, const char* module, const char* setting);
std::vector<NotedChange> TakeNotedChanges();

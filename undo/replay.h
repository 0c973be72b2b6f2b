// Undoing and redoing a step through the host's services, and the check
// that comes first: which settings someone else changed since the step.
#pragma once

#include <string>
#include <vector>

#include "undo/journal.h"

// One record per setting whose value now is not the one the step left
// (undo) or found (redo). Settings of contacts the step deleted are not
// compared: they are made anew.
std::vector<SettingChange> FindConflicts(const Step& step, Direction direction);

struct ReplayOutcome {
    Step done;                          // what was undone or redone, for the other stack
    Step left;                          // what the host refused, for the same stack
    std::vector<SettingChange> failed;  // the settings the host refused, to be named
    bool treeChanged = false;           // modules or contacts came or went
};

// Replays the step: undo writes the before-values newest first, redo the
// after-values oldest first. Settings named in skip are left as they are
// and leave the step. Contacts are made and deleted through the host; a
// contact made again takes a new handle, which the journal follows.
ReplayOutcome Replay(Step step, Direction direction, const std::vector<SettingChange>& skip);

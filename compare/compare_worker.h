// The comparison's worker thread: one for the compare window's lifetime,
// started at its first run and parked between runs, since under Wine a new
// thread costs about a millisecond, a third of a small comparison.
//
// Threads: the host knows of the thread while it has runs to do (from
// before QueueCompare returns until the last queued run has sent its
// result), not while it is parked. The worker reaches the window only by messages and by reading its
// running flag: the number of the run the window waits for, 0 when none
// (written on the window's thread only). The worker reads on while the flag
// is its own number, so Stop, a newer run or a closed window (which sets it
// to 0) make it end after the module it is in. Progress is posted, at most
// every kProgressEveryMs; the result is sent once at the end, and the window
// takes it only when it is of the run it waits for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "compare/compare_core.h"

const unsigned kProgressEveryMs = 50;

// Made by the window; the worker owns it and frees it after its last message.
struct CompareJob {
    HWND window;
    long run;
    CompareSide left;
    CompareSide right;
    SideSettings leftSettings;
    SideSettings rightSettings;
    bool keepEqual = false;     // rows for equal settings too ("Show equal settings")
    CompareResult result;
    bool finished = false;      // read to the end, not stopped
};

// Hands the run to the thread (started now when none runs); false when no
// thread could be started, and the job is then the caller's still.
bool QueueCompare(CompareJob* job);
// Ends the thread: runs still queued are dropped, the one under way ends at
// its next look at the running flag (which the caller has set to 0). The
// messages it sends meanwhile are answered; on the window's thread only.
void EndCompareThread();

// The run the compare window waits for, or 0; set on the window's thread only.
long RunningCompare();
void SetRunningCompare(long run);

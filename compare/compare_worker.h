// The comparison's worker thread.
//
// Threads: the worker reaches the window only by messages and by reading its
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

void CompareWorker(uintptr_t job);

// The run the compare window waits for, or 0; set on the window's thread only.
long RunningCompare();
void SetRunningCompare(long run);

// The Find dialog's search, on a worker thread of its own.
//
// Threads: the worker reaches the dialog only by messages and by reading its
// running flag, the user value of the Search button. The flag holds the
// number of the search the dialog runs, 0 when none: the worker goes on while
// it reads its own number and stops when it reads anything else, so a search
// stopped and followed by a new one, or a dialog closed (the flag of a window
// that is gone reads 0), lets the old worker end without touching the list.
// The worker hands its lines over in batches; the dialog's thread appends
// them, and only those of the search the list shows. Every change of the flag
// and of the list is made on the dialog's thread; the flag is read only
// after a change has been counted (SetRunningSearch), so the worker's checks
// cost nearly nothing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "ui/main/main_messages.h"

// Sent by the worker to the dialog: wParam points to a SearchBatch.
const UINT WM_SEARCHBATCH = WM_USER + 201;

const size_t kResultLineSize = 256;     // result lines, cut at 255 characters
const size_t kStatusLineSize = 128;     // "Searching for: %s" and "Finished. %d items found"
const size_t kContactNameSize = 256;
// Lines go over in batches: when a batch is full, and at the end of a
// contact when a tenth of a second has passed since the last one. Adding a
// batch of lines costs the dialog little; showing them costs a repaint.
const int kSearchBatchLines = 256;

// Made by the dialog's Search button; the worker owns it and frees it.
struct SearchRequest {
    HWND results;           // list box 1041 of the dialog
    char* text;             // heap copy of the text typed
    uint32_t options;       // kSearchCaseSensitive and the others of matching.h
    long search;            // this search's number, the running flag's value while it runs
};

struct FoundLine {
    char text[kResultLineSize];
    SearchResult* result;   // none for a status or empty line; taken by the dialog when appended
};

// Lives on the worker's stack; the dialog only reads it during the message.
struct SearchBatch {
    long search;
    bool ended;             // the worker's last batch
    int count;
    FoundLine lines[kSearchBatchLines];
};

void SearchWorker(uintptr_t request);

// The running flag of a Find dialog: the number of its search, or 0.
long RunningSearch(HWND dialog);
void SetRunningSearch(HWND dialog, long search);

// The watch window (dialog 110): every watched setting with its contact,
// module, type and current value, refilled when a watched setting changes.
//
// Threads: the window and its list belong to the user-interface thread, which
// alone fills them. A refill asked for on another thread goes to the window as
// WM_REFILLWATCHES and is carried out there; the asking thread holds no lock.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"
#include "watch/watch_list.h"

// Sent to the watch window: refill the list from the WatchList.
const UINT WM_REFILLWATCHES = WM_USER + 110;

const int kWatchMinWidth = 200;
const int kWatchMinHeight = 90;

INT_PTR CALLBACK WatchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int LayoutWatchWindow(void* window, HostLParam user, ResizeControl* control);

// "&View all": brings the one watch window to the front, or opens it.
void OpenWatchWindow();
// Deletes every row and shows the rows of every watch; on another thread than
// the list's, the refill goes to the list's window instead.
void FillWatchWindow(HWND list);
// Adds the entry's row, or a whole-module entry's rows. The caller holds
// WatchListLock() on the list's thread.
void ShowWatchRows(HWND list, WatchEntry* entry);
// Refills the open watch window; nothing when it is closed. On the window's
// thread at once; from another thread by a posted refill, one for all asks
// made until it runs, without waiting for it.
void RefillWatchWindow();
// The refill a change of a watched setting asks for: at most one every
// kWatchRefillMs, the last one after the last change. From any thread, never
// waiting for the window.
void RequestWatchRefill();
const DWORD kWatchRefillMs = 100;
const UINT_PTR kWatchRefillTimer = 0x4B32;

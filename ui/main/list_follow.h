// The settings list following the writes of any thread. The setting-changed
// handler decides from what the window published (watch/shown_changes.h) and
// never waits for the window: changes of the shown module are queued, and the
// window's thread applies them in batches, at most one every kFollowBatchMs
// while writes keep coming. A write on the window's own thread with no burst
// going on is applied at once, so an edit shows in the list when it returns.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"
#include "ui/main/main_messages.h"

const UINT_PTR kApplyChangesTimer = 0x4B31;
const DWORD kFollowBatchMs = 50;

// The main window's thread, at its initialisation and at its end.
void StartFollowingChanges(HWND mainWindow);
void StopFollowingChanges(HWND mainWindow);

// Any thread: true when the change is of the module the list shows (it is
// then applied now or queued).
bool FollowShownChange(HostContact contact, const char* module, const char* setting);

// The main window's handling of WM_APPLYCHANGES and of kApplyChangesTimer.
void OnApplyChangesPosted(HWND mainWindow);
void OnApplyChangesTimer(HWND mainWindow);

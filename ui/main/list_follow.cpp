#include "ui/main/list_follow.h"

#include <atomic>

#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "watch/shown_changes.h"

namespace {

// At most this many writes of the window's own thread are applied at once in
// one batch period; more of them are a burst (an import, a replace) and wait
// for the next batch like the writes of other threads.
const int kImmediatePerPeriod = 8;

std::atomic<DWORD> gWindowThread{0};    // the main window's thread, 0 while it is closed

// The window's thread only.
DWORD gLastApplied = 0;
bool gTimerSet = false;
DWORD gPeriodStart = 0;
int gImmediateInPeriod = 0;

bool ImmediateAllowed() {
    DWORD now = GetTickCount();
    if (now - gPeriodStart >= kFollowBatchMs) {
        gPeriodStart = now;
        gImmediateInPeriod = 0;
    }
    return gImmediateInPeriod++ < kImmediatePerPeriod;
}

void ApplyQueued(HWND mainWindow) {
    gLastApplied = GetTickCount();
    FollowSettingRows(GetDlgItem(mainWindow, IDC_SETTINGS), TakeShownChanges());
}

}  // namespace

void StartFollowingChanges(HWND) {
    gLastApplied = GetTickCount() - kFollowBatchMs;
    gTimerSet = false;
    gPeriodStart = GetTickCount() - kFollowBatchMs;
    gImmediateInPeriod = 0;
    gWindowThread = GetCurrentThreadId();
}

void StopFollowingChanges(HWND mainWindow) {
    gWindowThread = 0;
    KillTimer(mainWindow, kApplyChangesTimer);
    gTimerSet = false;
}

bool FollowShownChange(HostContact contact, const char* module, const char* setting) {
    HWND mainWindow = gPlugin.mainWindow;
    if (GetCurrentThreadId() == gWindowThread && mainWindow && ShownAndQueueEmpty(contact, module) &&
        ImmediateAllowed()) {
        FollowSettingRow(GetDlgItem(mainWindow, IDC_SETTINGS), contact, module, setting);
        return true;
    }
    ShownChange queued = QueueShownChange(contact, module, setting);
    if (queued == ShownChange::kNotShown) return false;
    if (queued == ShownChange::kQueuedFirst && mainWindow) PostMessageA(mainWindow, WM_APPLYCHANGES, 0, 0);
    return true;
}

void OnApplyChangesPosted(HWND mainWindow) {
    DWORD since = GetTickCount() - gLastApplied;
    if (since >= kFollowBatchMs) {
        ApplyQueued(mainWindow);
        return;
    }
    if (gTimerSet) return;
    gTimerSet = SetTimer(mainWindow, kApplyChangesTimer, kFollowBatchMs - since, nullptr) != 0;
    if (!gTimerSet) ApplyQueued(mainWindow);
}

void OnApplyChangesTimer(HWND mainWindow) {
    KillTimer(mainWindow, kApplyChangesTimer);
    gTimerSet = false;
    ApplyQueued(mainWindow);
}

// The main window's private messages and the records they carry, for the
// windows and operations that talk to it without reaching into its controls.
#pragma once

#include <windows.h>

#include <cstdint>

#include "db/host_limits.h"
#include "plugin/host_api.h"
#include "plugin/state.h"

// Shows a module of a contact and, unless kind is 0, selects one of its settings.
const UINT WM_JUMPTOSETTING = WM_USER + 1;
// Posted by the setting-changed handler when the first change of a batch is
// queued for the settings list (ui/main/list_follow.h).
const UINT WM_APPLYCHANGES = WM_USER + 104;
// The modules of one contact changed (wParam the contact; 0 the NULL contact):
// the tree lists that contact's modules again.
const UINT WM_MODULESCHANGED = WM_USER + 120;
// Most contacts changed: the tree is built again, keeping its shape.
const UINT WM_REBUILDTREE = WM_USER + 121;

// Names are carried whole, as long as the host holds them: a name cut short
// could name another module or setting, and the jump would show that one.
const size_t kJumpNameSize = kMaxModuleNameLength + 1;
static_assert(kMaxSettingNameLength < kJumpNameSize, "setting names fit the jump record");

// The record WM_JUMPTOSETTING points to; the sender owns it.
struct SearchResult {
    int32_t kind;               // 0 module name, 1 setting name, 2 setting value
    HostContact contact;
    char module[kJumpNameSize];
    char setting[kJumpNameSize];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(SearchResult) == 520, "jump request record");
#endif

// What an operation tells the main window, when it is open, after it changed
// the database. Both are sent from the window's own thread, so the tree is up
// to date when they return.
inline void ReportModulesChanged(HostContact contact) {
    if (HWND window = gPlugin.mainWindow) SendMessageA(window, WM_MODULESCHANGED, static_cast<WPARAM>(contact), 0);
}
inline void ReportTreeRebuild() {
    if (HWND window = gPlugin.mainWindow) SendMessageA(window, WM_REBUILDTREE, 0, 0);
}

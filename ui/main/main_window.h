// The editor's main window (dialog 101): tree on the left, settings list on
// the right, a splitter between them, and its menu.
#pragma once

#include <windows.h>

#include <cstdint>

#include "db/host_limits.h"
#include "plugin/host_api.h"

// Shows a module of a contact and, unless kind is 0, selects one of its settings.
const UINT WM_JUMPTOSETTING = WM_USER + 1;
// wParam: the splitter's new middle in screen x; lParam: the splitter, or 0 for a relayout only.
const UINT WM_SPLITTERMOVED = WM_USER + 101;
// Posted to lay the controls out again; writes no placement.
const UINT WM_RELAYOUT = WM_USER + 102;
// WM_USER + 104 is WM_APPLYCHANGES (ui/main/list_follow.h).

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

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int LayoutMainWindow(void* window, HostLParam splitter, ResizeControl* control);
LRESULT CALLBACK SplitterProc(HWND splitter, UINT message, WPARAM wParam, LPARAM lParam);

// The splitter position, kept as the splitter control's user value.
int SplitterPosition(HWND mainWindow);
void SetSplitterPosition(HWND mainWindow, int position);
// The splitter's previous procedure, for SplitterProc and the closing steps.
extern WNDPROC gSplitterPreviousProc;

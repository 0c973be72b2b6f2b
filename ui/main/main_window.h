// The editor's main window (dialog 101): tree on the left, settings list on
// the right, a splitter between them, and its menu.
#pragma once

#include <windows.h>

#include <cstdint>

#include "plugin/host_api.h"
#include "ui/main/main_messages.h"

// wParam: the splitter's new middle in screen x; lParam: the splitter, or 0 for a relayout only.
const UINT WM_SPLITTERMOVED = WM_USER + 101;
// Posted to lay the controls out again; writes no placement.
const UINT WM_RELAYOUT = WM_USER + 102;
// WM_USER + 104 is WM_APPLYCHANGES (ui/main/main_messages.h).

INT_PTR CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int LayoutMainWindow(void* window, HostLParam splitter, ResizeControl* control);
LRESULT CALLBACK SplitterProc(HWND splitter, UINT message, WPARAM wParam, LPARAM lParam);

// The splitter position, kept as the splitter control's user value.
int SplitterPosition(HWND mainWindow);
void SetSplitterPosition(HWND mainWindow, int position);

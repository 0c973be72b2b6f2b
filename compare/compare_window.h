// The compare window (dialog 150): two sides, the rows where they differ,
// copying across and saving the differences. Modeless, owned by the main
// window, at most one.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"

// Sent by the compare worker: wParam the run, lParam how far it is (0 to 1000).
const UINT WM_COMPAREPROGRESS = WM_USER + 301;
// Sent by the compare worker at its end: wParam points to its CompareJob.
const UINT WM_COMPAREDONE = WM_USER + 302;
// Posted when settings the window compares have changed (compare_follow.h).
const UINT WM_COMPARECHANGES = WM_USER + 303;

// Opens the window, its left side set to the main window's selected contact
// and module, or brings the open one to the front.
HWND OpenCompareWindow(HWND mainWindow);
// Closes the window if it is open (Unload, and the main window's closing).
void CloseCompareWindow();
HWND CompareWindow();

// Ctrl+D, on the key going down: the compare command's key in the tree and the list.
bool IsCompareKey(UINT message, WPARAM key);

INT_PTR CALLBACK CompareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int LayoutCompareWindow(void* window, HostLParam user, ResizeControl* control);

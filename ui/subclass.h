// Controls whose behaviour the plug-in extends get a replacement procedure;
// the procedure each replaced is kept per window, here, and every
// replacement hands what it does not consume to CallPreviousProc.
//
// Not SetWindowSubclass: under Wine its dispatch looks the window's subclass
// chain up in a window property on every message, a round trip to the
// wineserver, which made filling a list of 2,000 settings nine times slower.
//
// Threads: the main window's thread only (every such control lives there).
#pragma once

#include <windows.h>

// Replaces the control's procedure, keeping the previous one for this window.
void SubclassControl(HWND control, WNDPROC procedure);
// Gives the control its previous procedure back (nothing when it has none here).
void RemoveControlSubclass(HWND control);
// The previous procedure of the control; after WM_NCDESTROY the control is forgotten.
LRESULT CallPreviousProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

// Controls whose behaviour the plug-in extends are subclassed with
// SetWindowSubclass, which keeps each window's previous procedure itself:
// every procedure below hands what it does not consume to DefSubclassProc.
#pragma once

#include <windows.h>
#include <commctrl.h>

// The one subclass id the plug-in uses on each control it extends.
const UINT_PTR kKorvaneSubclass = 0x4B56;

#define KORVANE_SUBCLASS_ARGS UINT_PTR, DWORD_PTR

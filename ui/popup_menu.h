// Context menus of the plug-in's lists and tree.
#pragma once

#include <windows.h>

// Shows the pop-up at the pointer, owned by the window, and returns the chosen
// command (0 for none) instead of posting it.
UINT TrackMenuAtCursor(HMENU menu, HWND owner);

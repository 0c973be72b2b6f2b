// Context menus of the plug-in's lists and tree.
#pragma once

#include <windows.h>

// Shows the pop-up at the pointer, owned by the window, and returns the chosen
// command (0 for none) instead of posting it.
UINT TrackMenuAtCursor(HMENU menu, HWND owner);
// The same with the menu's top left corner at a point of the screen (a menu
// asked for from the keyboard, placed at the item it is for).
UINT TrackMenuAt(HMENU menu, HWND owner, POINT place);

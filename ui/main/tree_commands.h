// The tree's commands: its context menus and the keys that act on the
// selected item. Everything here runs on the main window's thread.
#pragma once

#include <windows.h>
#include <commctrl.h>

// From the tree's NM_RCLICK: the menu of the item under the pointer, and its command.
void TreeContextMenu(HWND mainWindow, NMHDR* notification);
// The menu of an item and its command; at the pointer, or at the place given
// in screen coordinates (a menu asked for from the keyboard).
void TreeItemMenu(HWND mainWindow, HWND tree, HTREEITEM item, const POINT* place);
// Installed on the tree by the main window; every message goes on to the
// previous procedure afterwards.
LRESULT CALLBACK TreeSubclassProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam);

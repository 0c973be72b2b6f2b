// The settings list's context menu, clicks and keys.
#pragma once

#include <windows.h>

// Notifications of the settings list, from the main window.
void OnSettingsListNotify(HWND mainWindow, NMHDR* notification);
void ShowSettingContextMenu(HWND mainWindow, NMHDR* notification);
// The menu of a row (kNoRow: the "new" menu of empty space) and its command;
// at the pointer, or at the place given in screen coordinates.
void ShowRowMenu(HWND mainWindow, HWND list, int row, const POINT* place);
// Installed on the settings list by the main window; hands on what it does not consume.
LRESULT CALLBACK SettingsListKeyProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

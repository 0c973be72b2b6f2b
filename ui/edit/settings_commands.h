// The settings list's context menu, clicks and keys.
#pragma once

#include <windows.h>

// Notifications of the settings list, from the main window.
void OnSettingsListNotify(HWND mainWindow, NMHDR* notification);
void ShowSettingContextMenu(HWND mainWindow, NMHDR* notification);
// Installed on the settings list by the main window; hands on what it does not consume.
LRESULT CALLBACK SettingsListKeyProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);
extern WNDPROC gSettingsListPreviousProc;

// Where the plug-in's resizable windows stood last, kept in module "Korvane"
// of the NULL contact under four DWORD settings per window.
#pragma once

#include <windows.h>

struct WindowRectKeys {
    const char* x;
    const char* y;
    const char* width;
    const char* height;
};

// Writes the window's outer rectangle; nothing while it is minimised or maximised.
void StoreWindowRect(HWND window, const WindowRectKeys& keys);
// Moves the window to the stored rectangle, each part missing taken from the
// defaults; with no defaults, a window never stored stays where it is.
void RestoreWindowRect(HWND window, const WindowRectKeys& keys, const RECT* defaults);

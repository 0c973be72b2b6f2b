// The filter box above the settings list (control 1150): what is typed there
// narrows the list to the rows whose name or data holds it.
#pragma once

#include <windows.h>

// Gives the box its cue text and its keys; from the main window's initialisation.
void SetupFilterBox(HWND mainWindow);
// Releases what SetupFilterBox took; from the main window's closing steps.
void ReleaseFilterBox(HWND mainWindow);
// The box's text changed (EN_CHANGE): the list follows it.
void OnFilterChanged(HWND mainWindow);
// Ctrl+L: the keyboard goes to the box, its text selected.
void FocusFilterBox(HWND mainWindow);

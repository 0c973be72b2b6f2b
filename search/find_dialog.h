// The Find dialog (dialog 121): a text, where to look for it, and a list of
// the hits; a double click on a hit shows it in the main window.
#pragma once

#include <windows.h>

// A new modeless Find dialog owned by the main window; none when it could not be made.
HWND OpenFindDialog(HWND mainWindow);

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Frees the SearchResult of every line of the result list; lines without one are passed over.
void FreeSearchResults(HWND results);

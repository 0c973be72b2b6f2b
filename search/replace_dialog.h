// The Find and Replace dialog (dialog 119): a text, its replacement, and OK
// to replace it in every string value of the database.
#pragma once

#include <windows.h>

// A new modeless dialog owned by the main window; none when it could not be made.
HWND OpenReplaceDialog(HWND mainWindow);

INT_PTR CALLBACK ReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

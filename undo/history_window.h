// The undo history: a modeless window owned by the main window, one row per
// step (newest first) with its time, label and number of settings; a double
// click shows the step's settings with their values before and after.
#pragma once

#include <windows.h>

// Opens the window, or brings it forward.
HWND OpenHistoryWindow(HWND owner);
// The open window, or none.
HWND HistoryWindow();
// Shows the journal as it stands now; nothing when the window is closed.
void RefillHistoryWindow();

INT_PTR CALLBACK HistoryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StepSettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// "Delete module from Database" (dialog 116 under its own procedure): deletes
// a module from every contact and from the NULL contact. Its list of modules
// is gathered on a worker thread; OK stays disabled until the list is filled.
#pragma once

#include <windows.h>

#include <cstdint>

// Sent by FillModuleChoice to the dialog: wParam points to the module list,
// whose scratch flag is set for every module someone holds a setting in, or
// is 0 when the modules could not be listed. The sender owns the list.
const UINT WM_MODULECHOICE = WM_APP + 1;

HWND OpenDeleteModuleDialog(HWND owner);
INT_PTR CALLBACK DeleteModuleDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The worker: gathers the modules and hands them to the dialog. A dialog that
// is gone by then is simply not filled.
void FillModuleChoice(uintptr_t dialog);

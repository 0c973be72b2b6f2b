// "Add a module to contact" (dialog 108): makes a module exist for one contact,
// or for the NULL contact and every contact, by writing a placeholder setting
// into it.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"

// The setting that makes an added module exist: BYTE 0 under this name.
extern const char kPlaceholderSetting[];

// Opens the dialog for a contact (0 for the NULL contact), owned by the main
// window, which it tells what it added. The opener sets the caption.
HWND OpenAddModuleDialog(HWND owner, HostContact contact);
INT_PTR CALLBACK AddModuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The "Edit Setting" dialog (109): creates a BYTE, WORD, DWORD or STRING
// setting, or changes the name, value and type of one. Each dialog works on
// its own copy of what it was opened with and writes only at OK.
#pragma once

#include <windows.h>

#include "db/records.h"

struct EditSettingData {
    SettingValue value;       // as read at opening (its own copy of a text), or only the type for a new one
    HostContact contact;
    char* module;
    char* setting;            // empty for a new setting
};

// The host's nonzero result when the setting cannot be read, else the dialog.
uintptr_t OpenEditSettingDialog(HostContact contact, const char* module, const char* setting);
HWND OpenNewSettingDialog(HostContact contact, const char* module, uint8_t type, HWND owner);
INT_PTR CALLBACK EditSettingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

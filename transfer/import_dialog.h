// "Import Module/Settings" (dialog 118): the user pastes settings text and
// imports it into the contact the dialog was opened for.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"

// Creates the dialog, modeless and without owner; it lives on by itself.
void OpenImportTextDialog(HostContact contact);

// Destroys every open import dialog of this thread; for Unload, since a dialog
// whose procedure left with the DLL would crash at its next message.
void CloseImportTextDialogs();

INT_PTR CALLBACK ImportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

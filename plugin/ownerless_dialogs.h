// Modeless dialogs opened without an owner (the pasted-text import, the module
// copy) outlive the main window; none may outlive the DLL whose code runs them.
#pragma once

#include <windows.h>

// Destroys every top-level window of this thread whose dialog procedure is the given one.
void CloseDialogsOf(DLGPROC procedure);

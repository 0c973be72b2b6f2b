// Resizable windows lay their controls out through the host's
// "Utils/ResizeDialog", which calls the window's callback once per control of
// its dialog template.
#pragma once

#include <windows.h>

#include "plugin/host_api.h"

void RequestDialogLayout(HWND window, int dialogTemplate, HostLParam user, ResizeCallback callback);

// "Copy Module To Contact" (dialog 116): copies a module of one contact to a
// contact chosen from a list, or to every contact and the NULL contact.
#pragma once

#include <windows.h>

#include "db/host_limits.h"
#include "plugin/host_api.h"

// Owned by the dialog from its initialisation until it closes.
struct CopyModuleRequest {
    char module[kMaxModuleNameLength + 1];     // every name the host can hold, whole
    HostContact source;                        // 0 for the NULL contact
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(CopyModuleRequest) == 260, "copy request record");
#endif

// The dialog, which lives on by itself with no owner; none for a name the host
// cannot hold or when the dialog cannot be made.
HWND OpenCopyModuleDialog(const char* module, HostContact contact);
INT_PTR CALLBACK CopyModuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

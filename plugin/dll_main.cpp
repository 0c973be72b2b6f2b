// The DLL's entry routine: keeps the instance handle for resources.
#include <windows.h>

#include "plugin/state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    gPlugin.instance = instance;
    return TRUE;
}

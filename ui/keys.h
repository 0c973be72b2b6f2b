// What the keyboard says while a key's message is handled.
#pragma once

#include <windows.h>

// The key is down, as the message being handled left the keyboard's state.
inline bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// A context menu asked for from the keyboard: Shift+F10, the Apps key, or
// the WM_CONTEXTMENU at -1,-1 their default handling would send.
inline bool IsKeyboardMenuRequest(UINT message, WPARAM wParam, LPARAM lParam) {
    if ((message == WM_SYSKEYDOWN || message == WM_KEYDOWN) && wParam == VK_F10 && KeyHeld(VK_SHIFT)) return true;
    return (message == WM_CONTEXTMENU && lParam == -1) || (message == WM_KEYUP && wParam == VK_APPS);
}

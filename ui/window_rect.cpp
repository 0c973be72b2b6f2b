/*
 * Saves a window's position and size as four numbers and applies them again later, so both
 * functions need the same keys.
 */
#include "ui/window_rect.h"

#include "db/read_value.h"
#include "plugin/module_name.h"

void StoreWindowRect(HWND window, const WindowRectKeys& keys) {
    if (IsIconic(window) || IsZoomed(window)) return;
    RECT outer;
    GetWindowRect(window, &outer);
    // Coordinates can be negative on a second monitor: -8 is stored as 4294967288 and turns back
    // into -8 when read as an int.
    WriteDwordSetting(0, kModuleName, keys.x, static_cast<uint32_t>(outer.left));
    WriteDwordSetting(0, kModuleName, keys.y, static_cast<uint32_t>(outer.top));
    WriteDwordSetting(0, kModuleName, keys.width, static_cast<uint32_t>(outer.right - outer.left));
    WriteDwordSetting(0, kModuleName, keys.height, static_cast<uint32_t>(outer.bottom - outer.top));
}

void RestoreWindowRect(HWND window, const WindowRectKeys& keys, const RECT* defaults) {
    // A missing width reads as 0, which marks a window that was never stored.
    if (!defaults && ReadNumberSetting(0, kModuleName, keys.width, 0) == 0) return;
    RECT fallback = defaults ? *defaults : RECT{0, 0, 0, 0};
    int x = static_cast<int>(ReadNumberSetting(0, kModuleName, keys.x, static_cast<uint32_t>(fallback.left)));
    int y = static_cast<int>(ReadNumberSetting(0, kModuleName, keys.y, static_cast<uint32_t>(fallback.top)));
    // With defaults from 40 to 600, a missing width becomes 560.
    int width = static_cast<int>(
        ReadNumberSetting(0, kModuleName, keys.width, static_cast<uint32_t>(fallback.right - fallback.left)));
    int height = static_cast<int>(
        ReadNumberSetting(0, kModuleName, keys.height, static_cast<uint32_t>(fallback.bottom - fallback.top)));
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

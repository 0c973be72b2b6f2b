/*
 * Shows a pop-up menu and waits for the choice, at the pointer or at a given point; the menu is
 * not destroyed here and stays the caller's.
 */
#include "ui/popup_menu.h"

UINT TrackMenuAtCursor(HMENU menu, HWND owner) {
    POINT cursor;
    GetCursorPos(&cursor);
    return static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y,
                                            0, owner, nullptr));
}

UINT TrackMenuAt(HMENU menu, HWND owner, POINT place) {
    return static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, place.x, place.y, 0, owner, nullptr));
}

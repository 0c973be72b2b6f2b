// Translation of whole dialogs and menus through the language pack.
#include <windows.h>

#include "host/app.h"
#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

// Two services take a dialog or a menu and replace its texts in place with what TranslateText
// returns. The dialog path does the title first, then enumerates the children, passing its state
// to the callback in a DialogWalk; the menu path recurses through submenus. Both services answer 1
// for a bad request or handle and 0 once the walk is done.
const int kTextSize = 1024;

void TranslateWindowText(HWND window) {
    char text[kTextSize];
    if (GetWindowTextA(window, text, kTextSize) <= 0) return;
    const char* translated = TranslateText(text);
    // Compares pointers, not contents: getting the same pointer back means there is nothing to
    // write, so the window is not sent its own text again.
    if (translated != text) SetWindowTextA(window, translated);
}

// The list ends at the first 0 and a null list ignores nothing. With {1001, 1002, 0}, control 1002
// is ignored and 1003 is translated.
bool Ignored(const int* ignore, int control) {
    for (; ignore && *ignore; ++ignore)
        if (*ignore == control) return true;
    return false;
}

struct DialogWalk {
    HWND dialog;
    const int* ignore;
};

// Edit controls hold data, not interface texts: they are left as they are.
BOOL CALLBACK TranslateChild(HWND child, LPARAM lParam) {
    const DialogWalk* walk = reinterpret_cast<const DialogWalk*>(lParam);
    // EnumChildWindows also visits children of children, such as the parts inside a combo box;
    // only direct children are handled. Returning TRUE keeps the enumeration going.
    if (GetParent(child) != walk->dialog) return TRUE;
    char className[32];
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Edit") == 0) return TRUE;
    if (Ignored(walk->ignore, GetDlgCtrlID(child))) return TRUE;
    TranslateWindowText(child);
    return TRUE;
}

HostResult TranslateDialog(HostWParam, HostLParam lParam) {
    const TranslateDialogRequest* request = reinterpret_cast<const TranslateDialogRequest*>(lParam);
    // The size is tested before the other fields are read, since a shorter record may not have
    // them.
    if (!request || request->size < static_cast<int>(sizeof(TranslateDialogRequest))) return 1;
    HWND dialog = static_cast<HWND>(request->window);
    if (!IsWindow(dialog)) return 1;
    TranslateWindowText(dialog);
    DialogWalk walk{dialog, request->ignoreControls};
    EnumChildWindows(dialog, TranslateChild, reinterpret_cast<LPARAM>(&walk));
    return 0;
}

void TranslateMenuItems(HMENU menu) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[kTextSize] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = kTextSize;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        if (!(info.fType & MFT_SEPARATOR) && text[0]) {
            const char* translated = TranslateText(text);
            if (translated != text) {
                MENUITEMINFOA change = {};
                change.cbSize = sizeof change;
                // With only this flag set, the item's command id, state and submenu stay as they
                // are.
                change.fMask = MIIM_STRING;
                change.dwTypeData = const_cast<char*>(translated);
                SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &change);
            }
        }
        // Done even when the item's own text was not translated.
        if (info.hSubMenu) TranslateMenuItems(info.hSubMenu);
    }
}

HostResult TranslateMenu(HostWParam menu, HostLParam) {
    HMENU handle = reinterpret_cast<HMENU>(menu);
    if (!IsMenu(handle)) return 1;
    TranslateMenuItems(handle);
    return 0;
}

}  // namespace

void RegisterWindowLanguageServices() {
    MakeService("LangPack/TranslateDialog", TranslateDialog);
    MakeService("LangPack/TranslateMenu", TranslateMenu);
}

}  // namespace host

#include "plugin/ownerless_dialogs.h"

#include <vector>

namespace {

struct Search {
    DLGPROC procedure;
    std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM search) {
    Search* s = reinterpret_cast<Search*>(search);
    if (GetWindowLongPtrA(window, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(s->procedure)) s->found.push_back(window);
    return TRUE;
}

}  // namespace

void CloseDialogsOf(DLGPROC procedure) {
    // Collected first: destroying a window while the enumeration walks the
    // thread's windows could skip one.
    Search search{procedure, {}};
    EnumThreadWindows(GetCurrentThreadId(), Collect, reinterpret_cast<LPARAM>(&search));
    for (HWND dialog : search.found) DestroyWindow(dialog);
}

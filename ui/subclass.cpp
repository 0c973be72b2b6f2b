/*
 * Keeps one entry per subclassed control, pairing it with the procedure that was replaced, which
 * CallPreviousProc looks up for each message.
 */
#include "ui/subclass.h"

#include <vector>

namespace {

struct Subclassed {
    HWND control;
    WNDPROC previous;
};

// A handful of controls at a time: the tree, the list, the splitter, an editor.
std::vector<Subclassed> gSubclassed;

// The pointer goes stale as soon as an entry is added or erased.
Subclassed* Find(HWND control) {
    for (Subclassed& entry : gSubclassed)
        if (entry.control == control) return &entry;
    return nullptr;
}

void Forget(HWND control) {
    for (size_t i = 0; i < gSubclassed.size(); ++i) {
        if (gSubclassed[i].control != control) continue;
        gSubclassed.erase(gSubclassed.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

}  // namespace

void SubclassControl(HWND control, WNDPROC procedure) {
    // A second call is ignored: recording the replacement as its own predecessor would make it
    // call itself endlessly.
    if (!control || Find(control)) return;
    WNDPROC previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    if (previous) gSubclassed.push_back({control, previous});
}

void RemoveControlSubclass(HWND control) {
    Subclassed* entry = Find(control);
    if (!entry) return;
    if (IsWindow(control)) SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry->previous));
    Forget(control);
}

LRESULT CallPreviousProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    Subclassed* entry = Find(control);
    if (!entry) return DefWindowProcA(control, message, wParam, lParam);
    // Copied first, because the call below can run code that changes the vector.
    WNDPROC previous = entry->previous;
    LRESULT result = CallWindowProcA(previous, control, message, wParam, lParam);
    // Forgotten only after the old procedure has handled this last message, so a reused window
    // handle starts without an entry.
    if (message == WM_NCDESTROY) Forget(control);
    return result;
}

/*
 * Drives windows of the calling thread with synthetic input and reads rectangles and list views
 * back. Keys go in through SendInput and mouse clicks as sent or posted messages; these helpers
 * then run host::PumpPending so that queued work is handled before a test looks at the result. The
 * clicks on tree items and list box lines first turn the item into a client point, then share the
 * plain click helpers. List view messages carry pointers to local structures, so the list must
 * belong to this process.
 */
#include "tests/support/ui.h"

#include <commctrl.h>

#include "host/app.h"
#include "ui/main/main_messages.h"

namespace {

struct DialogSearch {
    std::string caption;
    HWND found;
    int count;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM lParam) {
    DialogSearch* search = reinterpret_cast<DialogSearch*>(lParam);
    char className[16] = "", text[256] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, text, sizeof text);
    // #32770 is the window class of standard dialogs, so another window with the same caption is
    // not taken for one. The caption must match exactly, case included.
    if (std::string(className) == "#32770" && search->caption == text) {
        if (!search->found) search->found = window;
        ++search->count;
    }
    // Going on after a match lets the count show duplicates, while the first match stays the one
    // returned.
    return TRUE;
}

DialogSearch Search(const std::string& caption) {
    DialogSearch search{caption, nullptr, 0};
    EnumThreadWindows(GetCurrentThreadId(), VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search;
}

// A key put down here stays down for later input until the matching KeyUp.
void SendKey(WORD key, DWORD flags) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    host::PumpPending();
}

}  // namespace

HWND FindDialog(const std::string& caption) { return Search(caption).found; }

int CountDialogs(const std::string& caption) { return Search(caption).count; }

RECT OuterRect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return r;
}

RECT ChildRect(HWND parent, int control) {
    RECT r = {};
    GetWindowRect(GetDlgItem(parent, control), &r);
    // The rectangle is converted as two points, from the screen (null) to the parent's client
    // area.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void KeyDown(WORD key) { SendKey(key, 0); }

void KeyUp(WORD key) { SendKey(key, KEYEVENTF_KEYUP); }

void RightClickAt(HWND window, POINT point) {
    POINT screen = point;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    // Both messages are queued before the pump runs, so a control that waits in its own loop after
    // the button goes down finds the release there.
    PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    host::PumpPending();
}

bool RightClickTreeItem(HWND tree, HTREEITEM item) {
    RECT area = {};
    // TRUE asks for the label alone, not the whole line. An item hidden under a collapsed parent
    // has no rectangle, so nothing is clicked.
    if (!TreeView_GetItemRect(tree, item, &area, TRUE)) return false;
    RightClickAt(tree, POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2});
    return true;
}

std::string ListCell(HWND list, int row, int column) {
    char text[1024] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

int FindListRow(HWND list, const char* name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

POINT ListCellCentre(HWND list, int row, int column) {
    RECT cell = {};
    // The message reads the column from top and the wanted part from left, then overwrites both
    // with the cell's rectangle. LVIR_LABEL keeps column 0 to its label, where the bounds would
    // span the row.
    cell.top = column;
    cell.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
}

HWND ShownListEditor(HWND list) {
    for (HWND child = GetWindow(list, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[16] = "";
        GetClassNameA(child, className, sizeof className);
        // Hidden edit boxes are passed over, so an editor that exists but is not shown counts as
        // none.
        if (lstrcmpiA(className, "Edit") == 0 && IsWindowVisible(child)) return child;
    }
    return nullptr;
}

void DoubleClickAt(HWND control, POINT at) {
    LPARAM point = MAKELPARAM(at.x, at.y);
    SendMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageA(control, WM_LBUTTONUP, 0, point);
    SendMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageA(control, WM_LBUTTONUP, 0, point);
    host::PumpPending();
}

void PostDoubleClickAt(HWND control, POINT at) {
    LPARAM point = MAKELPARAM(at.x, at.y);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, point);
    PostMessageA(control, WM_LBUTTONUP, 0, point);
    PostMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    PostMessageA(control, WM_LBUTTONUP, 0, point);
    host::PumpPending();
}

void DoubleClickListBoxLine(HWND listBox, int line) {
    RECT item = {};
    SendMessageA(listBox, LB_GETITEMRECT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(&item));
    // A line from top 26 to bottom 42 is clicked at y = 34.
    DoubleClickAt(listBox, POINT{item.left + 4, (item.top + item.bottom) / 2});
}

void JumpToModule(HWND mainWindow, HostContact contact, const char* module) {
    SearchResult jump = {};
    jump.contact = contact;
    lstrcpynA(jump.module, module, sizeof jump.module);
    // The structure lives on this stack frame, so the message is sent, not posted: the pointer is
    // valid only until this function returns.
    SendMessageA(mainWindow, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
}

void PostCommandAndPump(HWND window, int command) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    host::PumpPending();
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

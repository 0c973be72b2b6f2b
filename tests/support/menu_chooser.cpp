/*
 * Drives a pop-up menu from within its modal loop, while the code that opened the menu is still
 * blocked. The constructor hooks the current thread, so a chooser must exist before the menu
 * opens, and on the same thread. The hook procedure passes the first WM_INITMENUPOPUP to
 * OnMenuShown, which copies the menu, and a later WM_ENTERIDLE to OnIdle, which posts the whole
 * key sequence in one go. The copies hold no menu handles, so they can be read after the menu is
 * gone.
 */
#include "tests/support/menu_chooser.h"

namespace {

// A hook procedure gets no pointer of its own, so it finds the chooser here; this allows for one
// live chooser at a time.
MenuChooser* gChooser = nullptr;

// Key presses that go to the menu loop of this thread.
void Press(HWND window, WPARAM key) {
    // Posted, not sent: the menu loop takes its keys from the thread's message queue.
    PostMessageA(window, WM_KEYDOWN, key, 1);
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

bool Selectable(HMENU menu, int position) {
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
    return !(info.fType & MFT_SEPARATOR) && !(info.fState & MFS_DISABLED);
}

// The positions from the top pop-up down to the item with the command.
bool PathTo(HMENU menu, UINT command, std::vector<int>* path) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        HMENU sub = GetSubMenu(menu, i);
        path->push_back(i);
        // A pop-up is searched, not compared. On success the positions stay in the path, such as
        // {3, 1} for the second item of the pop-up at position 3; after a failure the path is as
        // it was.
        if (sub ? PathTo(sub, command, path) : GetMenuItemID(menu, i) == command) return true;
        path->pop_back();
    }
    return false;
}

}  // namespace

std::vector<ShownMenuItem> ReadMenu(HMENU menu) {
    std::vector<ShownMenuItem> items;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        // The call overwrites cch with the text's length, so the record is set up afresh for each
        // item.
        info.cch = sizeof text;
        GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
        ShownMenuItem item;
        bool separator = (info.fType & MFT_SEPARATOR) != 0;
        item.text = separator ? "-" : text;
        // With 0 used for these, Find(0) returns the first separator or pop-up, not a command.
        item.command = info.hSubMenu || separator ? 0 : info.wID;
        item.checked = (info.fState & MFS_CHECKED) != 0;
        if (info.hSubMenu) item.items = ReadMenu(info.hSubMenu);
        items.push_back(item);
    }
    return items;
}

MenuChooser::MenuChooser(UINT command) : hook_(nullptr), command_(command) {
    // Set before the hook is installed, so that the first call already finds the chooser.
    gChooser = this;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, HookProc, nullptr, GetCurrentThreadId());
}

MenuChooser::~MenuChooser() {
    if (hook_) UnhookWindowsHookEx(hook_);
    gChooser = nullptr;
}

std::vector<std::string> MenuChooser::texts() const {
    std::vector<std::string> all;
    for (const ShownMenuItem& item : items_) all.push_back(item.text);
    return all;
}

// Searches depth first; the pointer leads into items_ and lives no longer than the chooser.
const ShownMenuItem* MenuChooser::Find(UINT command) const {
    struct Search {
        static const ShownMenuItem* In(const std::vector<ShownMenuItem>& items, UINT command) {
            for (const ShownMenuItem& item : items) {
                if (item.command == command) return &item;
                if (const ShownMenuItem* inner = In(item.items, command)) return inner;
            }
            return nullptr;
        }
    };
    return Search::In(items_, command);
}

void MenuChooser::OnMenuShown(HMENU menu) {
    if (shown_) return;        // nested pop-ups opened by the keys below
    shown_ = true;
    menu_ = menu;
    // The hook runs before the owner handles the message, so what the owner changes in its handler
    // is not in this copy.
    items_ = ReadMenu(menu);
}

void MenuChooser::OnIdle(HWND owner) {
    if (!shown_ || pressed_) return;
    // The menu loop reports idle again and again; the keys must go out once.
    pressed_ = true;
    std::vector<int> path;
    if (command_ == 0 || !PathTo(menu_, command_, &path)) {
        // One Escape closes the menu; a second one would reach the owner.
        Press(owner, VK_ESCAPE);
        return;
    }
    HMENU level = menu_;
    for (size_t depth = 0; depth < path.size(); ++depth) {
        // Down from nothing selected reaches the first item; a pop-up opened by
        // Right starts at its first item.
        int steps = 0;
        // For path {3, 1} with a separator at position 1, positions 0 and 2 count, and the extra
        // step makes three Downs. Right then opens the pop-up, and one Down reaches its second
        // item if the first is selectable.
        for (int i = 0; i < path[depth]; ++i) steps += Selectable(level, i) ? 1 : 0;
        if (depth == 0) ++steps;
        for (int i = 0; i < steps; ++i) Press(owner, VK_DOWN);
        HMENU sub = GetSubMenu(level, path[depth]);
        if (sub) {
            Press(owner, VK_RIGHT);
            level = sub;
        }
    }
    Press(owner, VK_RETURN);
}

LRESULT CALLBACK MenuChooser::HookProc(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && gChooser) {
        if (call->message == WM_INITMENUPOPUP) gChooser->OnMenuShown(reinterpret_cast<HMENU>(call->wParam));
        // Dialogs send WM_ENTERIDLE too, with another code; those are passed over.
        if (call->message == WM_ENTERIDLE && call->wParam == MSGF_MENU) gChooser->OnIdle(call->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

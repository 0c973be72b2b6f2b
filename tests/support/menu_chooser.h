// Chooses a command from a pop-up menu while the plug-in shows it, as a user
// would: a WH_CALLWNDPROC hook on this thread sees the menu being opened
// (WM_INITMENUPOPUP to the owner) and the menu loop waiting for input
// (WM_ENTERIDLE), records what the menu holds, and then presses the keys that
// walk to the item with the command and choose it (or Escape, to close the
// menu, when the menu does not hold it). So the menu's trimming is what the
// test sees and what the keys go through.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ShownMenuItem {
    std::string text;       // "-" for a separator
    UINT command;           // 0 for a separator or a pop-up
    bool checked;
    std::vector<ShownMenuItem> items;   // of a pop-up
};

class MenuChooser {
public:
    // command 0: close the menu without choosing.
    explicit MenuChooser(UINT command);
    ~MenuChooser();
    MenuChooser(const MenuChooser&) = delete;
    MenuChooser& operator=(const MenuChooser&) = delete;

    bool shown() const { return shown_; }
    const std::vector<ShownMenuItem>& items() const { return items_; }     // the top pop-up as shown
    // The texts of the top pop-up's items, "-" for separators.
    std::vector<std::string> texts() const;
    const ShownMenuItem* Find(UINT command) const;

private:
    static LRESULT CALLBACK HookProc(int code, WPARAM wParam, LPARAM lParam);
    void OnMenuShown(HMENU menu);
    void OnIdle(HWND owner);
    HHOOK hook_;
    UINT command_;
    bool shown_ = false;
    bool pressed_ = false;
    HMENU menu_ = nullptr;
    std::vector<ShownMenuItem> items_;
};

std::vector<ShownMenuItem> ReadMenu(HMENU menu);

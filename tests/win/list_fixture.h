// The main window opened on one module, with the helpers the settings list's
// tests share: keys as a user's finger gives them, the rows as shown, and the
// whole database read back to check what a command changed.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "ui/main/main_window.h"

class ListFixture : public MainWindowTest {
protected:
    // Opens the window and shows the module, as a jump to it does.
    // The window is wide enough for every column of the list.
    void OpenOn(HostContact contact, const char* module) {
        StorePlacement(0, 0, 900, 500);
        hostcall::WriteWord(0, "Korvane", "Splitter", 150);
        window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        tree_ = GetDlgItem(window_, IDC_TREE);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
        filter_ = GetDlgItem(window_, IDC_FILTER);
        ASSERT_NE(filter_, nullptr);
        Show(contact, module);
    }
    void Show(HostContact contact, const char* module) {
        JumpToModule(window_, contact, module);
        host::PumpPending();
    }

    // A key: down and up, posted; the pump's TranslateMessage makes the
    // character it types, as for a real key. The modifiers are held in this
    // thread's key state meanwhile, as the keyboard holds them.
    static void Press(HWND target, WORD key, std::initializer_list<WORD> held = {}) {
        BYTE saved[256];
        GetKeyboardState(saved);
        BYTE state[256];
        GetKeyboardState(state);
        for (WORD modifier : held) state[modifier] |= 0x80;
        SetKeyboardState(state);
        bool system = key == VK_F10;
        PostMessageA(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
        PostMessageA(target, system ? WM_SYSKEYUP : WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        host::PumpPending();
        SetKeyboardState(saved);
    }
    static void Ctrl(HWND target, char letter, bool shift = false) {
        if (shift) {
            Press(target, static_cast<WORD>(letter), {VK_CONTROL, VK_SHIFT});
        } else {
            Press(target, static_cast<WORD>(letter), {VK_CONTROL});
        }
    }
    // Types the text into the control, each character a key press.
    static void Type(HWND target, const std::string& text) {
        for (char c : text) {
            SHORT scan = VkKeyScanA(c);
            if (scan & 0x100) {
                Press(target, static_cast<WORD>(scan & 0xFF), {VK_SHIFT});
            } else {
                Press(target, static_cast<WORD>(scan & 0xFF));
            }
        }
    }

    static std::string Text(HWND window) {
        std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
        GetWindowTextA(window, &text[0], static_cast<int>(text.size()));
        text.resize(strlen(text.c_str()));
        return text;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row) names.push_back(ListCell(list_, row, 0));
        return names;
    }
    std::vector<std::string> Selected() const {
        std::vector<std::string> names;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            if (ListView_GetItemState(list_, row, LVIS_SELECTED)) names.push_back(ListCell(list_, row, 0));
        return names;
    }
    int Row(const std::string& name) const {
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            if (ListCell(list_, row, 0) == name) return row;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) const {
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (const char* name : names) ListView_SetItemState(list_, Row(name), LVIS_SELECTED, LVIS_SELECTED);
        if (names.size()) ListView_SetItemState(list_, Row(*names.begin()), LVIS_FOCUSED, LVIS_FOCUSED);
    }
    int Top() const { return static_cast<int>(SendMessageA(list_, LVM_GETTOPINDEX, 0, 0)); }
    bool InView(const std::string& name) const {
        int row = Row(name);
        int top = Top();
        int page = static_cast<int>(SendMessageA(list_, LVM_GETCOUNTPERPAGE, 0, 0));
        return row >= top && row < top + page;
    }

    // Every setting of every contact but Korvane's own preferences, one line each.
    static std::vector<std::string> Database() {
        std::vector<std::string> lines;
        std::vector<HostContact> contacts = hostcall::Contacts();
        contacts.insert(contacts.begin(), 0);
        for (HostContact contact : contacts)
            for (const std::string& module : hostcall::ModuleNames()) {
                if (contact == 0 && module == "Korvane") continue;
                for (const std::string& line : hostcall::Contents(contact, module.c_str()))
                    lines.push_back(std::to_string(contact) + "/" + module + "/" + line);
            }
        return lines;
    }

    HWND window_ = nullptr;
    HWND tree_ = nullptr;
    HWND list_ = nullptr;
    HWND filter_ = nullptr;
};

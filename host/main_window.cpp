// The host's main window and its main menu. Plug-ins add items through
// "CList/AddMainMenuItem"; choosing an item calls the item's service.
#include <algorithm>
#include <cstdio>
#include <new>

#include <windows.h>

#include "host/app.h"
#include "host/services.h"

namespace host {
namespace {

// Owns the host window and turns plug-in menu records into commands. The sorted list gItems is the
// source: each addition rebuilds the popup from it, so popup position i and gItems[i] are the same
// item. A choice comes back as WM_COMMAND, and RunCommand leads its id to a host function or a
// plug-in service. Items added before the window exists are kept and appear once CreateHostWindow
// rebuilds the popup.
const char kClassName[] = "KorvaneHostWindow";
// WM_COMMAND carries the id in 16 bits, so item ids run from 50000 to at most 65535, clear of the
// host's own ids below.
const UINT kFirstItemCommand = 50000;
const UINT kSaveCommand = 100;
const UINT kExitCommand = 101;
const UINT kOptionsCommand = 102;

struct MenuEntry {
    std::string text;
    std::string service;
    int position;
    HICON icon;
    // Fixed when the item is added, so it still names the item after later insertions shift its
    // index.
    UINT command;
};

HWND gWindow = nullptr;
HMENU gMainPopup = nullptr;
std::vector<MenuEntry> gItems;     // in menu order; touched on the window's thread only

// Deletes position 0 until nothing is left. Before the popup exists the count is -1, so the loop
// does not run.
void RebuildMainPopup() {
    while (GetMenuItemCount(gMainPopup) > 0) DeleteMenu(gMainPopup, 0, MF_BYPOSITION);
    for (const MenuEntry& item : gItems)
        AppendMenuA(gMainPopup, MF_STRING, item.command, item.text.c_str());
    if (gWindow) DrawMenuBar(gWindow);
}

HostResult AddMainMenuItem(HostWParam, HostLParam lParam) {
    const MainMenuItem* record = reinterpret_cast<const MainMenuItem*>(lParam);
    // Refused records give 0, which cannot be mistaken for a command id, as those start at 50000.
    if (!record || record->size < static_cast<int>(sizeof(MainMenuItem)) || !record->text ||
        !record->service)
        return 0;
    // The count before insertion makes the id unique, because items are only ever removed all
    // together. The third item added gets 50002 even if it sorts first.
    MenuEntry entry{record->text, record->service, record->position,
                    static_cast<HICON>(record->icon),
                    kFirstItemCommand + static_cast<UINT>(gItems.size())};
    // upper_bound keeps the order of arrival among equal positions: adding 20 to 10, 20, 30 puts
    // it after the existing 20.
    auto at = std::upper_bound(gItems.begin(), gItems.end(), entry.position,
                               [](int p, const MenuEntry& e) { return p < e.position; });
    gItems.insert(at, entry);
    RebuildMainPopup();
    return static_cast<HostResult>(entry.command);
}

void RunCommand(UINT command) {
    if (command == kSaveCommand) {
        SaveDatabaseFromMenu();
        return;
    }
    if (command == kOptionsCommand) {
        OpenOptionsDialog();
        return;
    }
    if (command == kExitCommand) {
        PostQuitMessage(0);
        return;
    }
    for (const MenuEntry& item : gItems) {
        if (item.command == command) {
            // The loop must end after this call: the service may add an item, and the insertion
            // can move the elements being walked.
            CallService(item.service.c_str(), 0, 0);
            return;
        }
    }
}

// A lack of memory in a command ends the command, not the host: the host's
// own commands (saving, the options) run here; a plug-in's menu service is
// guarded by CallService itself.
void RunCommandGuarded(UINT command) {
    try {
        RunCommand(command);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "korvane-host: not enough memory for the menu command %u\n", command);
    }
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            RunCommandGuarded(LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            // Ends the message loop instead of letting the default handling destroy the window,
            // which therefore still exists while the host shuts down.
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Returns only when the window's procedure has answered, also when called from another thread.
HostResult SendToWindow(void* window, unsigned message, HostWParam wParam, HostLParam lParam) {
    return SendMessageA(static_cast<HWND>(window), message, wParam, lParam);
}

}  // namespace

void SaveDatabaseFromMenu() {
    std::string error;
    if (SaveDatabase(&error)) return;
    fprintf(stderr, "korvane-host: %s\n", error.c_str());
    std::string text = "The database could not be saved.\n\n" + error +
                       "\n\nEverything of this session is still here. Make room for the file and choose "
                       "File > Save database again.";
    MessageBoxA(gWindow, text.c_str(), kSaveFailedCaption, MB_OK | MB_ICONERROR);
}

bool CreateHostWindow(bool show) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    HMENU bar = CreateMenu();
    gMainPopup = CreatePopupMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, kOptionsCommand, "&Options...");
    AppendMenuA(file, MF_STRING, kSaveCommand, "&Save database");
    AppendMenuA(file, MF_STRING, kExitCommand, "E&xit");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gMainPopup), "&Main menu");
    gWindow = CreateWindowA(kClassName, "Korvane host", WS_OVERLAPPEDWINDOW, 600, 520, 300, 200,
                            nullptr, bar, windowClass.hInstance, nullptr);
    if (!gWindow) return false;
    SetMessageSender(SendToWindow);
    RebuildMainPopup();
    if (show) ShowWindow(gWindow, SW_SHOWNOACTIVATE);
    return true;
}

void DestroyHostWindow() {
    if (gWindow) DestroyWindow(gWindow);
    gWindow = nullptr;
    // Only forgotten here: the popup hangs from the window's menu bar, and DestroyWindow destroys
    // that with its submenus.
    gMainPopup = nullptr;
    gItems.clear();
    SetMessageSender(nullptr);
}

HWND HostWindow() { return gWindow; }

void RegisterMenuServices() { MakeService("CList/AddMainMenuItem", AddMainMenuItem); }

int MainMenuItemCount() { return static_cast<int>(gItems.size()); }

// Reads the menu itself, not gItems, and so reports what is displayed, cut at 255 characters. A
// bad index gives an empty text.
std::string MainMenuItemText(int index) {
    char text[256] = "";
    GetMenuStringA(gMainPopup, static_cast<UINT>(index), text, sizeof text, MF_BYPOSITION);
    return text;
}

// at() throws std::out_of_range for a bad index; a negative one becomes a huge size_t and is
// caught too.
std::string MainMenuItemService(int index) { return gItems.at(static_cast<size_t>(index)).service; }

int MainMenuItemPosition(int index) { return gItems.at(static_cast<size_t>(index)).position; }

bool MainMenuItemHasIcon(int index) { return gItems.at(static_cast<size_t>(index)).icon != nullptr; }

bool ChooseMainMenuItem(const std::string& text) {
    for (int i = 0; i < MainMenuItemCount(); ++i) {
        if (MainMenuItemText(i) == text) {
            UINT command = GetMenuItemID(gMainPopup, i);
            // Posted, not sent: true means the command is queued, and it runs once the message
            // loop fetches it.
            return PostMessageA(gWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0) != 0;
        }
    }
    return false;
}

}  // namespace host

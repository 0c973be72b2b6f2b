// The screenshot driver: a plug-in that our host loads after Korvane for
// ./dev screenshots. On the host's window thread it opens Korvane's windows
// the way a user does (menu commands, keys, right clicks and the pop-up menu
// they open), and for each picture hands the window's screen rectangle to the
// script that takes it:
//   it writes NAME.request ("x y width height") into the folder named by the
//   environment variable KORVANE_SHOTS and waits, still handling messages,
//   until the script has written NAME.taken.
// With KORVANE_SHOTS_SET=demo it takes the two pictures of ./dev demo
// instead, of the whole screen: "demo" (the main window showing module SRMsg)
// and "demo-options" (the host's options dialog).
// At the end it writes "result" (ok, or the step that failed) and ends the
// host. Every wait has a time limit; a step that does not come about fails
// the run instead of hanging it.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "plugin/host_api.h"
#include "res/resource.h"
#include "tests/support/menu_chooser.h"
#include "ui/main/main_window.h"

namespace {

const unsigned kWindowWaitMs = 10000;
const unsigned kShotWaitMs = 30000;
const unsigned kSettleMs = 300;
const UINT WM_RUNSHOTS = WM_APP + 1;
const int kHostOptionsCommand = 102;     // "File > Options..." of our host's window

PluginInfo gInfo = {sizeof(PluginInfo), "Korvane screenshot driver", 0x00010000,
                    "Opens Korvane's windows for the pictures of the documentation", "Korvane", "", "", "", 0, 0};
HWND gDriverWindow = nullptr;
std::string gFolder;

struct StepFailed {
    std::string step;
};

// Handles this thread's messages as the host's own loop does, until the
// condition holds or the time is up.
bool PumpUntil(const std::function<bool()>& condition, unsigned milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            if (!IsDialogMessageA(GetActiveWindow(), &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        if (condition()) return true;
        if (GetTickCount() - start >= milliseconds) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void Settle() { PumpUntil([] { return false; }, kSettleMs); }

void Require(bool condition, const char* step) {
    if (!condition) throw StepFailed{step};
}

struct WindowSearch {
    const char* className;
    const char* captionPrefix;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM lParam) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(lParam);
    char className[64] = "", caption[256] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) && strcmp(className, search->className) == 0 &&
        strncmp(caption, search->captionPrefix, strlen(search->captionPrefix)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The visible top-level window of this thread with this class whose caption starts so.
HWND FindTopWindow(const char* className, const char* captionPrefix) {
    WindowSearch search = {className, captionPrefix, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForWindow(const char* className, const char* captionPrefix, const char* step) {
    HWND found = nullptr;
    PumpUntil([&] { return (found = FindTopWindow(className, captionPrefix)) != nullptr; }, kWindowWaitMs);
    Require(found != nullptr, step);
    return found;
}

HWND WaitForDialog(const char* captionPrefix, const char* step) { return WaitForWindow("#32770", captionPrefix, step); }

void CloseAndWait(HWND window, const char* step) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    Require(PumpUntil([&] { return !IsWindow(window) || !IsWindowVisible(window); }, kWindowWaitMs), step);
}

std::string PathOf(const std::string& name) { return gFolder + "\\" + name; }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFileText(const std::string& name, const std::string& text) {
    std::string part = PathOf(name + ".part");
    FILE* file = fopen(part.c_str(), "wb");
    if (!file) return;
    fputs(text.c_str(), file);
    fclose(file);
    MoveFileExA(part.c_str(), PathOf(name).c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Has the script take the rectangle and waits until it has.
void RequestPicture(const RECT& r, const char* name) {
    char geometry[64];
    snprintf(geometry, sizeof geometry, "%ld %ld %ld %ld\n", static_cast<long>(r.left), static_cast<long>(r.top),
             static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    std::string taken = PathOf(std::string(name) + ".taken");
    DeleteFileA(taken.c_str());
    WriteFileText(std::string(name) + ".request", geometry);
    Require(PumpUntil([&] { return Exists(taken); }, kShotWaitMs), name);
}

// Lets the windows paint and has the script take the whole screen.
void ShootScreen(const char* name) {
    Settle();
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RequestPicture(screen, name);
}

// Brings the window to the front, lets it paint, and has the script take it.
void Shoot(HWND window, const char* name) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetActiveWindow(window);
    // The window is active now; the pop-up menus of the steps before it can
    // leave its frame drawn as inactive, so the frame is drawn again.
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Settle();
    RECT r = {};
    GetWindowRect(window, &r);
    int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > screenWidth) r.right = screenWidth;
    if (r.bottom > screenHeight) r.bottom = screenHeight;
    RequestPicture(r, name);
}

// --- The main window ---

HWND Tree(HWND main) { return GetDlgItem(main, IDC_TREE); }
HWND List(HWND main) { return GetDlgItem(main, IDC_SETTINGS); }

// The fill runs on a worker and inserts in batches: it is done when the
// contacts are there and the tree has not grown for half a second.
struct TreeGrowth {
    UINT count = 0;
    DWORD since = 0;
};

bool TreeFilled(HWND main, TreeGrowth* growth) {
    HWND tree = Tree(main);
    HTREEITEM root = TreeView_GetRoot(tree);
    HTREEITEM contacts = root ? TreeView_GetNextSibling(tree, root) : nullptr;
    UINT count = TreeView_GetCount(tree);
    if (!contacts || !TreeView_GetChild(tree, contacts) || count != growth->count) {
        growth->count = count;
        growth->since = GetTickCount();
        return false;
    }
    return GetTickCount() - growth->since >= 500;
}

void ShowSetting(HWND main, const char* module, const char* setting) {
    SearchResult jump = {};
    jump.kind = 1;
    jump.contact = 0;
    lstrcpynA(jump.module, module, sizeof jump.module);
    lstrcpynA(jump.setting, setting, sizeof jump.setting);
    SendMessageA(main, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    Require(ListView_GetSelectedCount(List(main)) == 1, "showing a setting");
}

int Row(HWND list, const char* name) {
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = name;
    return static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

// The middle of a cell of the setting's row, in the list's client coordinates.
LPARAM CellPoint(HWND list, const char* setting, int column) {
    RECT cell = {};
    cell.top = column;
    cell.left = LVIR_LABEL;
    SendMessageA(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(Row(list, setting)), reinterpret_cast<LPARAM>(&cell));
    return MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

// Right-clicks the setting's Data cell and chooses "&Watch" from its menu.
void WatchSetting(HWND main, const char* module, const char* setting) {
    ShowSetting(main, module, setting);
    HWND list = List(main);
    LPARAM at = CellPoint(list, setting, 1);
    MenuChooser chooser(ID_SETTING_WATCH);
    PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, at);
    PostMessageA(list, WM_RBUTTONUP, 0, at);
    Require(PumpUntil([&] { return chooser.shown(); }, kWindowWaitMs), "the setting's context menu");
    Settle();
}

// Types the text into the control as posted key presses, which the host's
// loop turns into characters as it does for the keyboard.
void TypeInto(HWND control, const char* text) {
    SetFocus(control);
    for (const char* c = text; *c; ++c) {
        WORD key = static_cast<WORD>(VkKeyScanA(*c) & 0xFF);
        PostMessageA(control, WM_KEYDOWN, key, 1);
        PostMessageA(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
        Settle();
    }
}

// The picture of an open menu is taken while its loop waits for input: a
// hook on this thread sees WM_ENTERIDLE, asks for the picture of the window
// with its pop-up, waits for it without handling messages (the menu loop is
// not to be entered again), then closes the menu with two Escapes.
struct MenuShot {
    HHOOK hook = nullptr;
    HWND window = nullptr;
    const char* name = nullptr;
    bool requested = false;
    bool taken = false;
};
MenuShot gMenuShot;

HWND OpenPopupMenuWindow() { return FindTopWindow("#32768", ""); }

LRESULT CALLBACK MenuShotHook(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_ENTERIDLE && call->wParam == MSGF_MENU && !gMenuShot.requested) {
        HWND popup = OpenPopupMenuWindow();
        if (popup) {
            gMenuShot.requested = true;
            RECT r = {}, menu = {};
            GetWindowRect(gMenuShot.window, &r);
            GetWindowRect(popup, &menu);
            UnionRect(&r, &r, &menu);
            char geometry[64];
            snprintf(geometry, sizeof geometry, "%ld %ld %ld %ld\n", static_cast<long>(r.left),
                     static_cast<long>(r.top), static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
            std::string taken = PathOf(std::string(gMenuShot.name) + ".taken");
            DeleteFileA(taken.c_str());
            WriteFileText(std::string(gMenuShot.name) + ".request", geometry);
            for (DWORD start = GetTickCount(); !Exists(taken) && GetTickCount() - start < kShotWaitMs;) Sleep(50);
            gMenuShot.taken = Exists(taken);
            PostMessageA(call->hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageA(call->hwnd, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
            PostMessageA(call->hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
            PostMessageA(call->hwnd, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Opens the menu bar's pop-up of this mnemonic as Alt and the letter do, and
// has the script take the window with the pop-up open.
void ShootMenu(HWND window, char mnemonic, const char* name) {
    SetForegroundWindow(window);
    Settle();
    gMenuShot = MenuShot();
    gMenuShot.window = window;
    gMenuShot.name = name;
    gMenuShot.hook = SetWindowsHookExA(WH_CALLWNDPROC, MenuShotHook, nullptr, GetCurrentThreadId());
    Require(gMenuShot.hook != nullptr, name);
    PostMessageA(window, WM_SYSCOMMAND, SC_KEYMENU, mnemonic);
    bool ended = PumpUntil([] { return gMenuShot.taken && !OpenPopupMenuWindow(); }, kShotWaitMs);
    UnhookWindowsHookEx(gMenuShot.hook);
    Require(ended && gMenuShot.taken, name);
    Settle();
}

HWND OpenedMainWindow() {
    HWND main = WaitForDialog("Korvane", "the main window");
    TreeGrowth growth;
    Require(PumpUntil([&] { return TreeFilled(main, &growth); }, kWindowWaitMs), "the tree fill");
    return main;
}

HWND OpenHostOptions() {
    HWND host = FindTopWindow("KorvaneHostWindow", "");
    Require(host != nullptr, "the host's window");
    PostMessageA(host, WM_COMMAND, MAKEWPARAM(kHostOptionsCommand, 0), 0);
    HWND options = WaitForWindow("KorvaneHostOptions", "Options", "the options dialog");
    Settle();
    return options;
}

// The demo's two pictures: module SRMsg shown, then the options dialog.
void RunDemo() {
    HWND main = OpenedMainWindow();
    ShowSetting(main, "SRMsg", "Greeting");
    ShootScreen("demo");
    HWND options = OpenHostOptions();
    ShootScreen("demo-options");
    CloseAndWait(options, "closing the options dialog");
}

void RunShots() {
    HWND main = OpenedMainWindow();

    WatchSetting(main, "CList", "Width");
    WatchSetting(main, "SRMsg", "Greeting");
    ShowSetting(main, "SRMsg", "Greeting");
    // "Contacts" opened, as a click on its expand button does.
    HTREEITEM contacts = TreeView_GetNextSibling(Tree(main), TreeView_GetRoot(Tree(main)));
    TreeView_Expand(Tree(main), contacts, TVE_EXPAND);
    SendMessageA(Tree(main), WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    SetFocus(List(main));
    Shoot(main, "main-window");

    // The filter: a few letters typed into its box narrow the list.
    TypeInto(GetDlgItem(main, IDC_FILTER), "font");
    Shoot(main, "main-window-filter");
    PostMessageA(GetDlgItem(main, IDC_FILTER), WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageA(GetDlgItem(main, IDC_FILTER), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
    Settle();
    ShowSetting(main, "SRMsg", "Greeting");
    SetFocus(List(main));
    ShootMenu(main, 'e', "edit-menu");

    // A double click on the Type cell opens the edit dialog.
    LPARAM typeCell = CellPoint(List(main), "Greeting", 2);
    PostMessageA(List(main), WM_LBUTTONDOWN, MK_LBUTTON, typeCell);
    PostMessageA(List(main), WM_LBUTTONUP, 0, typeCell);
    PostMessageA(List(main), WM_LBUTTONDBLCLK, MK_LBUTTON, typeCell);
    PostMessageA(List(main), WM_LBUTTONUP, 0, typeCell);
    HWND edit = WaitForDialog("Edit ", "the edit dialog");
    Shoot(edit, "edit-dialog");
    CloseAndWait(edit, "closing the edit dialog");

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_FIND, 0), 0);
    HWND find = WaitForDialog("Korvane Find Dialog", "the find dialog");
    SetDlgItemTextA(find, IDC_FIND_TEXT, "JABBER");
    SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_FIND_SEARCH, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(find, IDC_FIND_SEARCH)));
    HWND results = GetDlgItem(find, IDC_FIND_RESULTS);
    Require(PumpUntil(
                [&] {
                    char button[32] = "";
                    GetDlgItemTextA(find, IDC_FIND_SEARCH, button, sizeof button);
                    return strcmp(button, "Search") == 0 && SendMessageA(results, LB_GETCOUNT, 0, 0) > 2;
                },
                kWindowWaitMs),
            "the search");
    Shoot(find, "find-dialog");
    CloseAndWait(find, "closing the find dialog");

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_WATCHES_VIEW_ALL, 0), 0);
    HWND watches = WaitForDialog("Watched Database Variables", "the watch window");
    Require(PumpUntil([&] { return ListView_GetItemCount(GetDlgItem(watches, IDC_WATCH_LIST)) == 2; }, kWindowWaitMs),
            "the watches");
    Shoot(watches, "watch-window");
    PostMessageA(watches, WM_CLOSE, 0, 0);
    Require(PumpUntil([&] { return !IsWindow(watches) || !IsWindowVisible(watches); }, kWindowWaitMs),
            "closing the watch window");

    // The first two contacts compared, every module (the box beside each
    // contact's), the equal settings shown too.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_COMPARE, 0), 0);
    HWND compare = WaitForDialog("Compare Settings", "the compare window");
    SetWindowPos(compare, nullptr, 40, 40, 780, 440, SWP_NOZORDER);
    for (int control : {IDC_CMP_LEFT_CONTACT, IDC_CMP_RIGHT_CONTACT}) {
        int item = control == IDC_CMP_LEFT_CONTACT ? 1 : 2;
        SendDlgItemMessageA(compare, control, CB_SETCURSEL, item, 0);
        SendDlgItemMessageA(compare, control + 1, CB_SETCURSEL, 0, 0);      // "(all modules)"
        SendMessageA(compare, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(compare, control)));
    }
    SendDlgItemMessageA(compare, IDC_CMP_SHOW_EQUAL, BM_CLICK, 0, 0);
    SendDlgItemMessageA(compare, IDC_CMP_RUN, BM_CLICK, 0, 0);
    Require(PumpUntil([&] { return IsWindowEnabled(GetDlgItem(compare, IDC_CMP_SAVE)) != FALSE; }, kWindowWaitMs),
            "the comparison");
    Shoot(compare, "compare-window");
    CloseAndWait(compare, "closing the compare window");

    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_IMPORT_FROM_TEXT, 0), 0);
    HWND import = WaitForDialog("Import", "the import dialog");
    SetDlgItemTextA(import, IDC_IMPORT_TEXT,
                    "[SRMsg]\r\nGreeting=sHello again\r\nFontSize=b9\r\nFlags=d2147483648\r\n"
                    "Font=B08 00 90 01\r\n\r\n[Idle]\r\nMinutes=w30\r\n");
    Shoot(import, "import-dialog");
    // Imported, then a second import and a delete: three steps for the history.
    PostMessageA(import, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    Require(PumpUntil([&] { return !IsWindow(import); }, kWindowWaitMs), "the import");
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_MAIN_IMPORT_FROM_TEXT, 0), 0);
    import = WaitForDialog("Import", "the second import dialog");
    SetDlgItemTextA(import, IDC_IMPORT_TEXT, "[Idle]\r\nMinutes=w45\r\nAway=b1\r\n");
    PostMessageA(import, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    Require(PumpUntil([&] { return !IsWindow(import); }, kWindowWaitMs), "the second import");
    ShowSetting(main, "SRMsg", "FontSize");
    HWND list = List(main);
    ListView_SetSelectionMark(list, Row(list, "FontSize"));
    SendMessageA(list, WM_KEYDOWN, VK_DELETE, 1);
    SendMessageA(list, WM_KEYUP, VK_DELETE, 0xC0000001);
    Settle();
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(ID_EDIT_HISTORY, 0), 0);
    HWND history = WaitForDialog("Undo History", "the undo history");
    Require(PumpUntil([&] { return ListView_GetItemCount(GetDlgItem(history, IDC_HISTORY_LIST)) == 3; }, kWindowWaitMs),
            "the history's steps");
    Settle();
    Shoot(history, "undo-history");
    CloseAndWait(history, "closing the undo history");

    HWND options = OpenHostOptions();
    Shoot(options, "options-page");
    CloseAndWait(options, "closing the options dialog");
}

LRESULT CALLBACK DriverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_RUNSHOTS) return DefWindowProcA(window, message, wParam, lParam);
    std::string result = "ok\n";
    const char* set = getenv("KORVANE_SHOTS_SET");
    try {
        if (set && !strcmp(set, "demo")) {
            RunDemo();
        } else {
            RunShots();
        }
    } catch (const StepFailed& failed) {
        result = "failed: " + failed.step + "\n";
    }
    WriteFileText("result", result);
    PostQuitMessage(0);
    return 0;
}

}  // namespace

extern "C" __declspec(dllexport) PluginInfo* MirandaPluginInfo(DWORD) { return &gInfo; }

extern "C" __declspec(dllexport) int Load(const HostLink*) {
    const char* folder = getenv("KORVANE_SHOTS");
    if (!folder || !*folder) return 0;
    gFolder = folder;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DriverProc;
    windowClass.hInstance = GetModuleHandleA("korvane-screenshot-driver.dll");
    windowClass.lpszClassName = "KorvaneScreenshotDriver";
    RegisterClassA(&windowClass);
    gDriverWindow = CreateWindowA(windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    // Handled by the host's message loop once every plug-in is loaded and the
    // host has chosen the menu item of its command line.
    if (gDriverWindow) PostMessageA(gDriverWindow, WM_RUNSHOTS, 0, 0);
    return 0;
}

extern "C" __declspec(dllexport) int Unload() {
    if (gDriverWindow) DestroyWindow(gDriverWindow);
    gDriverWindow = nullptr;
    return 0;
}

// "PopUp/AddPopUpEx": a small window per pop-up with the record's title,
// message and colours, closed by a click or after its timeout, and a record of
// every pop-up asked for. The pop-ups stand in one borderless stack window at
// the lower right of the screen, shown while it holds any: showing a
// top-level window of its own for each would cost the whole desktop.
//
// Threads: the service may be called on any thread. It keeps the record at
// once and never waits: on another thread than the host's own, the window is
// made by a message posted to the stack window, which the host's thread runs.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/app.h"
#include "host/services.h"
#include "watch/popup.h"

namespace host {
namespace {

const char kPopupClass[] = "KorvaneHostPopup";
const char kStackClass[] = "KorvaneHostPopupStack";
const UINT WM_MAKEPOPUP = WM_USER + 1;       // lParam: a PopupRecord the stack takes over
const int kDefaultTimeoutSeconds = 5;        // for a timeout of 0
const int kPopupWidth = 260;
const int kPopupHeight = 72;
const int kMargin = 4;
const int kIconSize = 16;
const int kStackSlots = 8;
const UINT_PTR kCloseTimer = 1;

std::mutex gLock;
std::vector<PopupShown> gShown;              // guarded by gLock
HWND gStack = nullptr;
DWORD gHostThread = 0;
std::vector<HWND> gOpen;                     // the host thread's only, oldest first

PopupShown Describe(const PopupRecord& record) {
    PopupShown shown;
    shown.contact = record.contact;
    shown.icon = record.icon;
    shown.title = record.title;
    shown.message = record.message;
    shown.background = record.background;
    shown.textColour = record.textColour;
    shown.timeout = record.timeout;
    return shown;
}

// A copy whose texts end within their fields whatever the caller left there.
PopupRecord* CopyRecord(const PopupRecord& record) {
    PopupRecord* copy = new PopupRecord(record);
    copy->title[kPopupTextSize - 1] = 0;
    copy->message[kPopupTextSize - 1] = 0;
    return copy;
}

const PopupRecord* RecordOf(HWND window) {
    return reinterpret_cast<const PopupRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void Paint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const PopupRecord* record = RecordOf(window);
    if (record) {
        RECT client;
        GetClientRect(window, &client);
        HBRUSH background = CreateSolidBrush(record->background);
        FillRect(dc, &client, background);
        DeleteObject(background);
        if (record->icon)
            DrawIconEx(dc, kMargin, kMargin, static_cast<HICON>(record->icon), kIconSize, kIconSize, 0, nullptr,
                       DI_NORMAL);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, record->textColour);
        RECT title = {kMargin * 2 + kIconSize, kMargin, client.right - kMargin, kMargin + kIconSize};
        DrawTextA(dc, record->title, -1, &title, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        RECT message = {kMargin, kMargin * 2 + kIconSize, client.right - kMargin, client.bottom - kMargin};
        DrawTextA(dc, record->message, -1, &message, DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT:
            Paint(window);
            return 0;
        case WM_TIMER:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            DestroyWindow(window);      // the timeout, or the user dismissing it
            return 0;
        case WM_NCDESTROY:
            delete RecordOf(window);
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            gOpen.erase(std::remove(gOpen.begin(), gOpen.end(), window), gOpen.end());
            if (gOpen.empty() && IsWindow(gStack)) ShowWindow(gStack, SW_HIDE);
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The newest pop-up goes into the next slot, counted upwards from the bottom.
int NextTop() {
    int slot = static_cast<int>(gOpen.size() % kStackSlots);
    return (kStackSlots - 1 - slot) * (kPopupHeight + kMargin);
}

// Takes the record over.
void MakePopup(PopupRecord* record) {
    HWND window = CreateWindowExA(0, kPopupClass, record->title, WS_CHILD | WS_BORDER | WS_VISIBLE, 0, NextTop(),
                                  kPopupWidth, kPopupHeight, gStack, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        delete record;
        return;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    InvalidateRect(window, nullptr, TRUE);
    gOpen.push_back(window);
    int32_t seconds = record->timeout == 0 ? kDefaultTimeoutSeconds : record->timeout;
    if (seconds > 0) {
        const int32_t longest = USER_TIMER_MAXIMUM / 1000;
        SetTimer(window, kCloseTimer, static_cast<UINT>(std::min(seconds, longest)) * 1000u, nullptr);
    }
    if (!IsWindowVisible(gStack)) ShowWindow(gStack, SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK StackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MAKEPOPUP) {
        MakePopup(reinterpret_cast<PopupRecord*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// At the work area's lower right corner, above other windows; owned by the
// host window, so that it and its pop-ups go with it.
HWND MakeStack() {
    RECT work = {0, 0, 800, 600};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int height = kStackSlots * (kPopupHeight + kMargin);
    return CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kStackClass, "", WS_POPUP,
                           work.right - kPopupWidth - kMargin, work.bottom - height, kPopupWidth, height,
                           HostWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

HostResult AddPopupEx(HostWParam wParam, HostLParam) {
    const PopupRecord* record = reinterpret_cast<const PopupRecord*>(wParam);
    if (!record) return -1;
    PopupRecord* copy = CopyRecord(*record);
    {
        std::lock_guard<std::mutex> guard(gLock);
        gShown.push_back(Describe(*copy));
    }
    if (!IsWindow(gStack)) {
        delete copy;
    } else if (GetCurrentThreadId() == gHostThread) {
        MakePopup(copy);
    } else if (!PostMessageA(gStack, WM_MAKEPOPUP, 0, reinterpret_cast<LPARAM>(copy))) {
        delete copy;
    }
    return 0;
}

void RegisterClasses() {
    WNDCLASSA popupClass = {};
    popupClass.lpfnWndProc = PopupProc;
    popupClass.hInstance = GetModuleHandleA(nullptr);
    popupClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    popupClass.lpszClassName = kPopupClass;
    RegisterClassA(&popupClass);
    WNDCLASSA stackClass = {};
    stackClass.lpfnWndProc = StackProc;
    stackClass.hInstance = GetModuleHandleA(nullptr);
    stackClass.lpszClassName = kStackClass;
    RegisterClassA(&stackClass);
}

}  // namespace

void RegisterPopupService() {
    RegisterClasses();
    ClearPopupsShown();
    gHostThread = GetCurrentThreadId();
    gOpen.clear();
    gStack = MakeStack();
    MakeService(kPopupService, AddPopupEx);
}

std::vector<PopupShown> PopupsShown() {
    std::lock_guard<std::mutex> guard(gLock);
    return gShown;
}

void ClearPopupsShown() {
    std::lock_guard<std::mutex> guard(gLock);
    gShown.clear();
}

std::vector<HWND> PopupWindows() { return gOpen; }

bool ReadPopupWindow(HWND window, PopupShown* shown) {
    if (std::find(gOpen.begin(), gOpen.end(), window) == gOpen.end()) return false;
    const PopupRecord* record = RecordOf(window);
    if (!record) return false;
    *shown = Describe(*record);
    return true;
}

}  // namespace host

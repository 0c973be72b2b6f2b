// "PopUp/AddPopUpEx": a small window per pop-up with the record's title,
// message and colours, closed by a click or after its timeout, and a record of
// every pop-up asked for. The pop-ups stand in one borderless stack window at
// the lower right of the screen, newest at the bottom, shown while it holds
// any: showing a top-level window of its own for each would cost the whole
// desktop. Each pop-up is as tall as its wrapped title and message need; at
// most kMaxOpen are open, the oldest closing first.
//
// Threads: the service may be called on any thread. It keeps the record at
// once and never waits: on another thread than the host's own, the record is
// queued and one message posted to the stack window, whose thread (the host's)
// makes the windows of everything queued; a backlog larger than kMaxOpen only
// opens its newest. While records keep coming the stack takes them on a timer,
// not a message each time: a stream of posted messages would keep the host's
// queue from ever running empty, and its timers (the exit among them) need it
// to.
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
const UINT WM_MAKEPOPUPS = WM_USER + 1;      // make the windows of the queued records
const int kDefaultTimeoutSeconds = 5;        // for a timeout of 0
const int kPopupWidth = 260;
const int kMargin = 4;
const int kIconSize = 16;
const size_t kMaxOpen = 20;
const UINT_PTR kCloseTimer = 1;
const UINT_PTR kTakeTimer = 2;
const UINT kTakeEveryMs = 100;
const UINT kTextFlags = DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

std::mutex gLock;
std::vector<PopupShown> gShown;              // guarded by gLock
std::vector<PopupRecord*> gQueued;           // guarded by gLock; records of other threads, oldest first
bool gTaking = false;                        // guarded by gLock; the stack takes the queue on its timer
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
    shown.tick = GetTickCount();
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

// Where the title and the message go in a pop-up of this client width: the
// title right of the icon, the message below both, each wrapped whole.
struct PopupLayout {
    RECT title;
    RECT message;
    int height;
};

PopupLayout LayOut(HDC dc, const PopupRecord& record, int width) {
    PopupLayout layout;
    layout.title = {kMargin * 2 + kIconSize, kMargin, width - kMargin, kMargin + kIconSize};
    DrawTextA(dc, record.title, -1, &layout.title, kTextFlags | DT_CALCRECT);
    layout.title.right = width - kMargin;
    int below = std::max<int>(layout.title.bottom, kMargin + kIconSize) + kMargin;
    layout.message = {kMargin, below, width - kMargin, below};
    if (record.message[0]) DrawTextA(dc, record.message, -1, &layout.message, kTextFlags | DT_CALCRECT);
    layout.message.right = width - kMargin;
    layout.height = layout.message.bottom + kMargin;
    return layout;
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
        PopupLayout layout = LayOut(dc, *record, client.right);
        DrawTextA(dc, record->title, -1, &layout.title, kTextFlags);
        DrawTextA(dc, record->message, -1, &layout.message, kTextFlags);
    }
    EndPaint(window, &paint);
}

// The window height the pop-up's texts need, border included.
int PopupHeight(HWND window, const PopupRecord& record) {
    RECT outer;
    RECT client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    int border = (outer.bottom - outer.top) - client.bottom;
    HDC dc = GetDC(window);
    int height = LayOut(dc, record, client.right).height;
    ReleaseDC(window, dc);
    return height + border;
}

// While a backlog opens its pop-ups (and closes the oldest to make room),
// the stack is laid out once at its end; the host's thread only.
bool gOpeningBacklog = false;

// The stack as tall as its pop-ups (none past the work area), the newest at
// the bottom: no part of it is left without a pop-up to paint it.
void RestackPopups() {
    if (gOpeningBacklog || !IsWindow(gStack)) return;
    RECT work = {0, 0, 800, 600};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int available = work.bottom - work.top;
    int total = 0;
    for (HWND window : gOpen) {
        RECT rect;
        GetWindowRect(window, &rect);
        total += rect.bottom - rect.top;
    }
    int height = std::min(total, available);
    int y = height;
    for (auto it = gOpen.rbegin(); it != gOpen.rend(); ++it) {
        RECT rect;
        GetWindowRect(*it, &rect);
        int h = rect.bottom - rect.top;
        y -= h;
        SetWindowPos(*it, nullptr, 0, y, kPopupWidth, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (gOpen.empty()) {
        ShowWindow(gStack, SW_HIDE);
        return;
    }
    SetWindowPos(gStack, HWND_TOPMOST, work.right - kPopupWidth - kMargin, work.bottom - height, kPopupWidth, height,
                 SWP_NOACTIVATE | (IsWindowVisible(gStack) ? 0 : SWP_SHOWWINDOW));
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
            RestackPopups();
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Takes the record over. The oldest open pop-up closes when kMaxOpen are open.
void MakePopup(PopupRecord* record) {
    while (gOpen.size() >= kMaxOpen) DestroyWindow(gOpen.front());
    HWND window = CreateWindowExA(0, kPopupClass, record->title, WS_CHILD | WS_BORDER, 0, 0, kPopupWidth,
                                  kIconSize, gStack, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        delete record;
        return;
    }
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    SetWindowPos(window, nullptr, 0, 0, kPopupWidth, PopupHeight(window, *record),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    gOpen.push_back(window);
    RestackPopups();
    ShowWindow(window, SW_SHOWNA);
    InvalidateRect(window, nullptr, TRUE);
    int32_t seconds = record->timeout == 0 ? kDefaultTimeoutSeconds : record->timeout;
    if (seconds > 0) {
        const int32_t longest = USER_TIMER_MAXIMUM / 1000;
        SetTimer(window, kCloseTimer, static_cast<UINT>(std::min(seconds, longest)) * 1000u, nullptr);
    }
}

std::vector<PopupRecord*> TakeQueued() {
    std::lock_guard<std::mutex> guard(gLock);
    std::vector<PopupRecord*> queued;
    queued.swap(gQueued);
    return queued;
}

// What other threads queued, dropped unseen, and the next one to queue posts again.
void DropQueued() {
    for (PopupRecord* record : TakeQueued()) delete record;
    std::lock_guard<std::mutex> guard(gLock);
    gTaking = false;
}

// Only the newest kMaxOpen of a backlog open: the older ones would close at once.
void MakeQueuedPopups() {
    std::vector<PopupRecord*> queued = TakeQueued();
    if (queued.empty()) return;
    size_t skip = queued.size() > kMaxOpen ? queued.size() - kMaxOpen : 0;
    gOpeningBacklog = true;
    for (size_t i = 0; i < queued.size(); ++i) {
        if (i < skip) {
            delete queued[i];
        } else {
            MakePopup(queued[i]);
        }
    }
    gOpeningBacklog = false;
    RestackPopups();
}

// The first record of a quiet time opens at once; from then on the timer
// takes the queue until a period brings nothing.
LRESULT CALLBACK StackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MAKEPOPUPS) {
        MakeQueuedPopups();
        SetTimer(window, kTakeTimer, kTakeEveryMs, nullptr);
        return 0;
    }
    if (message == WM_TIMER && wParam == kTakeTimer) {
        bool none;
        {
            std::lock_guard<std::mutex> guard(gLock);
            none = gQueued.empty();
            if (none) gTaking = false;
        }
        if (none) {
            KillTimer(window, kTakeTimer);
        } else {
            MakeQueuedPopups();
        }
        return 0;
    }
    if (message == WM_DESTROY) DropQueued();
    return DefWindowProcA(window, message, wParam, lParam);
}

// At the work area's lower right corner, above other windows; owned by the
// host window, so that it and its pop-ups go with it.
HWND MakeStack() {
    RECT work = {0, 0, 800, 600};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kStackClass, "",
                           WS_POPUP | WS_CLIPCHILDREN, work.right - kPopupWidth - kMargin, work.bottom - kIconSize,
                           kPopupWidth, kIconSize, HostWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
}

HostResult AddPopupEx(HostWParam wParam, HostLParam) {
    const PopupRecord* record = reinterpret_cast<const PopupRecord*>(wParam);
    if (!record) return -1;
    PopupRecord* copy = CopyRecord(*record);
    HWND stack = gStack;
    bool onHostThread = GetCurrentThreadId() == gHostThread;
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(gLock);
        gShown.push_back(Describe(*copy));
        if (!onHostThread && IsWindow(stack)) {
            post = !gTaking;
            gTaking = true;
            gQueued.push_back(copy);
            copy = nullptr;
        }
    }
    // A post the full queue refused leaves the records queued for the next
    // caller to post for, instead of waiting for a take that never comes.
    if (post && !PostMessageA(stack, WM_MAKEPOPUPS, 0, 0)) {
        std::lock_guard<std::mutex> guard(gLock);
        gTaking = false;
    }
    if (!copy) return 0;
    if (!IsWindow(stack)) {
        delete copy;
        return 0;
    }
    MakeQueuedPopups();     // what other threads queued came first
    MakePopup(copy);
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
    stackClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    stackClass.lpszClassName = kStackClass;
    RegisterClassA(&stackClass);
}

}  // namespace

void RegisterPopupService() {
    RegisterClasses();
    ClearPopupsShown();
    gHostThread = GetCurrentThreadId();
    gOpen.clear();
    DropQueued();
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

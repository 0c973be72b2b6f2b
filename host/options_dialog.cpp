// The host's options dialog. Opening it raises "Opt/Initialise"; plug-ins add
// their pages through "Opt/AddPage". Each page is a child dialog made from the
// plug-in's template. A page that reports a change (PSM_CHANGED) enables Apply;
// OK and Apply send PSN_APPLY to every changed page; Cancel applies nothing.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "host/app.h"
#include "host/services.h"

namespace host {
namespace {

// Runs one modeless options window whose pages live in gPages from opening to destruction. Opening
// creates the frame, raises the event in which plug-ins add pages, then fills the list and shows
// the first page. Page windows are made when first chosen and afterwards only hidden or shown.
// Changes mark a page, Apply notifies the marked ones, and WM_DESTROY resets the state for the
// next opening.
const char kClassName[] = "KorvaneHostOptions";
const int kPageList = 100;
const int kApply = kOptionsApply;
const int kWidth = 720;
const int kHeight = 520;
const int kListWidth = 150;

struct Page {
    std::string group;
    std::string title;
    DLGPROC proc;
    HINSTANCE instance;
    const char* dialogTemplate;     // a number, or a copy kept in templateName
    std::string templateName;
    // Null until the page is first shown, so a page the user never visits is never created and
    // gets no PSN_APPLY.
    HWND window = nullptr;
    bool changed = false;
};

std::vector<Page> gPages;           // of the dialog being opened or open; the window's thread only
HWND gOptions = nullptr;
// A page filling its controls while it is being made is not a change by the user.
bool gCreatingPage = false;

HostResult AddPage(HostWParam, HostLParam lParam) {
    const OptionsPage* record = reinterpret_cast<const OptionsPage*>(lParam);
    if (!record || record->size < static_cast<int>(sizeof(OptionsPage)) || !record->dialogProc) return 1;
    Page page;
    page.group = record->group ? record->group : "";
    page.title = record->title ? record->title : "";
    page.proc = reinterpret_cast<DLGPROC>(record->dialogProc);
    page.instance = static_cast<HINSTANCE>(record->instance);
    page.dialogTemplate = record->dialogTemplate;
    // A number packed into the pointer can be kept as it is; a name is copied, so that the page
    // does not depend on the caller's string after this call.
    if (!IS_INTRESOURCE(record->dialogTemplate)) {
        page.templateName = record->dialogTemplate;
        page.dialogTemplate = nullptr;
    }
    gPages.push_back(page);
    return 0;
}

// The pointer is worked out at each use because a Page moves when gPages grows, and a stored
// pointer into its own templateName could then dangle.
const char* TemplateOf(const Page& page) {
    return page.dialogTemplate ? page.dialogTemplate : page.templateName.c_str();
}

// An index that matches no page, such as LB_ERR converted to size_t, hides them all.
void ShowPage(HWND options, size_t index) {
    for (size_t i = 0; i < gPages.size(); ++i) {
        Page& page = gPages[i];
        if (i == index && !page.window) {
            // The flag has to span the whole call, because the page's WM_INITDIALOG runs inside
            // it. If creation fails, the window stays null and choosing the page again retries.
            gCreatingPage = true;
            page.window = CreateDialogParamA(page.instance, TemplateOf(page), options, page.proc, 0);
            gCreatingPage = false;
            if (page.window) SetWindowPos(page.window, nullptr, kListWidth + 12, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        }
        if (page.window) ShowWindow(page.window, i == index ? SW_SHOW : SW_HIDE);
    }
}

void Apply(HWND options) {
    for (Page& page : gPages) {
        if (!page.window || !page.changed) continue;
        NMHDR notice = {};
        notice.hwndFrom = nullptr;
        notice.idFrom = 0;
        notice.code = static_cast<UINT>(PSN_APPLY);
        SendMessageA(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
        // Cleared after the page has handled the notice, so a PSM_CHANGED it sends while applying
        // does not leave it marked.
        page.changed = false;
    }
    EnableWindow(GetDlgItem(options, kApply), FALSE);
}

void OnChanged(HWND options, HWND page) {
    for (Page& p : gPages)
        if (p.window == page) p.changed = true;
    EnableWindow(GetDlgItem(options, kApply), TRUE);
}

LRESULT CALLBACK OptionsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case PSM_CHANGED:
            // The new page's handle is stored only after its creation returns. Without this test,
            // a change sent meanwhile would match no page and still enable Apply.
            if (!gCreatingPage) OnChanged(window, reinterpret_cast<HWND>(wParam));
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // Must come before DestroyWindow, whose WM_DESTROY empties gPages and would
                    // leave nothing to notify.
                    Apply(window);
                    DestroyWindow(window);
                    return 0;
                case kApply:
                    Apply(window);
                    return 0;
                case IDCANCEL:
                    DestroyWindow(window);
                    return 0;
                case kPageList:
                    if (HIWORD(wParam) == LBN_SELCHANGE)
                        ShowPage(window, static_cast<size_t>(SendDlgItemMessageA(window, kPageList, LB_GETCURSEL, 0, 0)));
                    return 0;
            }
            break;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY:
            gOptions = nullptr;
            gPages.clear();
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Button(HWND parent, const char* text, int id, int x, DWORD style) {
    // For a child window the menu argument carries the control id, which comes back in WM_COMMAND
    // and serves GetDlgItem.
    return CreateWindowA("BUTTON", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, kHeight - 64, 80, 24, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

void RegisterOptionsClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OptionsProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    // Stays false when registration fails, so the next opening tries again.
    registered = RegisterClassA(&windowClass) != 0;
}

}  // namespace

void RegisterOptionsServices() {
    MakeService("Opt/AddPage", AddPage);
    RegisterColourPicker();
}

HWND OpenOptionsDialog() {
    // A second request brings the open dialog forward and does not raise the event again, so pages
    // and unsaved changes stay.
    if (gOptions) {
        SetForegroundWindow(gOptions);
        return gOptions;
    }
    RegisterOptionsClass();
    // AddPage accepts pages at any time; those added outside an opening are dropped here.
    gPages.clear();
    gOptions = CreateWindowA(kClassName, "Options", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 80, 60,
                             kWidth, kHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!gOptions) return nullptr;
    // Placed after the frame exists, as its handle is passed on, and before the list is filled: a
    // page added later would get no row.
    NotifyEventByName("Opt/Initialise", reinterpret_cast<HostWParam>(gOptions), 0);
    // Without LBS_SORT the rows keep the order of gPages, so a row number is also a page index.
    // LBS_NOTIFY is what makes the list report a new selection.
    HWND list = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 8, 8, kListWidth,
                              kHeight - 84, gOptions, reinterpret_cast<HMENU>(kPageList), GetModuleHandleA(nullptr), nullptr);
    for (const Page& page : gPages)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((page.group + " / " + page.title).c_str()));
    Button(gOptions, "OK", IDOK, kWidth - 290, BS_DEFPUSHBUTTON);
    Button(gOptions, "Cancel", IDCANCEL, kWidth - 200, 0);
    EnableWindow(Button(gOptions, "Apply", kApply, kWidth - 110, 0), FALSE);
    if (!gPages.empty()) {
        // Selecting by message sends no LBN_SELCHANGE, so the first page has to be shown
        // explicitly.
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        ShowPage(gOptions, 0);
    }
    return gOptions;
}

HWND OptionsDialog() { return gOptions; }

// Null means either an unknown title or a page not shown yet. If groups share a title, the first
// one added is found.
HWND OptionsPageWindow(const std::string& title) {
    for (const Page& page : gPages)
        if (page.title == title) return page.window;
    return nullptr;
}

int OptionsPageCount() { return static_cast<int>(gPages.size()); }

std::string OptionsPageGroup(int index) { return gPages.at(static_cast<size_t>(index)).group; }

HWND OptionsButton(int command) { return gOptions ? GetDlgItem(gOptions, command) : nullptr; }

}  // namespace host

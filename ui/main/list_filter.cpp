#include "ui/main/list_filter.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/settings_list.h"
#include "ui/window_text.h"

namespace {

const UINT_PTR kFilterSubclass = 1;
const size_t kTitleSize = 512;
const char kHiddenFormat[] = "%d settings hidden by the filter";

// Escape clears the box instead of closing the window; Down goes on to the list.
LRESULT CALLBACK FilterBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE:
            if (lParam && reinterpret_cast<const MSG*>(lParam)->wParam == VK_ESCAPE) return DLGC_WANTALLKEYS;
            break;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                SetWindowTextA(box, "");
                return 0;
            }
            if (wParam == VK_DOWN) {
                SetFocus(GetDlgItem(GetParent(box), IDC_SETTINGS));
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == VK_ESCAPE) return 0;      // no beep for the key handled above
            break;
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace

void SetupFilterBox(HWND mainWindow) {
    HWND box = GetDlgItem(mainWindow, IDC_FILTER);
    if (!box) return;
    // The cue is only taken as wide text.
    const char* cue = Translate("Filter (Ctrl+L)");
    int length = MultiByteToWideChar(CP_ACP, 0, cue, -1, nullptr, 0);
    if (length > 0) {
        std::vector<wchar_t> wide(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, cue, -1, wide.data(), length);
        SendMessageW(box, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.data()));
    }
    SetWindowSubclass(box, FilterBoxProc, kFilterSubclass, 0);
    SetSettingsFilter(GetDlgItem(mainWindow, IDC_SETTINGS), "");
}

void ReleaseFilterBox(HWND mainWindow) {
    HWND box = GetDlgItem(mainWindow, IDC_FILTER);
    if (box) RemoveWindowSubclass(box, FilterBoxProc, kFilterSubclass);
}

void OnFilterChanged(HWND mainWindow) {
    std::string text = WindowText(GetDlgItem(mainWindow, IDC_FILTER));
    SetSettingsFilter(GetDlgItem(mainWindow, IDC_SETTINGS), text.c_str());
    ShowFilterCount(mainWindow);
}

void FocusFilterBox(HWND mainWindow) {
    HWND box = GetDlgItem(mainWindow, IDC_FILTER);
    if (!box) return;
    SetFocus(box);
    SendMessageA(box, EM_SETSEL, 0, -1);
}

void ShowFilterCount(HWND mainWindow) {
    if (!mainWindow || mainWindow != gPlugin.mainWindow) return;
    char title[kTitleSize];
    if (SettingsFilter().empty()) {
        FormatText(title, sizeof title, "%s", Translate("Korvane"));
    } else {
        char hidden[kTitleSize];
        FormatText(hidden, sizeof hidden, CheckedFormat(Translate(kHiddenFormat), kHiddenFormat),
                   HiddenSettingsRows(GetDlgItem(mainWindow, IDC_SETTINGS)));
        FormatText(title, sizeof title, "%s - %s", Translate("Korvane"), hidden);
    }
    SetWindowTextA(mainWindow, title);
}

/*
 * Subclasses the filter edit box to give it a cue and its own keys, and passes its text to the
 * settings list. SetupFilterBox allocates one Cue and hands it to the subclass as reference data;
 * FilterBoxProc reads it on every message, and ReleaseFilterBox takes it back and frees it. The
 * cue is painted here only when the control refuses to show one itself. Typed text goes the other
 * way, through OnFilterChanged to the list and then to the count display.
 */
#include "ui/main/list_filter.h"

#include <commctrl.h>

#include <new>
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

// The cue the box shows while it is empty and without the keyboard. Where the
// edit control draws cues itself (EM_SETCUEBANNER accepted) it is left to it.
struct Cue {
    std::string text;
    // Decided once during setup; when true, CueShown is false from then on and painting is left
    // wholly to the control.
    bool drawnByControl;
};

bool CueShown(HWND box, const Cue& cue) {
    return !cue.drawnByControl && GetWindowTextLengthA(box) == 0 && GetFocus() != box;
}

void DrawCue(HWND box, const Cue& cue, HDC dc) {
    if (!CueShown(box, cue)) return;
    RECT area;
    SendMessageA(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(box, WM_GETFONT, 0, 0));
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, cue.text.c_str(), -1, &area, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    // The DC belongs to the caller, so its former font is selected back before it is returned.
    if (previous) SelectObject(dc, previous);
}

// Escape clears the box instead of closing the window; Down goes on to the list.
LRESULT CALLBACK FilterBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    const Cue& cue = *reinterpret_cast<const Cue*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            // The dialog manager passes the pending message in lParam, or null for a general
            // query. Claiming Escape here makes it arrive below as WM_KEYDOWN instead of becoming
            // a cancel command.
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
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // CueShown depends on the focus, so each focus change needs a repaint to draw or erase
            // the cue.
            InvalidateRect(box, nullptr, TRUE);
            break;
        case WM_PAINT: {
            // The box paints into the DC it is handed, and the cue goes over
            // it: one paint, one DC.
            if (wParam || !CueShown(box, cue)) break;
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(box, &paint);
            // Goes straight to the next procedure in the chain, so this case is not entered again
            // for the nested paint.
            LRESULT result = DefSubclassProc(box, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
            DrawCue(box, cue, dc);
            EndPaint(box, &paint);
            return result;
        }
        case WM_PRINTCLIENT: {
            LRESULT result = DefSubclassProc(box, message, wParam, lParam);
            DrawCue(box, cue, reinterpret_cast<HDC>(wParam));
            return result;
        }
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

}  // namespace

void SetupFilterBox(HWND mainWindow) {
    HWND box = GetDlgItem(mainWindow, IDC_FILTER);
    if (!box) return;
    Cue* cue = new (std::nothrow) Cue{Translate("Filter (Ctrl+L)"), false};
    if (!cue) return;
    // The control takes its cue only as wide text.
    int length = MultiByteToWideChar(CP_ACP, 0, cue->text.c_str(), -1, nullptr, 0);
    // The length counts the terminator because -1 was passed as the source length. Zero means the
    // conversion failed, and drawnByControl then stays false, so the cue is drawn here.
    if (length > 0) {
        std::vector<wchar_t> wide(static_cast<size_t>(length));
        MultiByteToWideChar(CP_ACP, 0, cue->text.c_str(), -1, wide.data(), length);
        cue->drawnByControl = SendMessageW(box, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(wide.data())) != 0;
    }
    // On success the subclass holds the only pointer to the cue, so it must not be freed here.
    if (!SetWindowSubclass(box, FilterBoxProc, kFilterSubclass, reinterpret_cast<DWORD_PTR>(cue))) delete cue;
    SetSettingsFilter(GetDlgItem(mainWindow, IDC_SETTINGS), "");
}

void ReleaseFilterBox(HWND mainWindow) {
    HWND box = GetDlgItem(mainWindow, IDC_FILTER);
    DWORD_PTR cue = 0;
    // Fails when no subclass is installed, so a second call returns here and does not free the cue
    // twice.
    if (!box || !GetWindowSubclass(box, FilterBoxProc, kFilterSubclass, &cue)) return;
    // Must come before the delete: FilterBoxProc would otherwise read the freed cue on the next
    // message.
    RemoveWindowSubclass(box, FilterBoxProc, kFilterSubclass);
    delete reinterpret_cast<Cue*>(cue);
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
    // The range 0 to -1 selects the whole text, so typing replaces the old filter.
    SendMessageA(box, EM_SETSEL, 0, -1);
}

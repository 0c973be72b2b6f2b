// The "ColourPicker" control: shows a colour, takes one with message 0x1000
// (lParam the colour), gives it with 0x1001, lets the user choose another with
// the standard colour dialog, and tells its parent with WM_COMMAND.
#include <windows.h>
#include <commdlg.h>

#include "host/app.h"

namespace host {
namespace {

const UINT kSetColour = 0x1000;
const UINT kGetColour = 0x1001;
const WORD kColourChanged = 1;       // the notification code of WM_COMMAND

COLORREF ColourOf(HWND control) { return static_cast<COLORREF>(GetWindowLongPtrA(control, GWLP_USERDATA)); }

void SetColour(HWND control, COLORREF colour) {
    SetWindowLongPtrA(control, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    InvalidateRect(control, nullptr, TRUE);
}

void Paint(HWND control) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(control, &paint);
    RECT area;
    GetClientRect(control, &area);
    HBRUSH brush = CreateSolidBrush(ColourOf(control));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(control, &paint);
}

void Choose(HWND control) {
    static COLORREF custom[16];
    CHOOSECOLORA choose = {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = control;
    choose.rgbResult = ColourOf(control);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorA(&choose)) return;
    SetColour(control, choose.rgbResult);
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), kColourChanged),
                 reinterpret_cast<LPARAM>(control));
}

LRESULT CALLBACK PickerProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kSetColour:
            SetColour(control, static_cast<COLORREF>(lParam));
            return 0;
        case kGetColour:
            return static_cast<LRESULT>(ColourOf(control));
        case WM_PAINT:
            Paint(control);
            return 0;
        case WM_LBUTTONUP:
            Choose(control);
            return 0;
    }
    return DefWindowProcA(control, message, wParam, lParam);
}

}  // namespace

void RegisterColourPicker() {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = PickerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_HAND);
    windowClass.lpszClassName = "ColourPicker";
    RegisterClassA(&windowClass);   // already there after an earlier start: kept
}

}  // namespace host

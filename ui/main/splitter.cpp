// The splitter between the tree and the settings list: it captures the mouse
// while the left button is down and reports each move to the main window.
#include <windows.h>
#include <windowsx.h>

#include "ui/main/main_window.h"
#include "ui/subclass.h"



namespace {

bool Upright(HWND splitter) {
    RECT client;
    GetClientRect(splitter, &client);
    return client.bottom >= client.right;
}

// The splitter's middle in screen coordinates for the pointer at this message.
int MiddleFor(HWND splitter, LPARAM lParam) {
    POINT pointer = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(splitter, &pointer);
    RECT client;
    GetClientRect(splitter, &client);
    return Upright(splitter) ? pointer.x + client.right / 2 : pointer.y + client.bottom / 2;
}

}  // namespace

LRESULT CALLBACK SplitterProc(HWND splitter, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SETCURSOR:
            SetCursor(LoadCursor(nullptr, Upright(splitter) ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        case WM_LBUTTONDOWN:
            SetCapture(splitter);
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == splitter)
                SendMessageA(GetParent(splitter), WM_SPLITTERMOVED, static_cast<WPARAM>(MiddleFor(splitter, lParam)),
                             reinterpret_cast<LPARAM>(splitter));
            return 0;
    }
    return CallPreviousProc(splitter, message, wParam, lParam);
}

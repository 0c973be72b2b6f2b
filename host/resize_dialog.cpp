// "Utils/ResizeDialog": walks the controls of the dialog's template, asks the
// caller's callback where each goes for the window's new client size, and
// moves them there.
#include <windows.h>

#include <vector>

#include "host/app.h"
#include "host/dialog_template.h"
#include "host/services.h"

namespace host {
namespace {

// The bytes found here belong to the loaded module, so nothing is freed. A missing resource gives
// false, and the caller then moves nothing.
bool TemplateControls(const ResizeDialogRequest& request, std::vector<int>* controls) {
    HMODULE module = static_cast<HMODULE>(request.instance);
    // RT_DIALOG is a small integer carried in a pointer, so the cast changes only its type to suit
    // the ANSI call.
    HRSRC found = FindResourceA(module, request.dialogTemplate, reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;
    return ReadTemplateControls(static_cast<const unsigned char*>(bytes), SizeofResource(module, found), controls);
}

HostResult ResizeDialog(HostWParam, HostLParam lParam) {
    const ResizeDialogRequest* request = reinterpret_cast<const ResizeDialogRequest*>(lParam);
    // A record larger than this one is accepted, a smaller one is refused before its later fields
    // are read.
    if (!request || request->size < static_cast<int>(sizeof(ResizeDialogRequest)) || !request->callback)
        return 1;
    HWND window = static_cast<HWND>(request->window);
    std::vector<int> controls;
    if (!IsWindow(window) || !TemplateControls(*request, &controls)) return 1;
    RECT client;
    GetClientRect(window, &client);
    for (int number : controls) {
        HWND control = GetDlgItem(window, number);
        if (!control) continue;
        RECT place;
        GetWindowRect(control, &place);
        // GetWindowRect answers in screen coordinates, while MoveWindow takes a child's place in
        // the client area of its parent, so both corners are converted.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        ResizeControl record = {};
        record.size = sizeof record;
        record.control = number;
        record.left = place.left;
        record.top = place.top;
        record.right = place.right;
        record.bottom = place.bottom;
        // A client rectangle starts at 0,0, so its right and bottom are the width and height.
        record.newWidth = client.right;
        record.newHeight = client.bottom;
        request->callback(window, request->user, &record);
        // The record went out holding the present place, so a callback that changes nothing leaves
        // the control where it was. Edges become a size here: left 10 and right 110 give a width
        // of 100.
        MoveWindow(control, record.left, record.top, record.right - record.left, record.bottom - record.top, TRUE);
    }
    return 0;
}

}  // namespace

void RegisterResizeService() { MakeService("Utils/ResizeDialog", ResizeDialog); }

}  // namespace host

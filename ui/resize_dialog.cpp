/*
 * Packs a window, its template and a callback into one host request; the user value travels with
 * it, as the history window's list id does.
 */
#include "ui/resize_dialog.h"

#include "plugin/host.h"
#include "plugin/state.h"

void RequestDialogLayout(HWND window, int dialogTemplate, HostLParam user, ResizeCallback callback) {
    ResizeDialogRequest request;
    request.size = sizeof request;
    request.window = window;
    request.instance = gPlugin.instance;
    request.dialogTemplate = MAKEINTRESOURCEA(dialogTemplate);
    request.user = user;
    request.callback = callback;
    CallHostService("Utils/ResizeDialog", 0, reinterpret_cast<HostLParam>(&request));
}

/*
 * Passes the dialog to the host's translation service in a request that carries its own size.
 */
#include "ui/translate_dialog.h"

#include "plugin/host.h"
#include "plugin/host_api.h"

void TranslateDialog(HWND dialog) {
    TranslateDialogRequest request = {sizeof request, 0, dialog, nullptr};
    CallHostService("LangPack/TranslateDialog", 0, reinterpret_cast<HostLParam>(&request));
}

/*
 * Runs the modeless paste dialog. The contact travels as the creation parameter to WM_INITDIALOG,
 * is kept in the window's user data and is read back on OK. Several dialogs can thus be open, each
 * with its own contact.
 */
#include "transfer/import_dialog.h"

#include <cstdlib>

#include "plugin/host.h"
#include "plugin/ownerless_dialogs.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/import_file.h"
#include "ui/messages.h"
#include "ui/translate_dialog.h"

namespace {

HostContact DialogContact(HWND dialog) {
    return static_cast<HostContact>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

BOOL Initialise(HWND dialog, HostContact contact) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, static_cast<LONG_PTR>(contact));
    // The edit box's own limit (about 30,000 characters) would cut a pasted
    // export short without a word.
    SendDlgItemMessageA(dialog, IDC_IMPORT_TEXT, EM_SETLIMITTEXT, 0, 0);
    TranslateDialog(dialog);
    return TRUE;
}

void OnImport(HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_IMPORT_TEXT);
    int length = GetWindowTextLengthA(edit);
    if (length > 0) {
        // One byte more than the length, for the closing zero: 5 characters take 6 bytes, and
        // GetWindowTextA gets that 6 as its limit.
        char* text = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
        if (!text) {
            ShowError("Couldnt allocate enough memory!");
        } else {
            GetWindowTextA(edit, text, length + 1);
            ImportSettings(DialogContact(dialog), text);
            free(text);
        }
    }
    // Reached after an empty box or a failed allocation too. A modeless dialog is ended by
    // DestroyWindow, not EndDialog.
    DestroyWindow(dialog);
}

}  // namespace

INT_PTR CALLBACK ImportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog, static_cast<HostContact>(lParam));
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) OnImport(dialog);
            if (LOWORD(wParam) == IDCANCEL) DestroyWindow(dialog);
            return TRUE;
    }
    return FALSE;
}

void OpenImportTextDialog(HostContact contact) {
    CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_IMPORT), nullptr, ImportDialogProc,
                       static_cast<LPARAM>(contact));
}

// The procedure they share identifies these dialogs, whatever contact they hold.
void CloseImportTextDialogs() { CloseDialogsOf(ImportDialogProc); }

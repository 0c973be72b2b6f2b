/*
 * Runs a modeless dialog that copies one module to a chosen contact or to everyone. The request
 * record made by OpenCopyModuleDialog arrives as the creation parameter and is kept in the
 * dialog's user value, where OK reads it and WM_DESTROY frees it. Rows of the list carry contact
 * handles as item data, so the selection leads back to a contact without parsing labels. Either
 * way of copying ends by reporting the change.
 */
#include "ops/copy_module_dialog.h"

#include <cstdlib>
#include <cstring>

#include "ops/contact_label.h"
#include "ops/contact_walk.h"
#include "ops/copy_module.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/translate_dialog.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

// The record the last dialog took at its initialisation; compared, never read.
const CopyModuleRequest* gTaken = nullptr;

// Null before WM_INITDIALOG has stored the record and again after WM_DESTROY has cleared it.
CopyModuleRequest* RequestOf(HWND dialog) {
    return reinterpret_cast<CopyModuleRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void AddTarget(HWND list, const char* label, HostContact contact, bool first) {
    LRESULT row = SendMessageA(list, first ? CB_INSERTSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
    // The handle goes to the row the list box part returned, since a sorted list may place an
    // added label anywhere.
    if (row >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(contact));
}

// Every contact, sorted by its label, under "Settings" for the NULL contact.
void FillTargets(HWND list) {
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact)) {
        char label[kContactLabelSize];
        ContactLabel(contact, label, sizeof label);
        AddTarget(list, label, contact, false);
    }
    // Inserted at index 0 without sorting, and last, so no later sorted row can land above it. The
    // selection set next therefore starts on the NULL contact.
    AddTarget(list, Translate("Settings"), 0, true);
    SendMessageA(list, CB_SETCURSEL, 0, 0);
}

BOOL Initialise(HWND dialog, CopyModuleRequest* request) {
    // Noted before anything else here, so the opener can tell that WM_DESTROY now does the
    // freeing.
    gTaken = request;
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(request));
    FillTargets(GetDlgItem(dialog, IDC_COPY_TARGET));
    TranslateDialog(dialog);
    return TRUE;
}

bool CopyToAll(HWND dialog) { return IsDlgButtonChecked(dialog, IDC_COPY_ALL) == BST_CHECKED; }

void CopyToEveryone(const CopyModuleRequest& request) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact))
        CopyModule(request.module, request.source, contact);
    // The walk leaves out the NULL contact, so it gets its own copy. The source is not skipped in
    // the walk; its values are simply written back onto themselves.
    CopyModule(request.module, request.source, 0);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ReportTreeRebuild();
}

void CopyToChosen(HWND dialog, const CopyModuleRequest& request) {
    HWND list = GetDlgItem(dialog, IDC_COPY_TARGET);
    LRESULT row = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // With no row selected nothing is copied, and OnOk still closes the dialog.
    if (row == CB_ERR) return;
    HostContact target = static_cast<HostContact>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
    CopyModule(request.module, request.source, target);
    ReportModulesChanged(target);
}

void OnOk(HWND dialog) {
    const CopyModuleRequest* request = RequestOf(dialog);
    if (request) {
        // The step lives to the end of this block, so it spans every write of either branch and
        // ends before the window goes.
        UndoStep step(UndoLabel("Copy module \"%s\"", request->module));
        if (CopyToAll(dialog)) {
            CopyToEveryone(*request);
        } else {
            CopyToChosen(dialog, *request);
        }
    }
    DestroyWindow(dialog);
}

}  // namespace

HWND OpenCopyModuleDialog(const char* module, HostContact contact) {
    // Counting stops one past the limit, enough to recognise a name that is too long without
    // reading the rest of it.
    size_t length = module ? strnlen(module, kMaxModuleNameLength + 1) : 0;
    if (!module || length > kMaxModuleNameLength) return nullptr;
    CopyModuleRequest* request = static_cast<CopyModuleRequest*>(calloc(1, sizeof(CopyModuleRequest)));
    if (!request) return nullptr;
    // The terminator is not copied; the zeroed record supplies it, even for a name of exactly
    // kMaxModuleNameLength characters.
    memcpy(request->module, module, length);
    request->source = contact;
    // A new record can get the address of one freed earlier. Without this reset, a creation that
    // failed before initialisation could then pass for one that took the record, which would leak.
    gTaken = nullptr;
    HWND dialog = CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_COPY_MODULE), nullptr,
                                     CopyModuleDialogProc, reinterpret_cast<LPARAM>(request));
    // A dialog that took the record frees it when it closes, even if its creation failed later.
    if (!dialog && gTaken != request) free(request);
    return dialog;
}

INT_PTR CALLBACK CopyModuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog, reinterpret_cast<CopyModuleRequest*>(lParam));
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDC_COPY_ALL:
                    EnableWindow(GetDlgItem(dialog, IDC_COPY_TARGET), !CopyToAll(dialog));
                    return TRUE;
                case IDOK:
                    OnOk(dialog);
                    return TRUE;
                case IDCANCEL:
                    DestroyWindow(dialog);
                    return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            free(RequestOf(dialog));
            // Cleared so that a later message cannot reach the freed record.
            SetWindowLongPtrA(dialog, DWLP_USER, 0);
            return FALSE;
    }
    return FALSE;
}

/*
 * Runs a modeless dialog from its creation to its destruction. The contact travels as the creation
 * parameter, is stored in the dialog's DWLP_USER slot at WM_INITDIALOG and is read back on OK, so
 * several open dialogs each keep their own. OK writes the placeholder within the scope of one undo
 * step and then reports either a tree rebuild or the change to the one contact.
 */
#include "ops/add_module_dialog.h"

#include "db/host_limits.h"
#include "db/read_value.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/messages.h"
#include "ui/translate_dialog.h"
#include "undo/journal.h"
#include "undo/label.h"

const char kPlaceholderSetting[] = "(Default)";

namespace {

HostContact ContactOf(HWND dialog) { return static_cast<HostContact>(GetWindowLongPtrA(dialog, DWLP_USER)); }

BOOL Initialise(HWND dialog, HostContact contact) {
    SetWindowLongPtrA(dialog, DWLP_USER, static_cast<LONG_PTR>(contact));
    // The user cannot type more than the host accepts as a module name.
    SendDlgItemMessageA(dialog, IDC_ADDMOD_NAME, EM_LIMITTEXT, kMaxModuleNameLength, 0);
    TranslateDialog(dialog);
    return TRUE;
}

void AddPlaceholder(HostContact contact, const char* module) { WriteByteSetting(contact, module, kPlaceholderSetting, 0); }

// False when the dialog has to stay open.
bool AddModule(HWND dialog) {
    HWND edit = GetDlgItem(dialog, IDC_ADDMOD_NAME);
    int length = GetWindowTextLengthA(edit);
    // An empty name counts as done: the dialog closes and nothing is written.
    if (length <= 0) return true;
    // EM_LIMITTEXT restrains typing but not text set by a program, so the length is checked again.
    if (static_cast<size_t>(length) > kMaxModuleNameLength) {
        ShowError("The module name is too long!");
        return false;
    }
    char module[kMaxModuleNameLength + 1] = "";
    GetWindowTextA(edit, module, sizeof module);
    UndoStep step(UndoLabel("Add module \"%s\"", module));
    if (IsDlgButtonChecked(dialog, IDC_ADDMOD_ALL) == BST_CHECKED) {
        // Contact 0 ends the walk below and so is never visited by it; it needs a write of its
        // own.
        AddPlaceholder(0, module);
        for (HostContact contact = FirstContact(); contact; contact = NextContact(contact))
            AddPlaceholder(contact, module);
        ReportTreeRebuild();
    } else {
        AddPlaceholder(ContactOf(dialog), module);
        ReportModulesChanged(ContactOf(dialog));
    }
    return true;
}

}  // namespace

HWND OpenAddModuleDialog(HWND owner, HostContact contact) {
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_ADD_MODULE), owner, AddModuleDialogProc,
                              static_cast<LPARAM>(contact));
}

INT_PTR CALLBACK AddModuleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog, static_cast<HostContact>(lParam));
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    // The dialog was made by CreateDialogParamA, so it is closed with
                    // DestroyWindow; EndDialog is for modal ones.
                    if (AddModule(dialog)) DestroyWindow(dialog);
                    return TRUE;
                case IDCANCEL:
                    DestroyWindow(dialog);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

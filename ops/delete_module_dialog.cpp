/*
 * Offers the modules that someone holds settings in and deletes the chosen one everywhere.
 * Initialise locks the controls and starts FillModuleChoice on a worker, which lists the module
 * names, flags those in use and sends the list back as WM_MODULECHOICE. TakeModuleChoice then
 * fills the list on the dialog's own thread and unlocks OK. The worker waits in SendMessageA
 * meanwhile, which is why it can free the names as soon as the call returns.
 */
#include "ops/delete_module_dialog.h"

#include "db/host_limits.h"
#include "db/names.h"
#include "ops/contact_walk.h"
#include "ops/delete_module.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "plugin/worker.h"
#include "res/resource.h"
#include "ui/main/main_messages.h"
#include "ui/translate_dialog.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

const char kTitle[] = "Delete module from Database";
const char kLoadingTitle[] = "Delete module from Database... Loading";

// The dialog's user value: whether the list has been filled, so that OK works
// only then and a second fill is never taken.
const LONG_PTR kFilled = 1;

bool Filled(HWND dialog) { return GetWindowLongPtrA(dialog, DWLP_USER) == kFilled; }

// Stops at the first holder, so a module nobody uses costs the longest search: the NULL contact
// and then the whole walk.
bool SomeoneHolds(const char* module) {
    if (!ModuleIsEmpty(0, module)) return true;
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact))
        if (!ModuleIsEmpty(contact, module)) return true;
    return false;
}

BOOL Initialise(HWND dialog) {
    // The state is reset and the controls locked before the worker starts; done afterwards, these
    // steps could undo a fill that had already arrived.
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
    SetWindowTextA(dialog, Translate(kLoadingTitle));
    EnableWindow(GetDlgItem(dialog, IDC_DELMOD_LIST), FALSE);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    StartWorker(FillModuleChoice, 0, reinterpret_cast<uintptr_t>(dialog));
    SetDlgItemTextA(dialog, IDC_DELMOD_LABEL, Translate(kTitle));
    ShowWindow(GetDlgItem(dialog, IDC_DELMOD_UNUSED), SW_HIDE);
    TranslateDialog(dialog);
    return TRUE;
}

void TakeModuleChoice(HWND dialog, const NameList* modules) {
    // A second list would add each name again.
    if (Filled(dialog)) return;
    // The names could not be listed, so there is nothing to choose from and the dialog closes.
    if (!modules) {
        DestroyWindow(dialog);
        return;
    }
    HWND list = GetDlgItem(dialog, IDC_DELMOD_LIST);
    for (const NameNode* node = modules->head; node; node = node->next)
        if (node->scratch) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
    // If no module was in use the list is empty and this selects nothing; OK then closes the
    // dialog without deleting.
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    SetWindowLongPtrA(dialog, DWLP_USER, kFilled);
    SetWindowTextA(dialog, Translate(kTitle));
    EnableWindow(list, TRUE);
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

// The chosen module, whole; false when none is chosen.
bool ChosenModule(HWND dialog, char* module, size_t size) {
    HWND list = GetDlgItem(dialog, IDC_DELMOD_LIST);
    LRESULT row = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (row == CB_ERR) return false;
    LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(row), 0);
    // CB_GETLBTEXT takes no buffer size, so the length is checked first. It excludes the
    // terminator, hence ">=": in a 10-byte buffer 9 characters fit and 10 are refused.
    if (length == CB_ERR || static_cast<size_t>(length) >= size) return false;
    return SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(module)) != CB_ERR;
}

void DeleteFromDatabase(const char* module) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    UndoStep step(UndoLabel("Delete module \"%s\"", module));
    // Counts the contacts that lost settings, the NULL contact included: two contacts and the NULL
    // contact make 3. The number is known only after the deletions, so the step starts with a
    // plain label and is relabelled at the end.
    size_t holders = 0;
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact))
        if (DeleteModule(module, contact, true)) ++holders;
    if (DeleteModule(module, 0, true)) ++holders;
    step.Relabel(UndoLabel("Delete module \"%s\" from %s contacts", module, GroupedCount(holders).c_str()));
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void OnOk(HWND dialog) {
    // An OK that comes before the fill is ignored and leaves the dialog open.
    if (!Filled(dialog)) return;
    char module[kMaxModuleNameLength + 1] = "";
    if (ChosenModule(dialog, module, sizeof module)) {
        DeleteFromDatabase(module);
        ReportTreeRebuild();
    }
    DestroyWindow(dialog);
}

}  // namespace

HWND OpenDeleteModuleDialog(HWND owner) {
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_DELETE_MODULE), owner, DeleteModuleDialog, 0);
}

// Runs on the worker thread and touches the dialog only through its handle, which may stop being
// valid at any moment.
void FillModuleChoice(uintptr_t argument) {
    HWND dialog = reinterpret_cast<HWND>(argument);
    NameList modules;
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        SendMessageA(dialog, WM_MODULECHOICE, 0, 0);
        return;
    }
    for (NameNode* node = modules.head; node; node = node->next) {
        // A cancelled dialog needs no more answers.
        if (!IsWindow(dialog)) break;
        // The flag decides whether TakeModuleChoice shows the name. Each test may walk all
        // contacts, so the window is checked again before every one.
        node->scratch = SomeoneHolds(node->text);
    }
    // The list lives on this function's stack, so it must be sent and not posted: a posted message
    // could be handled after the names were freed.
    if (IsWindow(dialog)) SendMessageA(dialog, WM_MODULECHOICE, reinterpret_cast<WPARAM>(&modules), 0);
    FreeNameList(&modules);
}

INT_PTR CALLBACK DeleteModuleDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog);
        case WM_MODULECHOICE:
            TakeModuleChoice(dialog, reinterpret_cast<const NameList*>(wParam));
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    OnOk(dialog);
                    return TRUE;
                case IDCANCEL:
                    DestroyWindow(dialog);
                    return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

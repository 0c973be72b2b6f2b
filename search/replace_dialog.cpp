// The Find and Replace dialog's procedure. The replacement runs on this
// thread while the user waits; replace.cpp does the work.
#include "search/replace_dialog.h"

#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "search/replace.h"
#include "ui/messages.h"
#include "ui/translate_dialog.h"
#include "plugin/module_name.h"
#include "undo/journal.h"
#include "undo/label.h"

namespace {

// Each field is read up to 511 characters.
const size_t kReplaceFieldSize = 512;
const size_t kReplaceReportSize = 2048;

void Report(const char* find, const char* replacement, int count) {
    char text[kReplaceReportSize];
    if (count < 0) {
        FormatText(text, sizeof text, "%s",
                   "Something went wrong and most probably not all (if any) replacements worked.");
    } else {
        FormatText(text, sizeof text, "Done replacing \"%s\" with \"%s\".\r\nReplaced %d occurances", find,
                   replacement, count);
    }
    MessageBoxA(nullptr, text, kModuleName, MB_OK);
}

void RunReplacement(HWND dialog) {
    char find[kReplaceFieldSize] = "";
    char replacement[kReplaceFieldSize] = "";
    GetDlgItemTextA(dialog, IDC_REPLACE_FIND, find, sizeof find);
    GetDlgItemTextA(dialog, IDC_REPLACE_WITH, replacement, sizeof replacement);
    // A text is never replaced by nothing, and nothing is never replaced.
    if (!find[0] || !replacement[0]) return;
    // One press is one run: the dialog takes no second OK while this one runs and reports.
    EnableWindow(dialog, FALSE);
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    int count = 0;
    {
        UndoStep step(UndoLabel("Replace \"%s\" with \"%s\"", find, replacement));
        count = ReplaceInStringValues(find, replacement);
        step.Relabel(UndoLabel("Replace \"%s\" with \"%s\" in %s values", find, replacement,
                               GroupedCount(step.Settings()).c_str()));
    }
    SetCursor(previous);
    if (count == kReplaceNoModuleList) {
        ShowError("Error Loading Module List");
        count = 0;
    }
    Report(find, replacement, count);
}

BOOL Initialise(HWND dialog) {
    TranslateDialog(dialog);
    return TRUE;
}

}  // namespace

HWND OpenReplaceDialog(HWND mainWindow) {
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_FIND_REPLACE), mainWindow, ReplaceDialogProc, 0);
}

INT_PTR CALLBACK ReplaceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog);
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                RunReplacement(dialog);
                DestroyWindow(dialog);
            } else if (LOWORD(wParam) == IDCANCEL) {
                DestroyWindow(dialog);
            }
            return TRUE;
    }
    return FALSE;
}

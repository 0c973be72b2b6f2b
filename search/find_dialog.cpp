// The Find dialog's procedure: the Search and Stop button, the result list
// and the jump to a hit. The search itself is search_worker.cpp's.
//
// The dialog keeps its state record as its user value; the Search button's
// user value is the running flag (search_worker.h).
#include "search/find_dialog.h"

#include <cstdlib>
#include <cstring>

#include "db/names.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "plugin/worker.h"
#include "res/resource.h"
#include "search/matching.h"
#include "search/search_worker.h"
#include "ui/main/main_messages.h"
#include "ui/translate_dialog.h"

namespace {

// Showing new lines costs the list a full repaint, far more than adding
// them: lines are added with redrawing off, and the list is shown again a
// moment later, once for all the batches that came meanwhile.
const UINT_PTR kRedrawTimer = 1;
const UINT kRedrawDelayMs = 30;

struct FindDialogState {
    long shownSearch;       // the search whose lines the list shows; 0 before the first
    bool redrawPending;     // lines were added with redrawing off
};

// Numbers of searches, unique over all Find dialogs; the user-interface thread only.
long gLastSearch = 0;

long NewSearchNumber() {
    if (++gLastSearch <= 0) gLastSearch = 1;
    return gLastSearch;
}

HWND Results(HWND dialog) { return GetDlgItem(dialog, IDC_FIND_RESULTS); }

FindDialogState* State(HWND dialog) {
    return reinterpret_cast<FindDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void SetButtonText(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_FIND_SEARCH, Translate(text)); }

bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }

uint32_t ReadOptions(HWND dialog) {
    uint32_t options = 0;
    if (Checked(dialog, IDC_FIND_CASE_SENSITIVE)) options |= kSearchCaseSensitive;
    if (Checked(dialog, IDC_FIND_EXACT_MATCH)) options |= kSearchExactMatch;
    if (Checked(dialog, IDC_FIND_MODULE_NAME)) options |= kSearchModuleNames;
    if (Checked(dialog, IDC_FIND_SETTING_NAME)) options |= kSearchSettingNames;
    if (Checked(dialog, IDC_FIND_SETTING_VALUE)) options |= kSearchSettingValues;
    return options;
}

// Widens the list's scrollable width to its longest line.
void FitHorizontalExtent(HWND results, const SearchBatch& batch) {
    HDC dc = GetDC(results);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(results, WM_GETFONT, 0, 0)));
    LRESULT widest = SendMessageA(results, LB_GETHORIZONTALEXTENT, 0, 0);
    for (int i = 0; i < batch.count; ++i) {
        SIZE size = {};
        const char* text = batch.lines[i].text;
        if (GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size) && size.cx + 8 > widest)
            widest = size.cx + 8;
    }
    SelectObject(dc, old);
    ReleaseDC(results, dc);
    SendMessageA(results, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

// Appends the lines of a batch; the records it attaches are the list's from then on.
void AppendLines(HWND dialog, FindDialogState* state, SearchBatch* batch) {
    HWND results = Results(dialog);
    if (!state->redrawPending) {
        SendMessageA(results, WM_SETREDRAW, FALSE, 0);
        state->redrawPending = SetTimer(dialog, kRedrawTimer, kRedrawDelayMs, nullptr) != 0;
    }
    for (int i = 0; i < batch->count; ++i) {
        FoundLine* line = &batch->lines[i];
        LRESULT index = SendMessageA(results, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line->text));
        if (index < 0 || !line->result) continue;
        if (SendMessageA(results, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line->result)) !=
            LB_ERR)
            line->result = nullptr;
    }
    FitHorizontalExtent(results, *batch);
    if (!state->redrawPending) {    // no timer: shown again at once
        SendMessageA(results, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(results, nullptr, TRUE);
    }
}

void RedrawResults(HWND dialog, FindDialogState* state) {
    KillTimer(dialog, kRedrawTimer);
    if (!state->redrawPending) return;
    state->redrawPending = false;
    HWND results = Results(dialog);
    SendMessageA(results, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(results, nullptr, TRUE);
}

void ClearResults(HWND dialog, FindDialogState* state) {
    HWND results = Results(dialog);
    RedrawResults(dialog, state);
    FreeSearchResults(results);
    SendMessageA(results, LB_RESETCONTENT, 0, 0);
    SendMessageA(results, LB_SETHORIZONTALEXTENT, 0, 0);
}

// Only lines of the search the list shows are added.
void OnSearchBatch(HWND dialog, SearchBatch* batch) {
    FindDialogState* state = State(dialog);
    if (state && batch->search == state->shownSearch && batch->count) AppendLines(dialog, state, batch);
    if (batch->ended && RunningSearch(dialog) == batch->search) {
        SetRunningSearch(dialog, 0);
        SetButtonText(dialog, "Search");
    }
}

SearchRequest* MakeRequest(HWND dialog, const char* text, uint32_t options) {
    SearchRequest* request = static_cast<SearchRequest*>(malloc(sizeof(SearchRequest)));
    if (!request) return nullptr;
    request->text = CopyText(text);
    if (!request->text) {
        free(request);
        return nullptr;
    }
    request->results = Results(dialog);
    request->options = options;
    request->search = NewSearchNumber();
    return request;
}

void StartSearch(HWND dialog, FindDialogState* state) {
    char text[kSearchTextSize] = "";
    GetDlgItemTextA(dialog, IDC_FIND_TEXT, text, sizeof text);
    if (!text[0]) return;
    uint32_t options = ReadOptions(dialog);
    if (!(options & kSearchInAny)) return;
    SearchRequest* request = MakeRequest(dialog, text, options);
    if (!request) return;
    long search = request->search;
    ClearResults(dialog, state);
    state->shownSearch = search;
    SetRunningSearch(dialog, search);
    SetButtonText(dialog, "Stop");
    if (StartWorker(SearchWorker, 0, reinterpret_cast<uintptr_t>(request)) == static_cast<uintptr_t>(-1)) {
        // No thread: nothing runs, so nothing may look as if it did.
        free(request->text);
        free(request);
        SetRunningSearch(dialog, 0);
        SetButtonText(dialog, "Search");
    }
}

// The button reads "Search" at once; the worker ends after the contact it is in.
void OnSearchButton(HWND dialog) {
    FindDialogState* state = State(dialog);
    if (!state) return;
    if (RunningSearch(dialog)) {
        SetRunningSearch(dialog, 0);
        SetButtonText(dialog, "Search");
        return;
    }
    StartSearch(dialog, state);
}

void OnResultDoubleClick(HWND dialog) {
    HWND results = Results(dialog);
    LRESULT selected = SendMessageA(results, LB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    LRESULT data = SendMessageA(results, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (data == 0 || data == LB_ERR || !owner) return;
    SendMessageA(owner, WM_JUMPTOSETTING, static_cast<WPARAM>(data), 0);
}

BOOL Initialise(HWND dialog) {
    // Without its record the dialog shows and does nothing.
    FindDialogState* state = static_cast<FindDialogState*>(calloc(1, sizeof(FindDialogState)));
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    TranslateDialog(dialog);
    SendMessageA(Results(dialog), LB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Translate("Enter a string to search the DB for")));
    CheckDlgButton(dialog, IDC_FIND_MODULE_NAME, BST_CHECKED);
    CheckDlgButton(dialog, IDC_FIND_SETTING_NAME, BST_CHECKED);
    CheckDlgButton(dialog, IDC_FIND_SETTING_VALUE, BST_CHECKED);
    SetRunningSearch(dialog, 0);
    return TRUE;
}

void OnCommand(HWND dialog, int control, int notification) {
    switch (control) {
        case IDC_FIND_SEARCH:
        case IDOK:      // Enter in the text box
            OnSearchButton(dialog);
            break;
        case IDCANCEL:
            DestroyWindow(dialog);
            break;
        case IDC_FIND_RESULTS:
            if (notification == LBN_DBLCLK) OnResultDoubleClick(dialog);
            break;
    }
}

// A running worker reads the flag 0 from now on and ends after its contact;
// what it still sends goes nowhere and it frees that itself.
void OnDestroy(HWND dialog) {
    SetRunningSearch(dialog, 0);
    FreeSearchResults(Results(dialog));
    free(State(dialog));
    SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

}  // namespace

HWND OpenFindDialog(HWND mainWindow) {
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_FIND), mainWindow, FindDialogProc, 0);
}

void FreeSearchResults(HWND results) {
    LRESULT count = SendMessageA(results, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT data = SendMessageA(results, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data == 0 || data == LB_ERR) continue;
        free(reinterpret_cast<SearchResult*>(data));
        SendMessageA(results, LB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    }
}

INT_PTR CALLBACK FindDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(dialog);
        case WM_COMMAND:
            OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_SEARCHBATCH:
            OnSearchBatch(dialog, reinterpret_cast<SearchBatch*>(wParam));
            return TRUE;
        case WM_TIMER:
            if (wParam == kRedrawTimer && State(dialog)) RedrawResults(dialog, State(dialog));
            return TRUE;
        case WM_DESTROY:
            OnDestroy(dialog);
            return FALSE;
    }
    return FALSE;
}

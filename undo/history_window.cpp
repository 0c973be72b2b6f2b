/*
 * Runs two modeless dialogs over the undo journal: the list of steps and a view of one step's
 * settings. A history row carries its step's id, not a pointer, because the journal can drop or
 * move steps while the window is open; actions look the step up by that id when they run. While
 * the history window exists, the journal's listener refills its list after changes. A step view is
 * filled once when it opens and does not follow the journal. Both dialogs share the column set-up,
 * the layout callback and the minimum size.
 */
#include "undo/history_window.h"

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "db/read_value.h"
#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/ask_file.h"
#include "ui/main/settings_list.h"
#include "undo/label.h"
#include "undo/step_text.h"
#include "undo/undo_commands.h"
#include "plugin/module_name.h"
#include "ui/translate_dialog.h"
#include "ui/window_rect.h"
#include "ui/resize_dialog.h"

namespace {

const int kMinWidth = 320;
const int kMinHeight = 180;
const uint32_t kDefaultWidth = 560;
const uint32_t kDefaultHeight = 340;
const int kMargin = 6;
const size_t kTimeSize = 32;
const size_t kCountSize = 32;
const size_t kPathSize = 1024;

// The order is that of the cell indexes in FillHistory and AddSettingRow, and the column counts
// are given separately to SetupList.
const ListColumn kHistoryColumns[] = {{"Time", 70}, {"Step", 360}, {"Settings", 70}};
const ListColumn kStepColumns[] = {{"Contact", 110}, {"Module", 90}, {"Setting", 90}, {"Before", 150},
                                   {"After", 150}};

// Set when the dialog initialises and cleared when it is destroyed, so there is one history window
// at most.
HWND gHistory = nullptr;

// The list fills the window above a row of buttons; the first two buttons
// keep to the left, Close to the right.
int LayoutWithButtons(void*, HostLParam list, ResizeControl* control) {
    // Measured before the edges are overwritten, because the buttons keep their size and only
    // move.
    int width = control->right - control->left;
    int height = control->bottom - control->top;
    if (control->control == static_cast<int>(list)) {
        control->left = kMargin;
        control->top = kMargin;
        control->right = control->newWidth - kMargin;
        // In a height of 340 the list ends at 300, and a button 22 high runs from 312 to 334.
        control->bottom = control->newHeight - 3 * kMargin - 22;
        return 0;
    }
    control->top = control->newHeight - kMargin - height;
    control->bottom = control->newHeight - kMargin;
    if (control->control == IDCANCEL) {
        control->right = control->newWidth - kMargin;
        // In a width of 560, a button 75 wide ends at 554 and starts at 479.
        control->left = control->right - width;
    }
    return 0;
}

void RequestLayout(HWND window, int dialog, int list) {
    RequestDialogLayout(window, dialog, static_cast<HostLParam>(list), LayoutWithButtons);
}

int AddRow(HWND list, const char* first, LPARAM data) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    // The count is the index after the last row, so the row is appended; the result is its index,
    // or -1 if the insertion failed.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(first);
    item.lParam = data;
    return static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

void FillHistory(HWND list) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // This drops the selection too, so after a refill ChosenId gives 0 until a row is picked
    // again.
    ListView_DeleteAllItems(list);
    const std::vector<Step>& steps = UndoSteps();
    // New steps are pushed at the back of the journal, so walking backwards puts the newest on
    // top. The test runs before the decrement: three steps give 2, 1, 0, and an empty journal
    // gives no pass.
    for (size_t i = steps.size(); i-- > 0;) {
        const Step& step = steps[i];
        char time[kTimeSize] = "";
        strftime(time, sizeof time, "%H:%M:%S", localtime(&step.time));
        int row = AddRow(list, time, static_cast<LPARAM>(step.id));
        SetListCell(list, row, 1, step.label.c_str());
        // A step that was too large has had its changes dropped, so a count would mislead.
        std::string count = step.tooLarge ? std::string("-") : GroupedCount(SettingCount(step));
        SetListCell(list, row, 2, count.c_str());
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The pointer leads into the journal's own vector and holds only until the journal changes; look
// the step up again after anything that could change it.
const Step* StepById(uint64_t id) {
    for (const Step& step : UndoSteps())
        if (step.id == id) return &step;
    return nullptr;
}

// The chosen row's step id, or 0.
uint64_t ChosenId(HWND window) {
    HWND list = GetDlgItem(window, IDC_HISTORY_LIST);
    int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
    // Step ids start at 1, which leaves 0 free for "no row", and StepById finds nothing for it.
    if (row < 0) return 0;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<uint64_t>(item.lParam);
}

// The value as the settings list shows it; "absent" for none.
std::string ValueText(const StoredValue& stored) {
    if (!stored.present()) return Translate("absent");
    SettingValue value = ValueRecord(stored);
    std::vector<char> text(DataTextSize(value));
    // A value that cannot be formatted gives an empty cell, distinct from "absent".
    if (text.empty() || !FormatValueData(value, text.data(), text.size())) return std::string();
    return text.data();
}

// The later value is a separate argument because the settings of a deleted contact have none.
void AddSettingRow(HWND list, const SettingChange& setting, const StoredValue& after) {
    std::string contact = ContactText(setting.contact);
    int row = AddRow(list, contact.c_str(), 0);
    SetListCell(list, row, 1, setting.module.c_str());
    SetListCell(list, row, 2, setting.name.c_str());
    SetListCell(list, row, 3, ValueText(setting.before).c_str());
    SetListCell(list, row, 4, ValueText(after).c_str());
}

void FillStepSettings(HWND list, const Step& step) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (size_t i = 0; i < ChangeCount(step); ++i) {
        Change change = ChangeAt(step, i);
        // A setting change gives one row with both values.
        if (change.kind == ChangeKind::kSetting) AddSettingRow(list, change.setting, change.setting.after);
        // A deleted contact gives one row for each setting it held, with an empty StoredValue as
        // the later value. An added contact is journalled without held settings and gives no row.
        for (const SettingChange& held : change.held) AddSettingRow(list, held, StoredValue());
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
}

void ShowStepSettings(HWND owner, uint64_t id) {
    const Step* step = StepById(id);
    if (!step) return;
    // WM_INITDIALOG is handled inside this call, so the list has its columns before rows are added
    // below.
    HWND window = CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_HISTORY_STEP), owner, StepSettingsProc, 0);
    if (!window) return;
    SetWindowTextA(window, step->label.c_str());
    FillStepSettings(GetDlgItem(window, IDC_HISTORY_STEP_LIST), *step);
}

void SaveBeforeValues(HWND window) {
    const Step* step = StepById(ChosenId(window));
    if (!step) return;
    char path[kPathSize];
    if (!AskFile(FileUse::kSave, Translate("Save as import file"), path, sizeof path)) return;
    // The step may have gone while the file dialog was open.
    step = StepById(ChosenId(window));
    // If the step has gone, no file is created or truncated, and the function ends without a
    // message.
    FILE* file = step ? fopen(path, "wb") : nullptr;
    if (!file) {
        if (step) ShowError("The file could not be written.");
        return;
    }
    bool written = WriteStepBeforeValues(*step, file);
    // The file is closed whether or not the writing succeeded. Buffered data may reach the disk
    // only at the close, so its failure counts too, and one message covers both.
    if (fclose(file) != 0 || !written) ShowError("The file could not be written.");
}

const WindowRectKeys kPlacement = {"HistoryX", "HistoryY", "HistoryWidth", "HistoryHeight"};
// Works out to 40, 40, 600, 380, used for whichever parts were never stored.
const RECT kDefaultRect = {40, 40, 40 + kDefaultWidth, 40 + kDefaultHeight};

void RestorePlacement(HWND window) { RestoreWindowRect(window, kPlacement, &kDefaultRect); }

void StorePlacement(HWND window) { StoreWindowRect(window, kPlacement); }

void SetupList(HWND list, const ListColumn* columns, int count) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    AddListColumns(list, columns, count);
}

BOOL InitialiseHistory(HWND window) {
    // Must come before the placement is restored: the resulting WM_SIZE is laid out only for the
    // window held in gHistory.
    gHistory = window;
    SetupList(GetDlgItem(window, IDC_HISTORY_LIST), kHistoryColumns, 3);
    TranslateDialog(window);
    RestorePlacement(window);
    // Restoring a size equal to the current one sends no WM_SIZE, so the first layout is requested
    // explicitly.
    RequestLayout(window, IDD_HISTORY, IDC_HISTORY_LIST);
    FillHistory(GetDlgItem(window, IDC_HISTORY_LIST));
    // From here on, each change the journal announces refills the list.
    SetJournalListener(RefillHistoryWindow);
    return TRUE;
}

void OnHistoryNotify(HWND window, const NMHDR* notice) {
    if (notice->idFrom == IDC_HISTORY_LIST && notice->code == static_cast<UINT>(NM_DBLCLK)) {
        uint64_t id = ChosenId(window);
        // A double click on the empty part of the list can leave no row selected.
        if (id) ShowStepSettings(window, id);
    }
}

void OnHistoryCommand(HWND window, int command) {
    switch (command) {
        case IDC_HISTORY_UNDO_TO: {
            uint64_t id = ChosenId(window);
            // The id is handed over rather than a Step pointer, which would go stale as steps are
            // undone.
            if (id) UndoToStep(window, id);
            break;
        }
        case IDC_HISTORY_SAVE:
            SaveBeforeValues(window);
            break;
        // Arrives from the Close button, from Esc and from the title bar, since the default dialog
        // procedure turns WM_CLOSE into this command. The dialog is modeless, so it is destroyed
        // rather than ended with EndDialog.
        case IDCANCEL:
            DestroyWindow(window);
            break;
    }
}

void LimitTrack(LPARAM lParam) {
    MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
    // The limits apply to the outer size, frame included.
    limits->ptMinTrackSize.x = kMinWidth;
    limits->ptMinTrackSize.y = kMinHeight;
}

}  // namespace

HWND OpenHistoryWindow(HWND owner) {
    // An open window is reused, and the owner passed this time is then ignored.
    if (gHistory) {
        SetForegroundWindow(gHistory);
        return gHistory;
    }
    // gHistory is set during this call, by the WM_INITDIALOG handler.
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_HISTORY), owner, HistoryWindowProc, 0);
}

HWND HistoryWindow() { return gHistory; }

// Serves as the journal's listener, so it runs whenever the journal reports a change.
void RefillHistoryWindow() {
    if (gHistory) FillHistory(GetDlgItem(gHistory, IDC_HISTORY_LIST));
}

INT_PTR CALLBACK HistoryWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return InitialiseHistory(window);
        case WM_SIZE:
            // Sizes sent before WM_INITDIALOG are skipped, as gHistory is not set yet.
            if (gHistory == window) RequestLayout(window, IDD_HISTORY, IDC_HISTORY_LIST);
            return FALSE;
        case WM_GETMINMAXINFO:
            LimitTrack(lParam);
            return FALSE;
        case WM_NOTIFY:
            OnHistoryNotify(window, reinterpret_cast<const NMHDR*>(lParam));
            return TRUE;
        case WM_COMMAND:
            OnHistoryCommand(window, LOWORD(wParam));
            return TRUE;
        case WM_DESTROY:
            if (gHistory == window) {
                // The window still has its rectangle at WM_DESTROY, so this is the moment to store
                // it. The listener goes before gHistory is cleared.
                StorePlacement(window);
                SetJournalListener(nullptr);
                gHistory = nullptr;
            }
            return FALSE;
    }
    return FALSE;
}

// Keeps no global state, so several step views can be open side by side.
INT_PTR CALLBACK StepSettingsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            SetupList(GetDlgItem(window, IDC_HISTORY_STEP_LIST), kStepColumns, 5);
            TranslateDialog(window);
            RequestLayout(window, IDD_HISTORY_STEP, IDC_HISTORY_STEP_LIST);
            return TRUE;
        case WM_SIZE:
            RequestLayout(window, IDD_HISTORY_STEP, IDC_HISTORY_STEP_LIST);
            return FALSE;
        case WM_GETMINMAXINFO:
            LimitTrack(lParam);
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) DestroyWindow(window);
            return TRUE;
    }
    return FALSE;
}

// The compare window's dialog procedure: choosing the sides, running the
// comparison on a worker, showing, sorting and filtering the rows, following
// changes, copying across and saving the differences.
//
// The list holds no rows of its own (an owner-data list): it shows the
// window's `shown` indexes into `rows`, which stay in key order.
#include "compare/compare_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compare/compare_copy.h"
#include "compare/compare_follow.h"
#include "compare/compare_worker.h"
#include "db/names.h"
#include "db/read_value.h"
#include "db/value_text.h"
#include "ops/contact_label.h"
#include "ops/contact_walk.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/ask_file.h"
#include "transfer/settings_text.h"
#include "ui/list_order.h"
#include "ui/main/selection.h"
#include "ui/main/settings_list.h"
#include "ui/keys.h"
#include "ui/window_text.h"
#include "plugin/module_name.h"
#include "ui/translate_dialog.h"
#include "ui/window_rect.h"
#include "ui/resize_dialog.h"

namespace {

const HostContact kFileItem = static_cast<HostContact>(-2);
const size_t kStatusSize = 512;
const size_t kQuestionSize = 256;
const size_t kPathSize = 260;
const int kMinWidth = 520;
const int kMinHeight = 300;
// A run that ends sooner leaves the button, the commands, the progress bar
// and the status as they were: under Wine each of them repaints in software,
// which costs a small comparison a third of its time again.
const UINT kQuietRunMs = 50;
const UINT_PTR kRunningLookTimer = 1;
// The window's controls are numbered from here, one after another.
const int kFirstItem = IDC_CMP_LEFT_LABEL;
const int kItemCount = IDC_CMP_SAVE - IDC_CMP_LEFT_LABEL + 1;

enum Column { kColumnContact, kColumnModule, kColumnSetting, kColumnLeftType, kColumnLeftValue,
              kColumnRightType, kColumnRightValue, kColumnState, kColumnCount };

const ListColumn kColumns[] = {
    {"Contact", 70}, {"Module", 80}, {"Setting", 100}, {"Left type", 65}, {"Left value", 130},
    {"Right type", 70}, {"Right value", 130}, {"State", 100},
};

const char* StateText(RowState state) {
    switch (state) {
        case kOnlyLeft: return Translate("only left");
        case kOnlyRight: return Translate("only right");
        case kDifferentValue: return Translate("different value");
        case kDifferentType: return Translate("different type");
        default: return Translate("equal");
    }
}

struct CompareState {
    CompareSide left, right;            // the sides of the rows shown
    SideSettings leftSettings, rightSettings;
    std::vector<CompareRow> rows;       // key order
    bool equalKept = false;             // rows hold the equal settings too
    int hiddenEqual = 0;                // equal settings not held as rows
    int rowCounts[kStateCount] = {};    // the rows' states
    bool rerun = false;                 // a change the rows cannot follow: compare again
    std::vector<size_t> shown;          // the list's rows, in the order shown
    bool compared = false;
    int sortColumn = -1;
    bool descending = false;
    std::vector<NotedChange> held;      // changes noted while a run goes on
    std::string cell;                   // the text handed to the list last
    int viewTop = -1;                   // the rows in view as last drawn, from this one on,
    std::vector<std::string> viewTexts; // each row's cells one after another
    HWND items[kItemCount] = {};        // the window's controls, by number from kFirstItem
};

HWND gWindow = nullptr;
long gLastRun = 0;

CompareState* State(HWND window) { return reinterpret_cast<CompareState*>(GetWindowLongPtrA(window, DWLP_USER)); }

// A control of the window. Under Wine each GetDlgItem asks the server for
// the dialog's children (about 40 us here), and a small comparison's result
// looks at a dozen controls: their handles are kept from the start.
HWND Item(HWND window, int control) {
    const CompareState* state = State(window);
    unsigned at = static_cast<unsigned>(control - kFirstItem);
    if (state && at < kItemCount && state->items[at]) return state->items[at];
    return GetDlgItem(window, control);
}

void KeepItems(HWND window, CompareState* state) {
    for (int at = 0; at < kItemCount; ++at) state->items[at] = GetDlgItem(window, kFirstItem + at);
}

HWND List(HWND window) { return Item(window, IDC_CMP_LIST); }

bool ShowEqualTicked(HWND window) {
    return SendMessageA(Item(window, IDC_CMP_SHOW_EQUAL), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// ---- texts of a row ----

std::string ValueText(const StoredValue& stored) {
    if (stored.type == kTypeDeleted) return std::string();
    SettingValue value = ValueRecord(stored);
    std::string text(DataTextSize(value), '\0');
    if (!FormatValueData(value, &text[0], text.size())) return std::string();
    text.resize(strlen(text.c_str()));
    return text;
}

std::string TypeText(const StoredValue& stored) {
    const char* name = stored.type == kTypeDeleted ? nullptr : TypeName(stored.type);
    return name ? Translate(name) : "";     // as the settings list names the types
}

std::string CellText(const CompareRow& row, int column) {
    switch (column) {
        case kColumnContact: return row.block;
        case kColumnModule: return row.module;
        case kColumnSetting: return row.name;
        case kColumnLeftType: return TypeText(row.left);
        case kColumnLeftValue: return ValueText(row.left);
        case kColumnRightType: return TypeText(row.right);
        case kColumnRightValue: return ValueText(row.right);
        case kColumnState: return StateText(StateOf(row));
    }
    return std::string();
}

// ---- the rows shown: filter and order ----

// Values: none first, then numbers by number, then the rest by their text.
int CompareValues(const StoredValue& a, const StoredValue& b, const std::string& textA, const std::string& textB) {
    int rankA = a.type == kTypeDeleted ? 0 : IsNumberType(a.type) ? 1 : 2;
    int rankB = b.type == kTypeDeleted ? 0 : IsNumberType(b.type) ? 1 : 2;
    if (rankA != rankB) return rankA - rankB;
    if (rankA == 1) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    return NaturalCompare(textA.c_str(), textB.c_str());
}

void SortShown(CompareState* state) {
    if (state->sortColumn < 0) return;
    int column = state->sortColumn;
    std::vector<std::string> texts(state->rows.size());
    for (size_t index : state->shown) texts[index] = CellText(state->rows[index], column);
    auto less = [&](size_t a, size_t b) {
        const CompareRow& rowA = state->rows[a];
        const CompareRow& rowB = state->rows[b];
        int order;
        if (column == kColumnLeftValue) {
            order = CompareValues(rowA.left, rowB.left, texts[a], texts[b]);
        } else if (column == kColumnRightValue) {
            order = CompareValues(rowA.right, rowB.right, texts[a], texts[b]);
        } else {
            order = NaturalCompare(texts[a].c_str(), texts[b].c_str());
        }
        if (order == 0) return a < b;
        return state->descending ? order > 0 : order < 0;
    };
    std::sort(state->shown.begin(), state->shown.end(), less);
}

bool Matches(const CompareRow& row, const std::string& filter) {
    if (filter.empty()) return true;
    return ContainsIgnoringCase(row.name.c_str(), filter.c_str()) ||
           ContainsIgnoringCase(ValueText(row.left).c_str(), filter.c_str()) ||
           ContainsIgnoringCase(ValueText(row.right).c_str(), filter.c_str());
}

// A static control repaints on every new text, the same one too.
void SetStatus(HWND window, const char* text) {
    HWND status = Item(window, IDC_CMP_STATUS);
    if (WindowText(status) != text) SetWindowTextA(status, text);
}

void CountRows(CompareState* state) {
    std::fill(state->rowCounts, state->rowCounts + kStateCount, 0);
    for (const CompareRow& row : state->rows) ++state->rowCounts[StateOf(row)];
}

void ShowStatus(HWND window, const CompareState& state) {
    int counts[kStateCount];
    std::copy(state.rowCounts, state.rowCounts + kStateCount, counts);
    counts[kEqual] += state.hiddenEqual;
    static const char kFormat[] = "Only left: %d   Only right: %d   Different value: %d   Different type: %d   Equal: %d";
    char status[kStatusSize];
    FormatText(status, sizeof status, CheckedFormat(Translate(kFormat), kFormat), counts[kOnlyLeft], counts[kOnlyRight],
               counts[kDifferentValue], counts[kDifferentType], counts[kEqual]);
    int skipped = state.leftSettings.skippedLines + state.rightSettings.skippedLines;
    std::string text = status;
    if (skipped) {
        static const char kSkippedFormat[] = "   Lines of the file not read: %d";
        FormatText(status, sizeof status, CheckedFormat(Translate(kSkippedFormat), kSkippedFormat), skipped);
        text += status;
    }
    if (!state.leftSettings.opened || !state.rightSettings.opened) {
        text += "   ";
        text += Translate("The file could not be read.");
    }
    SetStatus(window, text.c_str());
}

struct RowKey {
    std::string block, module, name;
};

size_t FindRow(const CompareState& state, const RowKey& key, bool* found) {
    auto at = std::lower_bound(state.rows.begin(), state.rows.end(), key, [](const CompareRow& row, const RowKey& k) {
        return KeyLess(row.block, row.module, row.name, k.block, k.module, k.name);
    });
    size_t index = static_cast<size_t>(at - state.rows.begin());
    *found = at != state.rows.end() && at->block == key.block && at->module == key.module && at->name == key.name;
    return index;
}

std::vector<size_t> SelectedRows(HWND window, const CompareState& state) {
    std::vector<size_t> chosen;
    HWND list = List(window);
    int item = -1;
    while ((item = static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(item), LVNI_SELECTED))) >= 0) {
        if (static_cast<size_t>(item) < state.shown.size()) chosen.push_back(state.shown[item]);
    }
    return chosen;
}

// The rows in view whose texts differ from what was drawn there last, and
// only those, in one stroke from the first to the last: most changes leave
// most of the view as it was (the same comparison run again, a followed
// change), and under Wine each row's cells cost a repaint drawn in software.
// Invalidating the whole list would take its header along, whose repaint
// costs more than the rows', and invalidating row by row costs a call to the
// server each.
void RedrawChangedRows(HWND list, CompareState* state) {
    int count = ListView_GetItemCount(list);
    int top = count > 0 ? ListView_GetTopIndex(list) : 0;
    int last = std::min(count - 1, top + ListView_GetCountPerPage(list));
    std::vector<std::string> texts;
    for (int item = top; item <= last; ++item)
        for (int column = 0; column < kColumnCount; ++column)
            texts.push_back(CellText(state->rows[state->shown[static_cast<size_t>(item)]], column));
    int first = -1, end = -1;
    for (int item = top; item <= last; ++item) {
        size_t at = static_cast<size_t>(item - top) * kColumnCount;
        bool same = state->viewTop == top && at + kColumnCount <= state->viewTexts.size() &&
                    std::equal(texts.begin() + at, texts.begin() + at + kColumnCount, state->viewTexts.begin() + at);
        if (same) continue;
        if (first < 0) first = item;
        end = item;
    }
    bool lost = state->viewTop != top || state->viewTexts.size() > texts.size();     // rows gone from the view
    state->viewTop = top;
    state->viewTexts.swap(texts);
    if (first < 0 && !lost) return;
    RECT client, from, to;
    GetClientRect(list, &client);
    RECT rows = client;
    if (first >= 0 && ListView_GetItemRect(list, first, &from, LVIR_BOUNDS)) rows.top = std::max(from.top, client.top);
    else if (count > 0 && ListView_GetItemRect(list, count - 1, &from, LVIR_BOUNDS)) rows.top = from.bottom;
    if (!lost && ListView_GetItemRect(list, end, &to, LVIR_BOUNDS)) rows.bottom = std::min(to.bottom, client.bottom);
    if (rows.top < rows.bottom) InvalidateRect(list, &rows, TRUE);
}

// Fills `shown` anew; rows selected before stay selected when still shown.
void ApplyView(HWND window, CompareState* state) {
    std::vector<RowKey> selected;
    for (size_t index : SelectedRows(window, *state)) {
        const CompareRow& row = state->rows[index];
        selected.push_back(RowKey{row.block, row.module, row.name});
    }
    bool showEqual = ShowEqualTicked(window);
    std::string filter = WindowText(Item(window, IDC_CMP_FILTER));
    state->shown.clear();
    if (showEqual && filter.empty()) {
        // Every row, as many as there are settings: no state or text is looked at.
        state->shown.resize(state->rows.size());
        for (size_t i = 0; i < state->shown.size(); ++i) state->shown[i] = i;
    } else {
        for (size_t i = 0; i < state->rows.size(); ++i) {
            const CompareRow& row = state->rows[i];
            if ((showEqual || StateOf(row) != kEqual) && Matches(row, filter)) state->shown.push_back(i);
        }
    }
    SortShown(state);
    HWND list = List(window);
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    // A new count costs the list a few milliseconds under Wine: only when it
    // changes. The list then invalidates only the rows gained or lost, not
    // itself and its header: the rows in view are redrawn below.
    if (static_cast<size_t>(ListView_GetItemCount(list)) != state->shown.size())
        SendMessageA(list, LVM_SETITEMCOUNT, state->shown.size(), LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
    if (!selected.empty()) {
        std::vector<int> place(state->rows.size(), -1);     // a row's place in the list
        for (size_t i = 0; i < state->shown.size(); ++i) place[state->shown[i]] = static_cast<int>(i);
        for (const RowKey& key : selected) {
            bool found = false;
            size_t index = FindRow(*state, key, &found);
            if (found && place[index] >= 0) ListView_SetItemState(list, place[index], LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    RedrawChangedRows(list, state);
    ShowStatus(window, *state);
}

// ---- the sides ----

int ContactControl(bool left) { return left ? IDC_CMP_LEFT_CONTACT : IDC_CMP_RIGHT_CONTACT; }
int ModuleControl(bool left) { return left ? IDC_CMP_LEFT_MODULE : IDC_CMP_RIGHT_MODULE; }
int FileControl(bool left) { return left ? IDC_CMP_LEFT_FILE : IDC_CMP_RIGHT_FILE; }

void AddChoice(HWND combo, const char* text, HostContact data) {
    LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
}

void SelectData(HWND combo, HostContact data) {
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<HostContact>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

void FillContacts(HWND combo) {
    AddChoice(combo, Translate("Settings"), 0);
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact)) {
        char label[kContactLabelSize];
        ContactLabel(contact, label, sizeof label);
        AddChoice(combo, label, contact);
    }
    AddChoice(combo, Translate("Entire database"), kWholeDatabase);
    AddChoice(combo, Translate("Settings file"), kFileItem);
}

void FillModules(HWND combo, const NameList& modules) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Translate("(all modules)")));
    for (const NameNode* node = modules.head; node; node = node->next)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->text));
}

void SelectModule(HWND combo, const std::string& module) {
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    if (module.empty()) return;
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 1; i < count; ++i) {
        LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0 || static_cast<size_t>(length) != module.size()) continue;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&text[0]));
        if (text.compare(0, module.size(), module) == 0) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

CompareSide ReadSideChoice(HWND window, bool left) {
    CompareSide side;
    HWND contacts = Item(window, ContactControl(left));
    LRESULT chosen = SendMessageA(contacts, CB_GETCURSEL, 0, 0);
    HostContact data = chosen < 0 ? 0 : static_cast<HostContact>(SendMessageA(contacts, CB_GETITEMDATA, chosen, 0));
    if (data == kWholeDatabase) {
        side.kind = kSideDatabase;
    } else if (data == kFileItem) {
        side.kind = kSideFile;
        side.path = WindowText(Item(window, FileControl(left)));
    } else {
        side.contact = data;
    }
    HWND modules = Item(window, ModuleControl(left));
    LRESULT module = SendMessageA(modules, CB_GETCURSEL, 0, 0);
    if (module > 0) {
        LRESULT length = SendMessageA(modules, CB_GETLBTEXTLEN, static_cast<WPARAM>(module), 0);
        if (length > 0) {
            std::string text(static_cast<size_t>(length) + 1, '\0');
            SendMessageA(modules, CB_GETLBTEXT, static_cast<WPARAM>(module), reinterpret_cast<LPARAM>(&text[0]));
            side.module = text.c_str();
        }
    }
    return side;
}

void Browse(HWND window, bool left) {
    char path[kPathSize] = "";
    if (!AskFile(FileUse::kOpen, Translate("Compare with a settings file"), path, sizeof path)) return;
    SetWindowTextA(Item(window, FileControl(left)), path);
    SelectData(Item(window, ContactControl(left)), kFileItem);
}

// ---- running ----

// `stopped`: the user stopped a run, and no change makes the window compare again.
void ApplyChanges(HWND window, CompareState* state, const std::vector<NotedChange>& changes, bool stopped = false);

// Under Wine enabling a control costs a call to the server even when it stays as it is.
void Enable(HWND window, int control, bool enabled) {
    HWND item = Item(window, control);
    if ((IsWindowEnabled(item) != FALSE) != enabled) EnableWindow(item, enabled);
}

void EnableCommands(HWND window, const CompareState& state, bool running) {
    bool ready = state.compared && !running;
    Enable(window, IDC_CMP_COPY_RIGHT, ready && state.right.kind != kSideFile);
    Enable(window, IDC_CMP_COPY_LEFT, ready && state.left.kind != kSideFile);
    Enable(window, IDC_CMP_SAVE, ready);
}

void SetRunButton(HWND window, bool running) {
    const char* text = Translate(running ? "Stop" : "Compare");
    HWND button = Item(window, IDC_CMP_RUN);
    if (WindowText(button) != text) SetWindowTextA(button, text);
}

// The look at the running run is left to fire: it ends itself when no run
// goes on, and killing it costs a call to the server.
void ShowRunEnded(HWND window) {
    SetRunButton(window, false);
    if (SendMessageA(Item(window, IDC_CMP_PROGRESS), PBM_GETPOS, 0, 0) != 1000)
        SendMessageA(Item(window, IDC_CMP_PROGRESS), PBM_SETPOS, 1000, 0);
}

// A run still going after kQuietRunMs shows that it runs.
void ShowRunning(HWND window, const CompareState& state) {
    KillTimer(window, kRunningLookTimer);
    if (!RunningCompare()) return;
    SetRunButton(window, true);
    EnableCommands(window, state, true);
    SendMessageA(Item(window, IDC_CMP_PROGRESS), PBM_SETPOS, 0, 0);
    SetStatus(window, Translate("Comparing..."));
}

void StopRun(HWND window, CompareState* state) {
    SetRunningCompare(0);
    // The rows shown are still those of the last comparison: their changes are followed again.
    FollowSides(window, state->compared ? &state->left : nullptr, state->compared ? &state->right : nullptr);
    ShowRunEnded(window);
    EnableCommands(window, *state, false);
    std::vector<NotedChange> held;
    held.swap(state->held);
    if (!held.empty()) ApplyChanges(window, state, held, true);
    SetStatus(window, Translate("Stopped."));
}

void StartRun(HWND window, CompareState* state, const CompareSide& left, const CompareSide& right) {
    CompareJob* job = new CompareJob;
    job->window = window;
    if (++gLastRun <= 0) gLastRun = 1;
    job->run = gLastRun;
    job->left = left;
    job->right = right;
    job->keepEqual = ShowEqualTicked(window);
    SetRunningCompare(job->run);
    // Changes from now on are kept for the result: none falls between the reads and the rows.
    FollowSides(window, &job->left, &job->right);
    state->held.clear();
    if (!QueueCompare(job)) {
        delete job;
        StopRun(window, state);
        return;
    }
    // Its result is taken when this thread next looks at its messages. The
    // button stops the run, and copying and saving do nothing, while a run
    // goes on, whether they show it yet or not.
    SetTimer(window, kRunningLookTimer, kQuietRunMs, nullptr);
}

void OnRunButton(HWND window, CompareState* state) {
    if (RunningCompare()) {
        StopRun(window, state);
        return;
    }
    StartRun(window, state, ReadSideChoice(window, true), ReadSideChoice(window, false));
}

// The shown rows compared again, for what they cannot show as they are.
void CompareAgain(HWND window, CompareState* state) {
    state->rerun = false;
    if (state->compared && !RunningCompare()) StartRun(window, state, state->left, state->right);
}

// Equal settings are held as rows only when they are shown: ticking the box
// compares again to bring them in.
void OnShowEqual(HWND window, CompareState* state) {
    if (!state->compared) return;
    bool showEqual = ShowEqualTicked(window);
    if (showEqual && !state->equalKept) {
        CompareAgain(window, state);
        return;
    }
    ApplyView(window, state);
}

// The contact column shows only when rows of several contacts are compared.
// Setting a width repaints the header and every row even when it stays the
// same, which under Wine costs more than the rest of a small comparison.
void SetContactColumn(HWND list, bool shown) {
    int width = shown ? kColumns[kColumnContact].width : 0;
    if (ListView_GetColumnWidth(list, kColumnContact) != width) ListView_SetColumnWidth(list, kColumnContact, width);
}

// The result of the run the window waits for replaces the rows; TRUE when taken.
BOOL OnCompareDone(HWND window, CompareState* state, CompareJob* job) {
    if (!job || job->run != RunningCompare()) return FALSE;
    SetRunningCompare(0);
    ShowRunEnded(window);
    if (!job->finished) {
        StopRun(window, state);
        return FALSE;
    }
    // Swapped, not moved: the old rows go with the job, and the worker frees them.
    std::swap(state->left, job->left);
    std::swap(state->right, job->right);
    std::swap(state->leftSettings, job->leftSettings);
    std::swap(state->rightSettings, job->rightSettings);
    std::swap(state->rows, job->result.rows);
    state->equalKept = job->result.equalKept;
    state->hiddenEqual = state->equalKept ? 0 : job->result.counts[kEqual];
    std::copy(job->result.counts, job->result.counts + kStateCount, state->rowCounts);
    if (!state->equalKept) state->rowCounts[kEqual] = 0;
    state->compared = true;
    SetContactColumn(List(window), BlocksCompared(state->left, state->right));
    ApplyView(window, state);
    EnableCommands(window, *state, false);
    std::vector<NotedChange> held;
    held.swap(state->held);
    if (!held.empty()) ApplyChanges(window, state, held);
    // The box was ticked while the run went on without the equal settings.
    if (ShowEqualTicked(window) && !state->equalKept) CompareAgain(window, state);
    return TRUE;
}

// ---- following changes ----

StoredValue CurrentValue(HostContact contact, const std::string& module, const std::string& setting) {
    ReadValue read(contact, module.c_str(), setting.c_str());
    if (!read.ok() || !TypeName(read.value().type)) return StoredValue();
    return StoreValue(read.value());
}

bool KeyOrder(const RowKey& a, const RowKey& b) {
    return KeyLess(a.block, a.module, a.name, b.block, b.module, b.name);
}

// Rows that a batch of changes brings in, kept aside until the batch is done,
// so a large batch costs one merge instead of an insertion per row.
typedef std::map<RowKey, CompareRow, bool (*)(const RowKey&, const RowKey&)> AddedRows;

// With the equal settings not held as rows, a setting with no row was equal
// on both sides or held by neither. The side the change did not reach still
// holds what it held: read back when it is a single contact, and the row's
// setting no longer counts as a hidden equal one when it is there. Any other
// side cannot be read back setting by setting (a file, the entire database
// whose contacts' settings count as one), nor told from the side changed
// when the change reaches both: false, and the rows are compared again.
bool UntouchedSide(CompareState* state, bool left, const NotedChange& change, CompareRow* row) {
    const CompareSide& side = left ? state->left : state->right;
    std::string block;
    bool reached = SideCovers(side, change.contact, change.module.c_str()) &&
                   BlockOfContact(side, left ? state->leftSettings : state->rightSettings, change.contact, &block);
    if (reached || side.kind != kSideContact) {
        state->rerun = true;
        return false;
    }
    StoredValue& value = left ? row->left : row->right;
    if (side.module.empty() || side.module == row->module) value = CurrentValue(side.contact, row->module, row->name);
    if (value.type != kTypeDeleted && state->hiddenEqual > 0) --state->hiddenEqual;
    return true;
}

// Brings one side of the row the change names up to date: changed, gone, or new.
void FollowSide(CompareState* state, bool left, const NotedChange& change, AddedRows* added) {
    const CompareSide& side = left ? state->left : state->right;
    if (!SideCovers(side, change.contact, change.module.c_str())) return;
    RowKey key;
    if (!BlockOfContact(side, left ? state->leftSettings : state->rightSettings, change.contact, &key.block)) return;
    if (!BlocksCompared(state->left, state->right)) key.block.clear();
    key.module = change.module;
    key.name = change.setting;
    StoredValue value = CurrentValue(change.contact, change.module, change.setting);
    bool found = false;
    size_t index = FindRow(*state, key, &found);
    CompareRow* row = found ? &state->rows[index] : nullptr;
    if (!row) {
        auto at = added->find(key);
        if (at == added->end()) {
            CompareRow fresh;
            fresh.block = key.block;
            fresh.module = key.module;
            fresh.name = key.name;
            if (!state->equalKept && !UntouchedSide(state, !left, change, &fresh)) return;
            if (value.type == kTypeDeleted && (left ? fresh.right : fresh.left).type == kTypeDeleted) return;
            at = added->emplace(key, std::move(fresh)).first;
        }
        row = &at->second;
    }
    (left ? row->left : row->right) = std::move(value);
}

bool Empty(const CompareRow& row) { return row.left.type == kTypeDeleted && row.right.type == kTypeDeleted; }

// The rows brought in join in key order; rows that neither side holds any more go.
void MergeAdded(CompareState* state, AddedRows* added) {
    size_t old = state->rows.size();
    for (auto& entry : *added)
        if (!Empty(entry.second)) state->rows.push_back(std::move(entry.second));
    std::inplace_merge(state->rows.begin(), state->rows.begin() + static_cast<std::ptrdiff_t>(old), state->rows.end(),
                       [](const CompareRow& a, const CompareRow& b) {
                           return KeyLess(a.block, a.module, a.name, b.block, b.module, b.name);
                       });
    state->rows.erase(std::remove_if(state->rows.begin(), state->rows.end(), Empty), state->rows.end());
}

void ApplyChanges(HWND window, CompareState* state, const std::vector<NotedChange>& changes, bool stopped) {
    if (RunningCompare()) {
        state->held.insert(state->held.end(), changes.begin(), changes.end());
        return;
    }
    if (!state->compared) return;
    AddedRows added(KeyOrder);
    for (const NotedChange& change : changes) {
        FollowSide(state, true, change, &added);
        FollowSide(state, false, change, &added);
    }
    MergeAdded(state, &added);
    CountRows(state);
    ApplyView(window, state);
    if (stopped) state->rerun = false;
    if (state->rerun) CompareAgain(window, state);
}

// ---- copying and saving ----

void Copy(HWND window, CompareState* state, CopyDirection direction) {
    const CompareSide& target = direction == kCopyToRight ? state->right : state->left;
    if (!state->compared || RunningCompare() || target.kind == kSideFile) return;
    std::vector<size_t> chosen = SelectedRows(window, *state);
    if (chosen.empty()) return;
    int deletions = CountDeletions(state->rows, chosen, direction);
    bool deleteMissing = false;
    if (deletions > 0) {
        static const char kQuestionFormat[] = "%d settings will be deleted on the other side. Delete them?";
        char question[kQuestionSize];
        FormatText(question, sizeof question, CheckedFormat(Translate(kQuestionFormat), kQuestionFormat), deletions);
        deleteMissing = MessageBoxA(window, question, Translate("Copy settings"), MB_YESNO | MB_ICONWARNING) == IDYES;
    }
    // The writes' changes are posted back: the rows stay as they are until the copy is done.
    CopyTarget to = {&target, direction == kCopyToRight ? &state->rightSettings : &state->leftSettings,
                     BlocksCompared(state->left, state->right)};
    CopyRows(state->rows, chosen, direction, to, deleteMissing);
}

void SaveDifferences(CompareState* state) {
    if (!state->compared || RunningCompare()) return;
    char path[kPathSize] = "";
    if (!AskFile(FileUse::kSave, Translate("Save differences as import file"), path, sizeof path)) return;
    FILE* file = fopen(path, "wb");
    if (!file) {
        ShowError("Couldn't open file for writing");
        return;
    }
    bool written = WriteDifferences(state->rows, state->shown, state->left, file);
    if (fclose(file) != 0) written = false;
    if (!written) ShowError("The file could not be written completely.");
}

// ---- the window ----

void SetupColumns(HWND list) {
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    for (int i = 0; i < kColumnCount; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(Translate(kColumns[i].title));
        column.cx = kColumns[i].width;
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

void RequestLayout(HWND window) {
    RequestDialogLayout(window, IDD_COMPARE, 0, LayoutCompareWindow);
}

const WindowRectKeys kPlacement = {"comparex", "comparey", "comparewidth", "compareheight"};

void RestorePlacement(HWND window) { RestoreWindowRect(window, kPlacement, nullptr); }

void StorePlacement(HWND window) { StoreWindowRect(window, kPlacement); }

void FillSideChoices(HWND window) {
    NameList modules = {};
    ListModules(&modules);
    for (bool left : {true, false}) {
        FillContacts(Item(window, ContactControl(left)));
        FillModules(Item(window, ModuleControl(left)), modules);
        SendMessageA(Item(window, ContactControl(left)), CB_SETCURSEL, 0, 0);
        SendMessageA(Item(window, ModuleControl(left)), CB_SETCURSEL, 0, 0);
        SendMessageA(Item(window, FileControl(left)), EM_LIMITTEXT, kPathSize - 1, 0);
    }
    FreeNameList(&modules);
}

void ChooseLeftFromMainWindow(HWND window, HWND mainWindow) {
    HostContact contact = 0;
    std::string module;
    if (!mainWindow || !SelectedContactAndModule(mainWindow, &contact, &module)) return;
    SelectData(Item(window, IDC_CMP_LEFT_CONTACT), contact);
    SelectModule(Item(window, IDC_CMP_LEFT_MODULE), module);
    SelectModule(Item(window, IDC_CMP_RIGHT_MODULE), module);
}

BOOL Initialise(HWND window) {
    CompareState* state = new CompareState;
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    KeepItems(window, state);
    gWindow = window;
    SetRunningCompare(0);
    SendMessageA(window, WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN))));
    TranslateDialog(window);
    SetupColumns(List(window));
    FillSideChoices(window);
    ChooseLeftFromMainWindow(window, GetWindow(window, GW_OWNER));
    EnableCommands(window, *state, false);
    SendMessageA(Item(window, IDC_CMP_PROGRESS), PBM_SETRANGE32, 0, 1000);
    RestorePlacement(window);
    RequestLayout(window);
    return TRUE;
}

void OnDispInfo(HWND window, NMLVDISPINFOA* info) {
    CompareState* state = State(window);
    if (!state || !(info->item.mask & LVIF_TEXT) || info->item.cchTextMax <= 0) return;
    size_t item = static_cast<size_t>(info->item.iItem);
    if (item >= state->shown.size()) {
        info->item.pszText[0] = 0;
        return;
    }
    state->cell = CellText(state->rows[state->shown[item]], info->item.iSubItem);
    FormatText(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "%s", state->cell.c_str());
}

void OnNotify(HWND window, NMHDR* notification) {
    CompareState* state = State(window);
    if (!state || notification->idFrom != IDC_CMP_LIST) return;
    switch (notification->code) {
        case LVN_GETDISPINFOA:
            OnDispInfo(window, reinterpret_cast<NMLVDISPINFOA*>(notification));
            break;
        case LVN_COLUMNCLICK: {
            int column = reinterpret_cast<NMLISTVIEW*>(notification)->iSubItem;
            state->descending = state->sortColumn == column ? !state->descending : false;
            state->sortColumn = column;
            ApplyView(window, state);
            break;
        }
        case LVN_KEYDOWN: {
            WORD key = reinterpret_cast<NMLVKEYDOWN*>(notification)->wVKey;
            bool control = KeyHeld(VK_CONTROL);
            if (control && key == VK_RIGHT) Copy(window, state, kCopyToRight);
            if (control && key == VK_LEFT) Copy(window, state, kCopyToLeft);
            break;
        }
    }
}

void OnCommand(HWND window, int control, int notification) {
    CompareState* state = State(window);
    if (!state) return;
    switch (control) {
        case IDOK:
        case IDC_CMP_RUN:
            OnRunButton(window, state);
            break;
        case IDCANCEL:
            DestroyWindow(window);
            break;
        case IDC_CMP_SHOW_EQUAL:
            OnShowEqual(window, state);
            break;
        case IDC_CMP_FILTER:
            if (notification == EN_CHANGE && state->compared) ApplyView(window, state);
            break;
        case IDC_CMP_LEFT_BROWSE:
        case IDC_CMP_RIGHT_BROWSE:
            Browse(window, control == IDC_CMP_LEFT_BROWSE);
            break;
        case IDC_CMP_COPY_RIGHT:
            Copy(window, state, kCopyToRight);
            break;
        case IDC_CMP_COPY_LEFT:
            Copy(window, state, kCopyToLeft);
            break;
        case IDC_CMP_SAVE:
            SaveDifferences(state);
            break;
    }
}

// A running worker reads the flag 0 from now on and ends; what it sends then
// is not taken, and it frees its job itself. Its thread has ended before the
// window is gone, so none is left to outlive the DLL.
void OnDestroy(HWND window) {
    SetRunningCompare(0);
    EndCompareThread();
    if (gWindow == window) {
        gWindow = nullptr;
        FollowSides(nullptr, nullptr, nullptr);
    }
    StorePlacement(window);
    delete State(window);
    SetWindowLongPtrA(window, DWLP_USER, 0);
}

// Positions in dialog units, made pixels for this window.
struct Place {
    int left, top, right, bottom;
};

Place Pixels(HWND window, Place units) {
    RECT rect = {units.left, units.top, units.right, units.bottom};
    MapDialogRect(window, &rect);
    return Place{rect.left, rect.top, rect.right, rect.bottom};
}

// Where each control goes in a client area of this size (dialog units).
bool PlaceControl(int control, int width, int height, Place* place) {
    const int margin = 4;
    const int fileStart = 30;
    int room = width - fileStart - margin - 16 - 3 * 4;
    int contactWidth = room * 35 / 100;
    int moduleWidth = room * 25 / 100;
    int moduleLeft = fileStart + contactWidth + 4;
    int fileLeft = moduleLeft + moduleWidth + 4;
    int browseLeft = width - margin - 16;
    int bottomRow = height - 19;
    switch (control) {
        case IDC_CMP_LEFT_LABEL: *place = {margin, 6, fileStart - 2, 14}; return true;
        case IDC_CMP_RIGHT_LABEL: *place = {margin, 22, fileStart - 2, 30}; return true;
        case IDC_CMP_LEFT_CONTACT: *place = {fileStart, 4, moduleLeft - 4, 204}; return true;
        case IDC_CMP_RIGHT_CONTACT: *place = {fileStart, 20, moduleLeft - 4, 220}; return true;
        case IDC_CMP_LEFT_MODULE: *place = {moduleLeft, 4, fileLeft - 4, 204}; return true;
        case IDC_CMP_RIGHT_MODULE: *place = {moduleLeft, 20, fileLeft - 4, 220}; return true;
        case IDC_CMP_LEFT_FILE: *place = {fileLeft, 4, browseLeft - 2, 16}; return true;
        case IDC_CMP_RIGHT_FILE: *place = {fileLeft, 20, browseLeft - 2, 32}; return true;
        case IDC_CMP_LEFT_BROWSE: *place = {browseLeft, 4, width - margin, 16}; return true;
        case IDC_CMP_RIGHT_BROWSE: *place = {browseLeft, 20, width - margin, 32}; return true;
        case IDC_CMP_RUN: *place = {fileStart, 36, fileStart + 56, 50}; return true;
        case IDC_CMP_SHOW_EQUAL: *place = {92, 38, 182, 48}; return true;
        case IDC_CMP_FILTER_LABEL: *place = {186, 39, 216, 47}; return true;
        case IDC_CMP_FILTER: *place = {220, 37, width - margin, 49}; return true;
        case IDC_CMP_LIST: *place = {margin, 54, width - margin, height - 36}; return true;
        case IDC_CMP_STATUS: *place = {margin, height - 32, width - margin, height - 23}; return true;
        case IDC_CMP_COPY_RIGHT: *place = {margin, bottomRow, margin + 60, bottomRow + 14}; return true;
        case IDC_CMP_COPY_LEFT: *place = {margin + 64, bottomRow, margin + 124, bottomRow + 14}; return true;
        case IDC_CMP_SAVE: *place = {margin + 128, bottomRow, margin + 248, bottomRow + 14}; return true;
        case IDC_CMP_PROGRESS: *place = {margin + 254, bottomRow + 2, width - margin - 56, bottomRow + 12}; return true;
        case IDCANCEL: *place = {width - margin - 50, bottomRow, width - margin, bottomRow + 14}; return true;
    }
    return false;
}

}  // namespace

int LayoutCompareWindow(void* window, HostLParam, ResizeControl* control) {
    HWND dialog = static_cast<HWND>(window);
    RECT unit = {0, 0, 400, 800};       // pixels per 400 units across, 800 down
    MapDialogRect(dialog, &unit);
    if (unit.right <= 0 || unit.bottom <= 0) return 0;
    int width = control->newWidth * 400 / unit.right;
    int height = control->newHeight * 800 / unit.bottom;
    Place units;
    if (!PlaceControl(control->control, width, height, &units)) return 0;
    Place pixels = Pixels(dialog, units);
    control->left = pixels.left;
    control->top = pixels.top;
    control->right = pixels.right;
    control->bottom = pixels.bottom;
    return 0;
}

HWND CompareWindow() { return gWindow; }

HWND OpenCompareWindow(HWND mainWindow) {
    if (gWindow) {
        SetForegroundWindow(gWindow);
        return gWindow;
    }
    return CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_COMPARE), mainWindow, CompareWindowProc, 0);
}

void CloseCompareWindow() {
    if (gWindow) DestroyWindow(gWindow);
}

bool IsCompareKey(UINT message, WPARAM key) {
    return message == WM_KEYDOWN && key == 'D' && KeyHeld(VK_CONTROL);
}

INT_PTR CALLBACK CompareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return Initialise(window);
        case WM_COMMAND:
            OnCommand(window, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_NOTIFY:
            OnNotify(window, reinterpret_cast<NMHDR*>(lParam));
            return TRUE;
        case WM_SIZE:
            RequestLayout(window);
            return FALSE;
        case WM_GETMINMAXINFO: {
            MINMAXINFO* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = kMinWidth;
            limits->ptMinTrackSize.y = kMinHeight;
            return FALSE;
        }
        case WM_TIMER:
            if (wParam == kRunningLookTimer && State(window)) ShowRunning(window, *State(window));
            return TRUE;
        case WM_COMPAREPROGRESS:
            if (static_cast<long>(wParam) == RunningCompare())
                SendMessageA(Item(window, IDC_CMP_PROGRESS), PBM_SETPOS, static_cast<WPARAM>(lParam), 0);
            return TRUE;
        case WM_COMPAREDONE:
            if (State(window))
                SetWindowLongPtrA(window, DWLP_MSGRESULT,
                                  OnCompareDone(window, State(window), reinterpret_cast<CompareJob*>(wParam)));
            return TRUE;
        case WM_COMPARECHANGES:
            if (State(window)) ApplyChanges(window, State(window), TakeNotedChanges());
            return TRUE;
        case WM_DESTROY:
            OnDestroy(window);
            return FALSE;
    }
    return FALSE;
}

#include "search/search_worker.h"

#include <atomic>
#include <cstdlib>

#include "db/value_text.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "search/matching.h"
#include "search/search_walk.h"
#include "ui/messages.h"

namespace {

// A contact's lines wait for the next ones unless this long has passed since
// the last batch: each batch costs the dialog a repaint.
const DWORD kFlushIntervalMs = 100;

// Counts the changes of every Find dialog's running flag. Reading a flag is a
// call into the window system; a worker makes it only after a change.
std::atomic<unsigned long> gFlagChanges{0};

// The worker's side of one search; lives on the worker's stack.
struct SearchRun {
    HWND dialog;
    HWND button;                // holds the running flag
    long search;
    DWORD lastFlush;            // GetTickCount of the last batch
    long flag;                  // the flag as last read
    unsigned long flagChanges;  // gFlagChanges when it was read
    SearchBatch batch;
    bool named;                 // contactName holds namedContact's name
    HostContact namedContact;
    char contactName[kContactNameSize];
};

long FlagOf(HWND button) { return static_cast<long>(GetWindowLongPtrA(button, GWLP_USERDATA)); }

long CurrentFlag(SearchRun* run) {
    unsigned long changes = gFlagChanges.load();
    if (changes != run->flagChanges) {
        run->flagChanges = changes;
        run->flag = FlagOf(run->button);
    }
    return run->flag;
}

// Hands the lines to the dialog, then frees the records it did not take: all
// of them when the dialog is gone or shows another search.
void Flush(SearchRun* run) {
    if (run->batch.count == 0 && !run->batch.ended) return;
    SendMessageA(run->dialog, WM_SEARCHBATCH, reinterpret_cast<WPARAM>(&run->batch), 0);
    for (int i = 0; i < run->batch.count; ++i) {
        free(run->batch.lines[i].result);
        run->batch.lines[i].result = nullptr;
    }
    run->batch.count = 0;
    run->lastFlush = GetTickCount();
}

// The language file's form of a line format, or the English one when the
// translation asks for other arguments than the line has.
const char* TranslatedFormat(const char* format) { return CheckedFormat(Translate(format), format); }

FoundLine* NextLine(SearchRun* run) {
    if (run->batch.count == kSearchBatchLines) Flush(run);
    FoundLine* line = &run->batch.lines[run->batch.count++];
    line->text[0] = 0;
    line->result = nullptr;
    return line;
}

const char* ContactName(SearchRun* run, HostContact contact) {
    if (run->named && run->namedContact == contact) return run->contactName;
    const char* name = nullptr;
    if (contact == 0) {
        name = Translate("Settings");
    } else {
        name = reinterpret_cast<const char*>(CallHostService("CList/GetContactDisplayName", contact, 0));
        if (reinterpret_cast<HostResult>(name) == kServiceNotFound) name = nullptr;
    }
    FormatText(run->contactName, sizeof run->contactName, "%s", name ? name : "");
    run->named = true;
    run->namedContact = contact;
    return run->contactName;
}

// One result line and its record. Without memory for the record the line is
// dropped; the walk has counted the match all the same.
void AddSearchResult(SearchRun* run, HostContact contact, const char* module, const char* setting, int32_t kind) {
    SearchResult* result = static_cast<SearchResult*>(malloc(sizeof(SearchResult)));
    if (!result) return;
    result->kind = kind;
    result->contact = contact;
    FormatText(result->module, sizeof result->module, "%s", module);
    FormatText(result->setting, sizeof result->setting, "%s", kind == kFoundModule ? "" : setting);
    const char* name = ContactName(run, contact);
    FoundLine* line = NextLine(run);
    line->result = result;
    switch (kind) {
        case kFoundModule:
            FormatText(line->text, sizeof line->text, TranslatedFormat("Found Module \"%s\" in contact \"%s\""), module,
                       name);
            break;
        case kFoundSettingName:
            FormatText(line->text, sizeof line->text,
                       TranslatedFormat("Found Setting \"%s\" in module \"%s\" in contact \"%s\""), setting, module, name);
            break;
        default:
            FormatText(line->text, sizeof line->text,
                       TranslatedFormat("Found in Setting \"%s\" in module \"%s\" in contact \"%s\""), setting, module,
                       name);
            break;
    }
}

bool KeepSearching(void* user) {
    SearchRun* run = static_cast<SearchRun*>(user);
    return CurrentFlag(run) == run->search;
}

// A newer search of the same dialog: this one's lines would go nowhere.
bool Abandoned(void* user) {
    SearchRun* run = static_cast<SearchRun*>(user);
    long flag = CurrentFlag(run);
    return flag != run->search && flag != 0;
}

void Found(void* user, HostContact contact, const char* module, const char* setting, int32_t kind) {
    AddSearchResult(static_cast<SearchRun*>(user), contact, module, setting, kind);
}

void ContactDone(void* user, HostContact) {
    SearchRun* run = static_cast<SearchRun*>(user);
    if (run->batch.count && GetTickCount() - run->lastFlush >= kFlushIntervalMs) Flush(run);
}

void AddStatusLines(SearchRun* run, SearchOutcome outcome, int found) {
    if (outcome == kSearchEnded) {
        NextLine(run);
        FormatText(NextLine(run)->text, kStatusLineSize, TranslatedFormat("Finished. %d items found"), found);
        return;
    }
    // The lines found so far stay; the error has no closing lines.
    Flush(run);
    ShowError(outcome == kSearchNoModuleList ? "Error Loading Module List" : "Error Loading Setting List");
}

}  // namespace

long RunningSearch(HWND dialog) { return FlagOf(GetDlgItem(dialog, IDC_FIND_SEARCH)); }

void SetRunningSearch(HWND dialog, long search) {
    SetWindowLongPtrA(GetDlgItem(dialog, IDC_FIND_SEARCH), GWLP_USERDATA, search);
    ++gFlagChanges;
}

void SearchWorker(uintptr_t argument) {
    SearchRequest* request = reinterpret_cast<SearchRequest*>(argument);
    SearchRun run;
    run.dialog = GetParent(request->results);
    run.button = GetDlgItem(run.dialog, IDC_FIND_SEARCH);
    run.search = request->search;
    run.flagChanges = gFlagChanges.load();
    run.flag = FlagOf(run.button);
    run.batch.search = request->search;
    run.batch.ended = false;
    run.batch.count = 0;
    run.lastFlush = GetTickCount();
    run.named = false;
    run.namedContact = 0;
    FormatText(NextLine(&run)->text, kStatusLineSize, TranslatedFormat("Searching for: %s"), request->text);
    NextLine(&run);
    Flush(&run);
    SearchPattern pattern;
    MakeSearchPattern(request->text, request->options, &pattern);
    free(request->text);
    free(request);
    SearchSink sink = {&run, KeepSearching, Abandoned, Found, ContactDone};
    int found = 0;
    SearchOutcome outcome = SearchDatabase(pattern, sink, &found);
    AddStatusLines(&run, outcome, found);
    run.batch.ended = true;
    Flush(&run);
}

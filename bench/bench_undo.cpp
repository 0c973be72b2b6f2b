// korvane-bench-undo FILE [--runs N]: what the journal costs. Each of the big
// commands runs on the large database (made by korvane-make-big-db), as
// loaded from FILE, once inside a step that records it and once outside any
// step, which records nothing: the same code otherwise.
//
// Module delete: DeleteModule of "CList" from every contact and the NULL
// contact, as the "Delete module from Database" dialog does (no question).
// Replace: ReplaceInStringValues of "a" by "ab" over the whole database.
// Import: the settings text of the whole database's export (made once, read
// into memory beforehand) parsed and written: ImportSettings, which records a
// step, against ImportSettingsText alone. Target: at most 1.3 times.
//
// Undo of the import: UndoOrRedo right after the journalled import (its
// conflict check and its replay, which deletes the contacts it made) against
// the import itself. Target: at most 1.5 times.
//
// The journal's bound is raised to its limit for these runs, so every step is
// recorded whole; the memory each step takes is printed. Import memory: what
// the process holds (its pagefile-backed bytes) after the journalled import
// beyond what it holds after the plain one, each from the freshly loaded
// database, beside what the step counts. Target: the count within a quarter
// of the measure, so the bound means what it says. Every timed step runs
// several times, alternating with its counterpart, and the best times are
// compared. Exit status: 0 when every target is met, 1 when one is missed, 2
// when the benchmark could not run.
#include <windows.h>
#include <psapi.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "plugin/module_name.h"
#include "db/names.h"
#include "db/read_value.h"
#include "ops/contact_walk.h"
#include "ops/delete_module.h"
#include "search/replace.h"
#include "transfer/import_file.h"
#include "transfer/settings_text.h"
#include "undo/journal.h"
#include "undo/undo_commands.h"

namespace {

using bench::Fail;
using bench::LoadDatabase;
using bench::Now;
using bench::Series;

const double kJournalTarget = 1.3;
const double kUndoTarget = 1.5;
const double kCountTolerance = 0.25;
const char kDeletedModule[] = "CList";

// The database as FILE holds it, an empty journal, and the bound at its limit.
void Fresh(const char* path) {
    ClearJournal();
    LoadDatabase(path);
    WriteWordSetting(0, kModuleName, kUndoMemorySetting, static_cast<uint16_t>(kMaxUndoMemoryMiB));
}

size_t NewestStepBytes() {
    if (UndoSteps().empty()) return 0;
    if (UndoSteps().back().tooLarge) Fail("a step was too large for the bound");
    return UndoSteps().back().bytes;
}

void DeleteEverywhere() {
    for (HostContact contact = FirstContact(); contact; contact = NextContact(contact))
        DeleteModule(kDeletedModule, contact, true);
    DeleteModule(kDeletedModule, 0, true);
}

double TimeDelete(bool journal) {
    double start = Now();
    if (journal) {
        UndoStep step("delete");
        DeleteEverywhere();
    } else {
        DeleteEverywhere();
    }
    return Now() - start;
}

double TimeReplace(bool journal) {
    double start = Now();
    int count = 0;
    if (journal) {
        UndoStep step("replace");
        count = ReplaceInStringValues("a", "ab");
    } else {
        count = ReplaceInStringValues("a", "ab");
    }
    if (count <= 0) Fail("the replace rewrote nothing");
    return Now() - start;
}

double TimeImport(const std::string& text, bool journal) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    double start = Now();
    if (journal) {
        ImportSettings(0, copy.data());
    } else {
        ImportSettingsText(0, copy.data());
    }
    return Now() - start;
}

double TimeUndo() {
    double start = Now();
    if (!UndoOrRedo(nullptr, Direction::kUndo)) Fail("the undo did not complete");
    return Now() - start;
}

std::string ExportText(const char* path) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string file = std::string(folder) + "korvane-bench-undo-" + std::to_string(GetCurrentProcessId()) + ".txt";
    NameList modules;
    if (!ListModules(&modules)) Fail("no module list");
    ExportResult result = ExportToFile(file.c_str(), kWholeDatabase, nullptr, modules);
    FreeNameList(&modules);
    if (result != kExportWritten) Fail("the export was not written");
    std::string text;
    FILE* in = fopen(file.c_str(), "rt");
    if (!in) Fail("the export cannot be read");
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
    fclose(in);
    DeleteFileA(file.c_str());
    (void)path;
    return text;
}

size_t MemoryInUse() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// How much more the process holds after the import with its step than after the import alone.
double JournalMemory(const std::string& text, const char* path) {
    Fresh(path);
    size_t before = MemoryInUse();
    TimeImport(text, true);
    double journalled = static_cast<double>(MemoryInUse()) - static_cast<double>(before);
    Fresh(path);
    before = MemoryInUse();
    TimeImport(text, false);
    double plain = static_cast<double>(MemoryInUse()) - static_cast<double>(before);
    return journalled - plain;
}

void PrintStep(const char* name, size_t bytes, size_t settings) {
    printf("%s: the step holds %u settings in %.1f MiB\n", name, static_cast<unsigned>(settings),
           bytes / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-undo");
    bench::Arguments arguments;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-undo FILE [--runs N]", nullptr, &arguments)) return 2;
    const char* path = arguments.path;
    int runs = arguments.runs;
    bench::StartHostOn(path);
    bench::LoadPlugin();

    Series deletes, plainDeletes, replaces, plainReplaces, imports, plainImports, undos;
    size_t deleteBytes = 0, replaceBytes = 0, importBytes = 0, deleteCount = 0, replaceCount = 0, importCount = 0;
    for (int run = 0; run < runs; ++run) {
        Fresh(path);
        deletes.times.push_back(TimeDelete(true));
        deleteBytes = NewestStepBytes();
        deleteCount = UndoSteps().empty() ? 0 : SettingCount(UndoSteps().back());
        Fresh(path);
        plainDeletes.times.push_back(TimeDelete(false));
        Fresh(path);
        replaces.times.push_back(TimeReplace(true));
        replaceBytes = NewestStepBytes();
        replaceCount = UndoSteps().empty() ? 0 : SettingCount(UndoSteps().back());
        Fresh(path);
        plainReplaces.times.push_back(TimeReplace(false));
    }
    Fresh(path);
    std::string text = ExportText(path);
    for (int run = 0; run < runs; ++run) {
        Fresh(path);
        imports.times.push_back(TimeImport(text, true));
        importBytes = NewestStepBytes();
        importCount = UndoSteps().empty() ? 0 : SettingCount(UndoSteps().back());
        undos.times.push_back(TimeUndo());
        Fresh(path);
        plainImports.times.push_back(TimeImport(text, false));
    }
    double held = JournalMemory(text, path);
    ClearJournal();

    printf("korvane-bench-undo: the journal's cost on the large database; best of %d runs\n", runs);
    PrintStep("module delete", deleteBytes, deleteCount);
    PrintStep("replace", replaceBytes, replaceCount);
    PrintStep("import", importBytes, importCount);
    bool honest = held > 0 && std::fabs(static_cast<double>(importBytes) - held) <= kCountTolerance * held;
    printf("import memory: the step counts %.1f MiB, the process holds %.1f MiB more than after the plain import "
           "(target: within %.0f%%: %s)\n",
           importBytes / 1048576.0, held / 1048576.0, kCountTolerance * 100, honest ? "met" : "MISSED");
    bool met = bench::PrintRatio("module delete journalled", deletes, plainDeletes, kJournalTarget);
    met = bench::PrintRatio("replace journalled", replaces, plainReplaces, kJournalTarget) && met;
    met = bench::PrintRatio("import journalled", imports, plainImports, kJournalTarget) && met;
    met = bench::PrintRatio("undo of the import", undos, imports, kUndoTarget) && met;
    met = honest && met;
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}

// korvane-bench-compare FILE [--runs N]: times the compare window over the
// large database (made by korvane-make-big-db), each comparison against a
// floor measured in the same run.
//
// Contacts: "CompareLeft" against "CompareRight", 1,000 settings each in
// module "CompareModule" (every tenth differs), all modules of both.
// Database: the entire database against its own export, written by the
// plug-in's export to a file beside FILE before the timing starts.
//
// Each is timed from the Compare button of the compare window until the
// window has taken the run's result, the rows are in the list and the window
// has painted, with this thread pumping messages. The worker then frees the
// rows the result replaced and leaves the host's list of threads beside the
// window, as the floor's rows are freed after its time is taken. Its floor
// makes the same reads from
// this thread with no window and no thread (ReadSide for both sides: the
// listings, a read of every value, the file read and parsed) and the same
// sorted merge into rows (MergeSides).
//
// Each measurement runs several times, alternating with its floor, and the
// best times are compared: target ratio at most 1.5. During the comparisons
// a probe thread sends the compare window WM_NULL every 20 ms and keeps the
// worst round trip: target at most 100 ms. Two costs are also timed alone,
// for reading: a worker thread started and ended (what a thread per run
// would add; the window keeps one), and a repaint of the rows in view (what
// a run adds whose rows in view change). The process's peak memory is
// printed, and once, for reading, the database compared again from a tick
// of "Show equal settings", every setting a row.
//
// Exit status: 0 when every target is met, 1 when one is missed, 2 when the
// benchmark could not run.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "compare/compare_core.h"
#include "compare/compare_worker.h"
#include "db/names.h"
#include "db/read_value.h"
#include "host/database.h"
#include "host/host_services.h"
#include "plugin/worker.h"
#include "plugin/host.h"
#include "res/resource.h"
#include "transfer/settings_text.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kTarget = 1.5;
const double kLatencyTargetMs = 100.0;
const int kContactsPhase = 0;
const int kDatabasePhase = 1;
const int kEqualShownPhase = 2;
// The two contacts' comparison takes a few milliseconds, where a busy
// machine's noise is as large as the window's own cost: it runs this many
// times more often than the database's, alternating with its floor as well.
const int kContactsRunsPerRun = 20;
const HostContact kFileItem = static_cast<HostContact>(-2);

// The contact whose "MyHandle" in CList is this.
HostContact ContactNamed(const char* name) {
    for (HostContact c = host::DbFirstContact(); c; c = host::DbNextContact(c)) {
        char handle[64] = "";
        if (ReadStringSetting(c, "CList", "MyHandle", handle, sizeof handle) && strcmp(handle, name) == 0) return c;
    }
    Fail("a compare contact is missing: run korvane-make-big-db again");
}

void Choose(HWND window, int control, HostContact data) {
    HWND combo = GetDlgItem(window, control);
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (static_cast<HostContact>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    Fail("a side is not offered");
}

HWND OpenCompareWindow(HWND mainWindow) {
    PostMessageA(mainWindow, WM_COMMAND, ID_MAIN_COMPARE, 0);
    HWND window = nullptr;
    if (!bench::PumpUntil([&] { return (window = FindWindowA(nullptr, "Compare Settings")) != nullptr; }, 5000))
        Fail("the compare window did not open");
    return window;
}

int RowCount(HWND window) { return ListView_GetItemCount(GetDlgItem(window, IDC_CMP_LIST)); }

// From a click on the button (Compare, or "Show equal settings", which
// compares again) until the run has ended and the window has painted.
double TimeWindow(HWND window, int phase, int* rows, int button = IDC_CMP_RUN) {
    bench::BeginProbe(window, phase);
    double start = Now();
    if (button == IDC_CMP_SHOW_EQUAL) SendDlgItemMessageA(window, button, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    bool done = bench::PumpUntil([] { return RunningCompare() == 0; }, bench::kRunTimeoutMs);
    UpdateWindow(window);
    double spent = Now() - start;
    bench::EndProbe();
    if (!done) Fail("the comparison did not end");
    *rows = RowCount(window);
    return spent;
}

// The same reads and merge, on this thread, with no window.
double TimeFloor(const CompareSide& left, const CompareSide& right, int* differences, int* settings,
                 bool keepEqual = false) {
    double start = Now();
    SideSettings leftSettings, rightSettings;
    CompareResult result;
    if (!CompareSides(left, right, CompareControl(), keepEqual, &leftSettings, &rightSettings, &result))
        Fail("the floor stopped");
    double spent = Now() - start;
    *differences = 0;
    for (const CompareRow& row : result.rows) *differences += StateOf(row) != kEqual;
    *settings = 0;
    for (int count : result.counts) *settings += count;
    return spent;
}

std::string ExportDatabase(const char* databasePath) {
    std::string path = std::string(databasePath) + ".export.txt";
    NameList modules = {};
    if (!ListModules(&modules)) Fail("no module list");
    ExportResult written = ExportToFile(path.c_str(), kWholeDatabase, nullptr, modules);
    FreeNameList(&modules);
    if (written != kExportWritten) Fail("the export could not be written");
    return path;
}

void NoWork(uintptr_t) {}

// The process's committed memory in MiB: now, or the most it has held.
double MemoryMiB(bool peak) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(peak ? counters.PeakPagefileUsage : counters.PagefileUsage) / (1024.0 * 1024.0);
}

// The most memory seen by a thread that looks every millisecond while the
// comparisons run, besides the process's own peak figure.
std::atomic<bool> gSampling{false};
std::atomic<double> gSampledPeakMiB{0};

DWORD WINAPI SampleMemory(void*) {
    while (gSampling.load()) {
        double now = MemoryMiB(false);
        if (now > gSampledPeakMiB.load()) gSampledPeakMiB = now;
        Sleep(1);
    }
    return 0;
}

// What the window would pay, or pays when its rows in view change, that
// its floor does not, each part alone, best of several: a worker thread
// started and ended, and a repaint of the rows in view (Wine draws each
// cell's text in software). For reading: no target.
struct WindowCosts {
    Series worker, repaint;
    int rowsInView = 0;
};

void MeasureWindowCosts(HWND window, int runs, WindowCosts* costs) {
    Series& worker = costs->worker;
    Series& repaint = costs->repaint;
    HWND list = GetDlgItem(window, IDC_CMP_LIST);
    for (int run = 0; run < runs * 3; ++run) {
        double start = Now();
        if (StartWorker(NoWork, 0, 0) == static_cast<uintptr_t>(-1)) Fail("no worker could be started");
        if (!bench::PumpUntil([] { return host::RunningPluginThreads() == 0; }, bench::kRunTimeoutMs))
            Fail("the worker did not end");
        worker.times.push_back(Now() - start);
        RECT rows;
        GetClientRect(list, &rows);
        RECT header;
        GetWindowRect(ListView_GetHeader(list), &header);
        rows.top = header.bottom - header.top;
        start = Now();
        RedrawWindow(list, &rows, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
        repaint.times.push_back(Now() - start);
    }
    costs->rowsInView = ListView_GetCountPerPage(list);
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-compare");
    bench::Arguments arguments;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-compare FILE [--runs N]", nullptr, &arguments)) return 2;
    bench::StartHostOn(arguments.path);
    bench::LoadPlugin();
    HWND mainWindow = bench::OpenMainWindow();
    std::string exported = ExportDatabase(arguments.path);
    HostContact leftContact = ContactNamed("CompareLeft");
    HostContact rightContact = ContactNamed("CompareRight");
    HWND window = OpenCompareWindow(mainWindow);

    CompareSide contactsLeft, contactsRight, databaseLeft, fileRight;
    contactsLeft.contact = leftContact;
    contactsRight.contact = rightContact;
    databaseLeft.kind = kSideDatabase;
    fileRight.kind = kSideFile;
    fileRight.path = exported;

    double loadedMiB = MemoryMiB(false);
    gSampling = true;
    HANDLE sampler = CreateThread(nullptr, 0, SampleMemory, nullptr, 0, nullptr);
    bench::StartProbe();
    Series contacts, contactsFloor, database, databaseFloor;
    int contactRows = 0, contactDifferences = 0, databaseRows = 0, databaseDifferences = 0;
    int contactSettings = 0, databaseSettings = 0;
    Choose(window, IDC_CMP_LEFT_CONTACT, leftContact);
    Choose(window, IDC_CMP_RIGHT_CONTACT, rightContact);
    for (int run = 0; run < arguments.runs * kContactsRunsPerRun; ++run) {
        contacts.times.push_back(TimeWindow(window, kContactsPhase, &contactRows));
        contactsFloor.times.push_back(TimeFloor(contactsLeft, contactsRight, &contactDifferences, &contactSettings));
    }
    WindowCosts costs;
    MeasureWindowCosts(window, arguments.runs, &costs);
    Choose(window, IDC_CMP_LEFT_CONTACT, kWholeDatabase);
    Choose(window, IDC_CMP_RIGHT_CONTACT, kFileItem);
    SetDlgItemTextA(window, IDC_CMP_RIGHT_FILE, exported.c_str());
    for (int run = 0; run < arguments.runs; ++run) {
        database.times.push_back(TimeWindow(window, kDatabasePhase, &databaseRows));
        databaseFloor.times.push_back(TimeFloor(databaseLeft, fileRight, &databaseDifferences, &databaseSettings));
    }
    double peakMiB = std::max(MemoryMiB(true), gSampledPeakMiB.load());
    // For reading, once: the database with "Show equal settings" ticked, every
    // setting a row; the floor first, so that the memory sampled after it is
    // the window's alone.
    Series equalShown, equalShownFloor;
    int equalRows = 0, equalSettings = 0, unused = 0;
    equalShownFloor.times.push_back(TimeFloor(databaseLeft, fileRight, &unused, &equalSettings, true));
    gSampledPeakMiB = MemoryMiB(false);
    equalShown.times.push_back(TimeWindow(window, kEqualShownPhase, &equalRows, IDC_CMP_SHOW_EQUAL));
    bench::StopProbe();
    gSampling = false;
    if (sampler) WaitForSingleObject(sampler, INFINITE);
    if (sampler) CloseHandle(sampler);
    double equalPeakMiB = gSampledPeakMiB.load();
    DeleteFileA(exported.c_str());

    printf("korvane-bench-compare: %u contacts; best of %d runs each (the two contacts: of %d)\n",
           static_cast<unsigned>(host::DbContactCount()), arguments.runs, arguments.runs * kContactsRunsPerRun);
    printf("two contacts: %d rows shown (floor %d differences of %d settings); the database and its export: %d rows "
           "(floor %d of %d)\n",
           contactRows, contactDifferences, contactSettings, databaseRows, databaseDifferences, databaseSettings);
    if (contactRows != contactDifferences || databaseRows != databaseDifferences)
        printf("WARNING: the window and its floor disagree about the differences\n");
    bool met = bench::PrintRatio("CompareContacts", contacts, contactsFloor, kTarget);
    met = bench::PrintRatio("CompareDatabase", database, databaseFloor, kTarget) && met;
    printf("of the window's time: a worker started and ended %.1f ms; the %d rows in view repainted %.1f ms\n",
           costs.worker.Best(), costs.rowsInView, costs.repaint.Best());
    printf("peak memory of the process %.0f MiB (committed), %.0f MiB of it before the comparisons\n", peakMiB,
           loadedMiB);
    met = bench::PrintLatency("CompareContacts", kContactsPhase, kLatencyTargetMs) && met;
    met = bench::PrintLatency("CompareDatabase", kDatabasePhase, kLatencyTargetMs) && met;
    printf("for reading, no target: the database with equal settings shown, %d rows of %d settings\n", equalRows,
           equalSettings);
    bench::PrintReading("CompareEqualShown", equalShown, equalShownFloor);
    printf("peak memory of the process by then %.0f MiB (committed; the heap keeps what the floor freed)\n", equalPeakMiB);
    // Its time is for reading; the window must answer in time meanwhile as in any comparison.
    met = bench::PrintLatency("CompareEqualShown", kEqualShownPhase, kLatencyTargetMs) && met;
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}

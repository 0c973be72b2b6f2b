// korvane-bench-changes FILE [--runs N]: what writes cost the windows that
// follow them, with the plug-in's own code in our host on the large database.
//
// Import with the window open: ImportTextFile of the whole database's export
// on the main window's thread (what "Import from file" does once the open
// dialog has given the name), while the main window shows "BigModule" of the
// NULL contact, which the import writes to; until the import returns, having
// emptied the list and started the tree's refill (whose worker is then let
// finish, untimed: korvane-bench times the tree's fills). Floor: the same
// import with the main window closed. Target: at most 1.3 times the floor.
//
// Flood: four writer threads write 32 settings of a watched module as fast as
// they can for ten seconds, with pop-ups on (one second's timeout) and the
// watch window open. Printed: the writes made, the pop-ups raised and the most
// raised in any second, the worst round trip of WM_NULL to the host's window
// from the probe thread, and the process's memory (pagefile-backed bytes)
// before the flood and once its pop-ups have closed. Targets: at most five
// pop-ups in any second, WM_NULL within 100 ms, memory back within 10 MiB.
//
// Exit status: 0 when every target is met, 1 when one is missed, 2 when the
// benchmark could not run.
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_common.h"
#include "db/names.h"
#include "db/read_value.h"
#include "host/services.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "transfer/export.h"
#include "transfer/import_file.h"
#include "ui/main/main_window.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"

namespace {

using bench::Fail;
using bench::Now;
using bench::Series;

const double kImportRatioTarget = 1.3;
const int kFloodWriters = 4;
const int kFloodSettingsEach = 8;
const DWORD kFloodMs = 10000;
const double kLatencyTargetMs = 100;
const double kMemoryTargetMiB = 10;
const int kFloodPhase = 0;
const DWORD kClockSlackMs = 20;     // the pacing and the host's record read two clocks

std::string TempFile(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return std::string(folder) + "korvane-bench-changes-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

size_t MemoryInUse() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

void ShowBigModule(HWND window) {
    SearchResult jump = {};
    jump.contact = 0;
    lstrcpyA(jump.module, "BigModule");
    SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
    host::PumpPending();
}

// ---- the import with the main window open, and closed ----

double TimeImport(const std::string& path) {
    double start = Now();
    if (!ImportTextFile(0, path.c_str())) Fail("the import could not read its file");
    double spent = Now() - start;
    if (gPlugin.mainWindow) bench::FinishFill(gPlugin.mainWindow);
    host::PumpPending();
    return spent;
}

void CloseMainWindow() {
    if (!gPlugin.mainWindow) return;
    PostMessageA(gPlugin.mainWindow, WM_COMMAND, ID_MAIN_EXIT, 0);
    if (!bench::PumpUntil([] { return gPlugin.mainWindow == nullptr; }, 10000)) Fail("the main window did not close");
}

// ---- the flood ----

struct FloodFigures {
    int writes = 0;
    size_t popups = 0;
    size_t mostInASecond = 0;
    double worstLatency = 0;
    double memoryBefore = 0;
    double memoryAfter = 0;
};

std::string FloodSetting(int writer, int setting) {
    return "w" + std::to_string(writer) + "s" + std::to_string(setting);
}

size_t MostInASecond(const std::vector<host::PopupShown>& shown) {
    size_t most = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        size_t inSecond = 0;
        for (size_t k = i; k < shown.size() && shown[k].tick - shown[i].tick < kPopupSpacingMs - kClockSlackMs; ++k)
            ++inSecond;
        if (inSecond > most) most = inSecond;
    }
    return most;
}

FloodFigures Flood() {
    for (int w = 0; w < kFloodWriters; ++w)
        for (int s = 0; s < kFloodSettingsEach; ++s) WriteDwordSetting(0, "Flood", FloodSetting(w, s).c_str(), 0);
    if (!AddWatch(0, "Flood", nullptr)) Fail("no watch");
    WriteByteSetting(0, "Korvane", "UsePopUps", 1);
    WriteWordSetting(0, "Korvane", "PopupDelay", 1);
    OpenWatchWindow();
    if (!gPlugin.watchWindow) Fail("the watch window did not open");
    bench::PumpUntil([] { return false; }, 500);
    host::ClearPopupsShown();
    FloodFigures figures;
    figures.memoryBefore = MemoryInUse() / 1048576.0;

    std::atomic<bool> stop{false};
    std::atomic<int> writes{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kFloodWriters; ++w) {
        writers.emplace_back([w, &stop, &writes] {
            for (uint32_t i = 1; !stop.load(); ++i) {
                WriteDwordSetting(0, "Flood", FloodSetting(w, static_cast<int>(i % kFloodSettingsEach)).c_str(), i);
                ++writes;
            }
        });
    }
    bench::BeginProbe(host::HostWindow(), kFloodPhase);
    double start = Now();
    bench::PumpUntil([&] { return Now() - start >= kFloodMs; }, kFloodMs + 1000);
    stop = true;
    for (std::thread& writer : writers) writer.join();
    // The last pop-up comes within its second; the pop-ups close after theirs.
    bench::PumpUntil([] { return false; }, 1200);
    bench::EndProbe();
    bench::PumpUntil([] { return host::PopupWindows().empty(); }, 5000);
    std::vector<host::PopupShown> shown = host::PopupsShown();
    host::ClearPopupsShown();
    bench::PumpUntil([] { return false; }, 200);
    figures.memoryAfter = MemoryInUse() / 1048576.0;
    figures.writes = writes.load();
    figures.popups = shown.size();
    figures.mostInASecond = MostInASecond(shown);
    figures.worstLatency = bench::WorstLatency(kFloodPhase);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SetProgramName("korvane-bench-changes");
    bench::Arguments arguments;
    if (!bench::ReadArguments(argc, argv, "korvane-bench-changes FILE [--runs N]", nullptr, &arguments)) return 2;
    const char* path = arguments.path;
    bench::StartHostOn(path);
    bench::LoadPlugin();
    bench::StartProbe();

    std::string exported = TempFile("export.txt");
    {
        NameList modules;
        if (!ListModules(&modules)) Fail("no module list");
        ExportResult result = ExportToFile(exported.c_str(), kWholeDatabase, nullptr, modules);
        FreeNameList(&modules);
        if (result != kExportWritten) Fail("the export was not written");
    }
    Series open, closed;
    for (int run = 0; run < arguments.runs; ++run) {
        bench::LoadDatabase(path);
        ShowBigModule(bench::OpenMainWindow());
        open.times.push_back(TimeImport(exported));
        CloseMainWindow();
        bench::LoadDatabase(path);
        closed.times.push_back(TimeImport(exported));
    }
    remove(exported.c_str());

    bench::LoadDatabase(path);
    FloodFigures flood = Flood();
    bench::StopProbe();

    printf("korvane-bench-changes: best of %d runs\n", arguments.runs);
    bool met = bench::PrintRatio("import, window open on a module it writes", open, closed, kImportRatioTarget);
    bool rate = flood.mostInASecond <= static_cast<size_t>(kPopupsPerSecond);
    bool latency = flood.worstLatency <= kLatencyTargetMs;
    bool memory = flood.memoryAfter <= flood.memoryBefore + kMemoryTargetMiB;
    printf("flood: %d watched writes in %.0f s from %d threads, %zu pop-ups raised, at most %zu in a second "
           "(target %d: %s)\n",
           flood.writes, kFloodMs / 1000.0, kFloodWriters, flood.popups, flood.mostInASecond, kPopupsPerSecond,
           rate ? "met" : "MISSED");
    printf("flood: worst WM_NULL to the host's window %.1f ms (target %.0f ms: %s)\n", flood.worstLatency,
           kLatencyTargetMs, latency ? "met" : "MISSED");
    printf("flood: memory %.1f MiB before, %.1f MiB after (target: within %.0f MiB: %s)\n", flood.memoryBefore,
           flood.memoryAfter, kMemoryTargetMiB, memory ? "met" : "MISSED");
    met = met && rate && latency && memory;
    bench::StopPluginAndHost();
    return met ? 0 : 1;
}

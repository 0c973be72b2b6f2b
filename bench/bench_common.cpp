/*
 * Runs the plug-in inside the benchmark's own process and supplies the clock, window-latency probe
 * and printed verdicts that the benchmark programs share. StartHostOn comes first, then
 * LoadPlugin, then OpenMainWindow, since each builds on the one before. The probe is a second
 * thread that idles until BeginProbe names a window and a phase; EndProbe closes the phase, and
 * its figures add up over runs until they are printed. Whatever prevents a measurement ends the
 * process with status 2.
 */
#include "bench/bench_common.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "ui/main/tree.h"
#include "ui/main/tree_images.h"
#include "ui/main/tree_items.h"

extern "C" int Load(const HostLink*);
extern "C" int Unload();

namespace bench {
namespace {

const DWORD kProbePeriodMs = 20;
// Lies outside the array indexes, so it can stand for an idle probe.
const int kNoPhase = -1;

const char* gProgram = "korvane-bench";

std::atomic<HWND> gProbeTarget{nullptr};
std::atomic<int> gPhase{kNoPhase};
std::atomic<bool> gProbeInFlight{false};
std::atomic<bool> gProbeStop{false};
HANDLE gProbe = nullptr;
// One slot per phase, never reset, so a phase measured in several runs keeps the worst of them
// all.
double gWorstLatency[kProbePhases] = {};    // written by the probe thread only
long gProbes[kProbePhases] = {};            // likewise

// WM_NULL does nothing in the window, so its round trip shows how long the window's thread took to
// get round to its messages. A send that times out is recorded too, with the time waited.
DWORD WINAPI ProbeThread(void*) {
    while (!gProbeStop.load()) {
        // In flight before the phase is read: EndProbe then either waits for
        // this message or this thread sees that the phase has ended.
        gProbeInFlight = true;
        HWND target = gProbeTarget.load();
        int phase = gPhase.load();
        if (target && phase != kNoPhase) {
            double start = Now();
            DWORD_PTR result = 0;
            SendMessageTimeoutA(target, WM_NULL, 0, 0, SMTO_NORMAL, kRunTimeoutMs, &result);
            double spent = Now() - start;
            if (spent > gWorstLatency[phase]) gWorstLatency[phase] = spent;
            ++gProbes[phase];
        }
        gProbeInFlight = false;
        // The pause follows the reply, so a window stalled for 200 ms gives one long probe, not
        // ten.
        Sleep(kProbePeriodMs);
    }
    return 0;
}

}  // namespace

// A bench that runs out of memory says so and ends with status 2; it never
// saves, so nothing on disk changes.
void OutOfMemory() {
    // _Exit runs no exit handlers and need not flush streams, so results already printed are
    // flushed by hand.
    fflush(stdout);
    fprintf(stderr, "%s: out of memory: the measurement needs more than this process can hold\n", gProgram);
    fflush(stderr);
    _Exit(2);
}

// Keeps the pointer, not a copy: the name must live as long as the program.
void SetProgramName(const char* name) {
    gProgram = name;
    std::set_new_handler(OutOfMemory);
}

// Does not return, so callers go on without checking for the failure themselves.
void Fail(const char* what) {
    fprintf(stderr, "%s: %s\n", gProgram, what);
    exit(2);
}

// Milliseconds, for differences only: at 10,000,000 ticks a second, 25,000 ticks are 2.5 ms. The
// frequency is read once, and the static's initialisation holds up when the probe thread calls at
// the same time.
double Now() {
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / frequency;
}

// Waits for all of the plug-in's threads, not just a fill's worker. UpdateWindow paints only the
// window itself; the pumping after it lets the child controls paint, so that a caller's timing
// includes them.
void FinishFill(HWND window) {
    if (!PumpUntil([] { return host::RunningPluginThreads() == 0; }, kRunTimeoutMs)) Fail("a fill did not end");
    UpdateWindow(window);
    host::PumpPending();
}

double Series::Best() const { return times.empty() ? 0 : *std::min_element(times.begin(), times.end()); }

// Sorts a copy, leaving the times in run order. For an even count it takes the upper middle: of 10
// times, the sixth smallest.
double Series::Median() const {
    if (times.empty()) return 0;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

bool ReadArguments(int argc, char** argv, const char* usage, const char* flag, Arguments* arguments) {
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--runs") && i + 1 < argc) {
            // Text that is no number reads as 0 and so becomes one run.
            arguments->runs = std::max(1, atoi(argv[++i]));
        } else if (flag && !strcmp(argv[i], flag)) {
            arguments->flag = true;
        } else if (!arguments->path && argv[i][0] != '-') {
            arguments->path = argv[i];
        } else {
            // An unknown option, a second path or a final --runs without its number drops the
            // path, which leads to the usage text.
            arguments->path = nullptr;
            break;
        }
    }
    if (arguments->path) return true;
    fprintf(stderr, "usage: %s\n", usage);
    return false;
}

void StartHostOn(const char* path) {
    // Registers the tree and list classes before any window uses them.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    host::HostOptions options;
    options.showWindow = false;     // the host's own window; the editor's windows are visible
    std::string error;
    if (!host::StartHost(options, &error)) Fail(error.c_str());
    LoadDatabase(path);
}

void LoadDatabase(const char* path) {
    // The database loaded before goes first, so that two are never held at once.
    host::DbClear();
    std::string error;
    if (!host::DbLoadFile(path, &error)) Fail(error.c_str());
}

void LoadPlugin() {
    host::LoadProtocol("ICQ");
    host::LoadProtocol("JABBER");
    // The plug-in is linked into this program, so its resources are looked up in the executable.
    gPlugin.instance = GetModuleHandleA(nullptr);
    Load(host::LinkRecord());
    host::NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0);
}

HWND OpenMainWindow() {
    if (!host::ChooseMainMenuItem("Korvane")) Fail("no main menu item");
    if (!PumpUntil([] { return gPlugin.mainWindow != nullptr; }, 10000)) Fail("the main window did not open");
    HWND window = gPlugin.mainWindow;
    // A hidden window would not paint, and the timings would lack that work.
    if (!IsWindowVisible(window)) Fail("the main window is not visible");
    FinishFill(window);     // the fill the window starts when it opens
    return window;
}

void StopPluginAndHost() {
    Unload();
    host::StopHost();
}

// Takes the outer size and place of the other window, so that the floor's controls have the same
// room.
HWND MakeFloorWindow(HWND like, const char* title) {
    static const char kClass[] = "KorvaneBenchFloor";
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClass;
    RegisterClassA(&windowClass);       // fails harmlessly when already registered
    RECT outer;
    GetWindowRect(like, &outer);
    return CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, outer.left,
                           outer.top, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}

RECT ChildRect(HWND parent, HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    // A null source window means screen coordinates; the two points are the rectangle's corners.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void StartProbe() {
    gProbeStop = false;
    gProbe = CreateThread(nullptr, 0, ProbeThread, nullptr, 0, nullptr);
    if (!gProbe) Fail("cannot start the probe thread");
}

// Returns without waiting for a probe: the thread may still be in its pause, so a very short phase
// can end with none.
void BeginProbe(HWND target, int phase) {
    if (phase < 0 || phase >= kProbePhases) Fail("no such probe phase");
    gProbeTarget = target;
    gPhase = phase;
}

void EndProbe() {
    gPhase = kNoPhase;
    // Pumps instead of blocking, because the message in flight may be waiting for this very thread
    // to answer.
    PumpUntil([] { return !gProbeInFlight.load(); }, kRunTimeoutMs);
}

void StopProbe() {
    if (!gProbe) return;
    gProbeStop = true;
    // This wait pumps no messages, so EndProbe must have ended the phase first; otherwise the
    // probe could hang on this thread until its send times out.
    WaitForSingleObject(gProbe, INFINITE);
    CloseHandle(gProbe);
    gProbe = nullptr;
}

double WorstLatency(int phase) { return phase >= 0 && phase < kProbePhases ? gWorstLatency[phase] : 0; }

long ProbeCount(int phase) { return phase >= 0 && phase < kProbePhases ? gProbes[phase] : 0; }

// Compares best times: 24 ms over a floor of 20 ms is 1.20 and meets a target of 1.3. A floor
// without times gives ratio 0 but counts as missed.
bool PrintRatio(const char* name, const Series& measured, const Series& floor, double target) {
    double ratio = floor.Best() > 0 ? measured.Best() / floor.Best() : 0;
    bool met = floor.Best() > 0 && ratio <= target;
    printf("%-17s %8.1f ms  floor %8.1f ms  ratio %4.2f (target <= %.1f: %s)  medians %.1f / %.1f ms\n", name,
           measured.Best(), floor.Best(), ratio, target, met ? "met" : "MISSED", measured.Median(),
           floor.Median());
    return met;
}

void PrintLatencyReading(const char* name, int phase) {
    printf("worst latency during %-17s %7.1f ms over %ld probes (for reading, no target)\n", name,
           WorstLatency(phase), ProbeCount(phase));
}

void PrintReading(const char* name, const Series& measured, const Series& floor) {
    double ratio = floor.Best() > 0 ? measured.Best() / floor.Best() : 0;
    printf("%-17s %8.1f ms  floor %8.1f ms  ratio %4.2f (for reading, no target)  medians %.1f / %.1f ms\n", name,
           measured.Best(), floor.Best(), ratio, measured.Median(), floor.Median());
}

// A phase without probes has a worst time of 0, which is why the count is printed beside it.
bool PrintLatency(const char* name, int phase, double targetMs) {
    bool met = WorstLatency(phase) <= targetMs;
    printf("worst latency during %-17s %7.1f ms over %ld probes (target <= %.0f ms: %s)\n", name,
           WorstLatency(phase), ProbeCount(phase), targetMs, met ? "met" : "MISSED");
    return met;
}

// The three vectors run in parallel, in the order of the host's walk; either 0 or kServiceNotFound
// ends it. The tree's floor calls this inside its timed span, so work added here raises the floor.
ContactLabels ReadContactLabels() {
    ContactLabels read;
    for (HostContact contact = static_cast<HostContact>(CallHostService("DB/Contact/FindFirst", 0, 0));
         contact && static_cast<HostResult>(contact) != kServiceNotFound;
         contact = static_cast<HostContact>(CallHostService("DB/Contact/FindNext", contact, 0))) {
        char label[kTreeLabelSize];
        int image = kImageUnknownContact;
        TreeContactLabel(contact, label, sizeof label, &image);
        read.labels.push_back(label);
        read.contacts.push_back(contact);
        read.images.push_back(image);
    }
    return read;
}

}  // namespace bench

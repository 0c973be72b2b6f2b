// What the bench programs share: the clock, this thread's message pump, series
// of times and their report, the latency probe thread, and the start and stop
// of our host with the plug-in's own code linked into the program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/app.h"

namespace bench {

const DWORD kRunTimeoutMs = 300000;     // the longest one measured step may take
const int kProbePhases = 4;             // phases the probe keeps figures for: 0 to 3

// Names the program in Fail's messages and has a lack of memory end the
// program with a message and status 2; called first thing in main.
void SetProgramName(const char* name);
// Prints the reason and ends the program with status 2: the bench could not run.
[[noreturn]] void Fail(const char* what);

// Milliseconds since an arbitrary start, from the performance counter.
double Now();

// Pumps this thread's messages until the condition holds or the time is up.
// It looks again at least every millisecond, so the end of a step is seen at once.
template <typename Condition>
bool PumpUntil(Condition condition, DWORD milliseconds) {
    double end = Now() + milliseconds;
    for (;;) {
        host::PumpPending();
        if (condition()) return true;
        if (Now() >= end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

// Pumps until the plug-in's workers have ended, then lets the window paint.
void FinishFill(HWND window);

struct Series {
    std::vector<double> times;
    double Best() const;
    double Median() const;
};

// "FILE [--runs N]", and the one extra flag where one is named.
struct Arguments {
    const char* path = nullptr;
    int runs = 3;
    bool flag = false;          // the extra flag was given
};
// False, with the usage line printed, when the words are anything else.
bool ReadArguments(int argc, char** argv, const char* usage, const char* flag, Arguments* arguments);

// Our host with no database path, so it never saves over the file, on FILE.
void StartHostOn(const char* path);
// Empties the database, then loads the file.
void LoadDatabase(const char* path);
// The protocols ICQ and JABBER (so MSN contacts are labelled as unloaded),
// then the plug-in's Load with the host's link record (this program carries
// the plug-in's resources) and "Miranda/System/ModulesLoaded".
void LoadPlugin();
// The main window through the host's menu item, once its first fill has ended.
HWND OpenMainWindow();
void StopPluginAndHost();

// A floor's own top-level window, shown where and as large as `like`, for the
// controls a floor fills beside the plug-in's window.
HWND MakeFloorWindow(HWND like, const char* title);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND parent, HWND child);

// The probe thread sends the phase's window WM_NULL every 20 ms while a phase
// runs and keeps the worst round trip of each phase.
void StartProbe();
void BeginProbe(HWND target, int phase);
// Ends the phase and answers the probe's last message, which counts in it.
void EndProbe();
void StopProbe();       // the figures below are final once it returns
double WorstLatency(int phase);
long ProbeCount(int phase);

// One line per measurement: best times, their ratio against the target, medians.
bool PrintRatio(const char* name, const Series& measured, const Series& floor, double target);
// The same line for a figure shown for reading only: no target, no verdict.
void PrintReading(const char* name, const Series& measured, const Series& floor);
void PrintLatencyReading(const char* name, int phase);
bool PrintLatency(const char* name, int phase, double targetMs);

// Every contact of the host's walk with the label and image the tree gives
// it, from the same host calls as the tree's fill (for the tree floors).
struct ContactLabels {
    std::vector<std::string> labels;
    std::vector<HostContact> contacts;
    std::vector<int> images;
};
ContactLabels ReadContactLabels();

}  // namespace bench

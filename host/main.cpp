// korvane-host: loads the plug-ins over a database file and runs the main menu.
//   korvane-host [--db FILE] [--lang FILE] [--protocol NAME]... [--choose "MENU ITEM"] [--exit-after SECONDS] [PLUGIN.dll ...]
// With KORVANE_HOST_STOP_IN_SAVE naming a point of the database save
// (before-open, half-written, written, flushed, renamed), the program ends
// itself there at once with exit code 3, as a crash at that point would.
// With KORVANE_HOST_FULL_DISK naming a file, every save's writes fail as on a
// full disk while that file exists. When the save at the end fails and the
// host was not started with --exit-after, a message box gives the reason and
// asks whether to try again (Retry) or end without saving (Cancel). Exit codes: 0 when the last save succeeded, 1 when it failed (the
// reason is on standard error), 2 when the host could not start or run (a
// database it cannot read or hold included; the file is left alone).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <windows.h>
#include <commctrl.h>

#include "host/app.h"
#include "host/database.h"
#include "host/host_services.h"

namespace {

const int kLastSaveFailed = 1;
const int kCannotRun = 2;
const UINT kStoppedInSave = 3;

struct StopPoint {
    const char* name;
    host::SaveStep step;
};
const StopPoint kStopPoints[] = {
    {"before-open", host::SaveStep::kBeforeOpen}, {"half-written", host::SaveStep::kHalfWritten},
    {"written", host::SaveStep::kWritten},        {"flushed", host::SaveStep::kFlushed},
    {"renamed", host::SaveStep::kRenamed},
};
host::SaveStep gStopAt = host::SaveStep::kBeforeOpen;   // read only once the watcher is set

// No clean-up of any kind: buffered bytes, open files and plug-ins are left
// as a crash leaves them.
void StopAtChosenPoint(host::SaveStep step) {
    if (step == gStopAt) TerminateProcess(GetCurrentProcess(), kStoppedInSave);
}

// False when the variable names no point of the save.
bool WatchForStopInSave() {
    const char* name = getenv("KORVANE_HOST_STOP_IN_SAVE");
    if (!name || !*name) return true;
    for (const StopPoint& point : kStopPoints) {
        if (strcmp(name, point.name) != 0) continue;
        gStopAt = point.step;
        host::SetSaveStepWatcher(StopAtChosenPoint);
        return true;
    }
    fprintf(stderr, "korvane-host: KORVANE_HOST_STOP_IN_SAVE names no point of the save: %s\n", name);
    return false;
}

void WatchForFullDisk() {
    const char* marker = getenv("KORVANE_HOST_FULL_DISK");
    if (marker && *marker) host::DbFailSaveWritesWhileFileExists(marker);
}

bool AskToRetrySave(const std::string& error) {
    std::string text = "The database could not be saved.\n\n" + error +
                       "\n\nMake room for the file and choose Retry, or choose Cancel to end without saving "
                       "this session's changes.";
    return MessageBoxA(host::HostWindow(), text.c_str(), host::kSaveFailedCaption, MB_RETRYCANCEL | MB_ICONERROR) ==
           IDRETRY;
}

struct CommandLine {
    host::HostOptions options;
    std::string choose;
    std::vector<std::string> protocols;
    int exitAfterSeconds = 0;
    bool ok = true;
};

CommandLine Parse(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (!strcmp(argv[i], "--db") && hasValue) {
            line.options.databasePath = argv[++i];
        } else if (!strcmp(argv[i], "--lang") && hasValue) {
            line.options.languageFile = argv[++i];
        } else if (!strcmp(argv[i], "--choose") && hasValue) {
            line.choose = argv[++i];
        } else if (!strcmp(argv[i], "--protocol") && hasValue) {
            line.protocols.push_back(argv[++i]);
        } else if (!strcmp(argv[i], "--exit-after") && hasValue) {
            line.exitAfterSeconds = atoi(argv[++i]);
        } else if (argv[i][0] == '-') {
            line.ok = false;
        } else {
            line.options.plugins.push_back(argv[i]);
        }
    }
    return line;
}

int Run(int argc, char** argv) {
    CommandLine line = Parse(argc, argv);
    if (!line.ok) {
        fprintf(stderr, "usage: korvane-host [--db FILE] [--lang FILE] [--choose ITEM] "
                        "[--protocol NAME]... [--exit-after SECONDS] [PLUGIN.dll ...]\n");
        return kCannotRun;
    }
    if (!WatchForStopInSave()) return kCannotRun;
    WatchForFullDisk();
    // With no plug-in named, every DLL of the "plugins" folder beside the host.
    if (line.options.plugins.empty()) line.options.plugins = host::PluginsBesideHost();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    std::string error;
    if (!host::StartHost(line.options, &error)) {
        fprintf(stderr, "korvane-host: %s\n", error.c_str());
        return kCannotRun;
    }
    // A user at the host decides what becomes of a session whose save fails.
    if (line.exitAfterSeconds <= 0) host::SetRetrySave(AskToRetrySave);
    for (const std::string& protocol : line.protocols) host::LoadProtocol(protocol.c_str());
    if (!line.choose.empty() && !host::ChooseMainMenuItem(line.choose))
        fprintf(stderr, "korvane-host: no main menu item \"%s\"\n", line.choose.c_str());
    if (line.exitAfterSeconds > 0) SetTimer(nullptr, 0, static_cast<UINT>(line.exitAfterSeconds) * 1000, nullptr);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.hwnd == nullptr) break;
        if (!IsDialogMessageA(GetActiveWindow(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    host::StopHost();
    return host::LastSaveFailed() ? kLastSaveFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        fprintf(stderr, "korvane-host: not enough memory to go on; the database file is left as it was\n");
        return kCannotRun;
    }
}

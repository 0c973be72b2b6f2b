/*
 * Runs the host's life from start to stop and pumps its messages. StartHost loads the database and
 * language file, registers services, creates the window and only then loads plug-ins, which may
 * need all of these. StopHost unloads the plug-ins first, then saves and tears the rest down. The
 * saved path and the running flag connect the two.
 */
#include "host/app.h"

#include <algorithm>
#include <cstdio>

#include "host/database.h"
#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

std::string gDatabasePath;
bool gRunning = false;
bool gLastSaveFailed = false;
RetrySave gRetrySave = nullptr;

// Events every plug-in may hook before the host has loaded them all.
void CreateHostEvents() {
    MakeEvent("Miranda/System/ModulesLoaded");
    MakeEvent("Opt/Initialise");
}

void RegisterAllServices() {
    RegisterDatabaseServices();
    RegisterCryptServices();
    RegisterContactServices();
    RegisterThreadServices();
    RegisterLanguageServices();
    RegisterWindowLanguageServices();
    RegisterMenuServices();
    RegisterResizeService();
    RegisterOptionsServices();
    RegisterIconLibraryServices();
    CreateHostEvents();
}

}  // namespace

bool StartHost(const HostOptions& options, std::string* error) {
    DbClear();
    gLastSaveFailed = false;
    // A path without a file is no error: the session starts with an empty database and later saves
    // go to that path.
    if (!options.databasePath.empty() && GetFileAttributesA(options.databasePath.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !DbLoadFile(options.databasePath, error))
        return false;
    // Remembered only after a successful load, so a file that could not be read does not become
    // the save target.
    gDatabasePath = options.databasePath;
    if (!options.languageFile.empty() && !LoadLanguageFile(options.languageFile)) {
        *error = "cannot read the language file " + options.languageFile;
        return false;
    }
    RegisterAllServices();
    CreateHostWindow(options.showWindow);
    RegisterPopupService();     // its windows belong to the host window
    ResetPluginThreads();
    for (const std::string& path : options.plugins) {
        std::string why;
        // A plug-in that fails to load is reported and skipped; the start goes on.
        if (!LoadPlugin(path, &why)) fprintf(stderr, "korvane-host: %s\n", why.c_str());
    }
    // Raised after the loop, so hooks made by any plug-in during loading are in place.
    NotifyEventByName("Miranda/System/ModulesLoaded", 0, 0);
    gRunning = true;
    return true;
}

void StopHost() {
    if (!gRunning) return;
    // Cleared first, so a second call returns at once.
    gRunning = false;
    // Comes before the save, so settings written while plug-ins unload are included in it.
    UnloadPlugins(kPluginThreadWaitMs);
    std::string error;
    while (!SaveDatabase(&error)) {
        fprintf(stderr, "korvane-host: %s\n", error.c_str());
        if (!gRetrySave || !gRetrySave(error)) break;
    }
    DestroyHostWindow();
    ResetServices();
    ClearTranslations();
    UnloadAllProtocols();
    gDatabasePath.clear();
}

bool SaveDatabase(std::string* error) {
    // A database kept in memory counts as saved, and the last save's outcome stays unchanged.
    if (gDatabasePath.empty()) return true;
    gLastSaveFailed = !DbSaveFile(gDatabasePath, error);
    return !gLastSaveFailed;
}

bool LastSaveFailed() { return gLastSaveFailed; }

void SetRetrySave(RetrySave ask) { gRetrySave = ask; }

void PumpPending() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Dropped, so a quit message does not end this loop or reach the caller.
        if (message.message == WM_QUIT) continue;
        // IsDialogMessageA has already processed the message when it returns true, so dispatching
        // it again would handle it twice.
        if (!IsDialogMessageA(GetActiveWindow(), &message)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}

bool PumpUntil(const std::function<bool()>& condition, unsigned milliseconds) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        // Tested before the time, so even a limit of 0 pumps and checks once.
        if (condition()) return true;
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32.
        DWORD spent = GetTickCount() - start;
        if (spent >= milliseconds) return false;
        // Wakes on input or after at most 10 ms, so a condition changed by another thread is
        // noticed without a message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(10, milliseconds - spent), QS_ALLINPUT);
    }
}

}  // namespace host

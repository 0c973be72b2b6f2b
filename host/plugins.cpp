// Loading plug-in DLLs: the information record, Load with our link record,
// and at the end Unload, a bounded wait for plug-in threads, and FreeLibrary.
#include <windows.h>

#include "host/app.h"
#include "host/host_services.h"
#include "host/services.h"

namespace host {
namespace {

// Loads plug-in DLLs, keeps them in gPlugins in load order and takes them down in reverse. A DLL
// is accepted only with all three exports and an information record of the expected size; then it
// is listed and its Load is called. Shutdown runs in three stages over the whole list: Unload
// calls, the wait for threads, then freeing the modules.
typedef PluginInfo* (*InfoFn)(DWORD);
typedef int (*LoadFn)(const HostLink*);
typedef int (*UnloadFn)();

const DWORD kHostVersion = 0x00080000;

std::vector<LoadedPlugin> gPlugins;

// "C:\host\a.exe" gives "C:\host"; a path without any separator gives ".".
std::string Directory(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

void* Export(HMODULE module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace

bool LoadPlugin(const std::string& path, std::string* error) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) {
        *error = "cannot load " + path;
        return false;
    }
    InfoFn info = reinterpret_cast<InfoFn>(Export(module, "MirandaPluginInfo"));
    LoadFn load = reinterpret_cast<LoadFn>(Export(module, "Load"));
    UnloadFn unload = reinterpret_cast<UnloadFn>(Export(module, "Unload"));
    PluginInfo* record = info ? info(kHostVersion) : nullptr;
    // Everything is checked before Load is called, so a refused DLL can be freed without an
    // Unload.
    if (!record || !load || !unload || record->size != static_cast<int>(sizeof(PluginInfo))) {
        FreeLibrary(module);
        *error = path + " is not a plug-in of this host";
        return false;
    }
    // Listed before Load runs, so Plugins() already includes it during that call.
    gPlugins.push_back(LoadedPlugin{path, module, record, unload});
    load(LinkRecord());
    return true;
}

void UnloadPlugins(unsigned threadWaitMs) {
    // All plug-ins unload before any module is freed, so one can still call into another's code
    // from its Unload.
    for (auto it = gPlugins.rbegin(); it != gPlugins.rend(); ++it) it->unload();
    // Plug-in threads may be waiting on a message sent to this thread: keep
    // handling messages while waiting for them.
    PumpUntil([] { return RunningPluginThreads() == 0; }, threadWaitMs);
    for (auto it = gPlugins.rbegin(); it != gPlugins.rend(); ++it) FreeLibrary(it->module);
    gPlugins.clear();
}

const std::vector<LoadedPlugin>& Plugins() { return gPlugins; }

std::vector<std::string> PluginsBesideHost() {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::vector<std::string> found;
    // A result of MAX_PATH means the path was cut, and no folder is derived from it.
    if (n == 0 || n >= MAX_PATH) return found;
    std::string folder = Directory(self) + "\\plugins\\";
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "*.dll").c_str(), &data);
    // A missing folder or one without DLLs ends here with an empty list.
    if (search == INVALID_HANDLE_VALUE) return found;
    // The first match is already in data, so it is stored before the next is asked for.
    do {
        found.push_back(folder + data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

}  // namespace host

// Handler of "Miranda/System/ModulesLoaded": fills the known-modules table from
// "CoreModules" and the "KnownModules" lists, registers the tree's icons with
// the host's icon library when there is one, then unhooks itself.
#include <windows.h>

#include "config/icons.h"
#include "config/known_modules.h"
#include "db/read_value.h"
#include "plugin/host.h"
#include "plugin/state.h"
#include "plugin/module_name.h"
#include "watch/watch_store.h"

namespace {

// "CoreModules" names go through our own service, as another plug-in's would.
void RegisterThroughHost(const char* name, void*) {
    CallHostService("Korvane/RegisterSingleModule", reinterpret_cast<HostWParam>(name), 0);
}

// The icon library is used only when it exists and the icons' default file,
// our own DLL, can be named.
void RegisterIconsWithLibrary() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(gPlugin.instance, path, sizeof path);
    bool named = length > 0 && length < sizeof path;
    IconLibraryPresent = named && HostServiceExists("Skin2/Icons/AddIcon");
    if (IconLibraryPresent) RegisterIcons(path);
}

// A missing "CoreModules", or one that is not text, is replaced by the
// default list. The value read is released only once everything is done.
void FillKnownModulesAndRegisterIcons() {
    ReadValue core(0, kModuleName, "CoreModules");
    const char* text = kDefaultCoreModules;
    if (core.ok() && core.value().type == kTypeString && core.value().text) {
        text = core.value().text;
    } else {
        WriteStringSetting(0, kModuleName, "CoreModules", kDefaultCoreModules);
    }
    ParseCoreModules(text, RegisterThroughHost, nullptr);
    ReadKnownModulesLists();
    RegisterIconsWithLibrary();
    LoadStoredWatches();
}

}  // namespace

int OnModulesLoaded(HostWParam, HostLParam) {
    FillKnownModulesAndRegisterIcons();
    UnhookHostEvent(gPlugin.modulesLoadedHook);
    gPlugin.modulesLoadedHook = nullptr;
    return 0;
}

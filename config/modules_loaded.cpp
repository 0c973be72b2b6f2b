// Handler of "Miranda/System/ModulesLoaded": runs once, then unhooks itself.
#include "plugin/host.h"
#include "plugin/state.h"

int OnModulesLoaded(HostWParam, HostLParam) {
    UnhookHostEvent(gPlugin.modulesLoadedHook);
    gPlugin.modulesLoadedHook = nullptr;
    return 0;
}

// The exports the host calls: the information record, Load and Unload.
#include <windows.h>

#include "compare/compare_window.h"
#include "config/known_modules.h"
#include "ops/copy_module_dialog.h"
#include "plugin/host.h"
#include "plugin/ownerless_dialogs.h"
#include "plugin/state.h"
#include "plugin/worker.h"
#include "res/resource.h"
#include "transfer/import_dialog.h"
#include "watch/popup.h"
#include "undo/journal.h"
#include "watch/watch_list.h"
#include "plugin/module_name.h"

PluginState gPlugin = {};

namespace {

PluginInfo gInfo = {
    sizeof(PluginInfo),
    "Korvane",
    0x03010000,                       // 3.1.0.0
    "Advanced Korvane",
    "The Korvane developers",
    "korvane@example.org",
    "Copyright (C) 2026 the Korvane developers",
    "https://korvane.example.org/",
    0,
    0,
};

const int kMenuPosition = 1900000001;
// Long enough for a worker to see that its window is gone and end.
const unsigned kWorkerEndWaitMs = 2000;

void AddMenuItem() {
    MainMenuItem item;
    ZeroMemory(&item, sizeof item);
    item.size = sizeof item;
    item.text = "Korvane";
    item.flags = 0;
    item.position = kMenuPosition;
    item.icon = LoadIconA(gPlugin.instance, MAKEINTRESOURCEA(IDI_MAIN));
    item.service = "Korvane/MenuCommand";
    CallHostService("CList/AddMainMenuItem", 0, reinterpret_cast<HostLParam>(&item));
}

}  // namespace

extern "C" __declspec(dllexport) PluginInfo* MirandaPluginInfo(DWORD) { return &gInfo; }

extern "C" __declspec(dllexport) int Load(const HostLink* link) {
    SetHostLink(link);
    gPlugin.mainWindow = nullptr;
    gPlugin.watchWindow = nullptr;
    StartPopupPacing();
    gPlugin.settingChangedHook = HookHostEvent("DB/Contact/SettingChanged", OnSettingChanged);
    gPlugin.optionsHook = HookHostEvent("Opt/Initialise", OnOptionsInitialise);
    gPlugin.modulesLoadedHook = HookHostEvent("Miranda/System/ModulesLoaded", OnModulesLoaded);
    CreateHostService("Korvane/MenuCommand", OpenMainWindow);
    CreateHostService("Korvane/RegisterModule", RegisterModuleService);
    CreateHostService("Korvane/RegisterSingleModule", RegisterSingleModuleService);
    AddMenuItem();
    CallHostService("Korvane/RegisterSingleModule", reinterpret_cast<HostWParam>(kModuleName), 0);
    return 0;
}

extern "C" __declspec(dllexport) int Unload() {
    if (gPlugin.watchWindow) DestroyWindow(gPlugin.watchWindow);
    CloseCompareWindow();
    if (gPlugin.mainWindow) DestroyWindow(gPlugin.mainWindow);
    // The pasted-text and module-copy dialogs have no owner: none may outlive the DLL.
    CloseImportTextDialogs();
    CloseDialogsOf(CopyModuleDialogProc);
    StopPopupPacing();
    // Closing the windows made every worker stop; the tables they read are
    // freed only once they have ended.
    WaitForWorkers(kWorkerEndWaitMs);
    FreeKnownModules();
    RemoveAllWatches();
    // The journal lives for the host's session only: its handles mean nothing after.
    ClearJournal();
    UnhookHostEvent(gPlugin.settingChangedHook);
    UnhookHostEvent(gPlugin.optionsHook);
    gPlugin.settingChangedHook = nullptr;
    gPlugin.optionsHook = nullptr;
    return 0;
}

// The main-menu command: opens the one main window, or brings it forward.
#include "plugin/state.h"
#include "res/resource.h"
#include "ui/main/main_window.h"

HostResult OpenMainWindow(HostWParam, HostLParam) {
    if (gPlugin.mainWindow) {
        SetForegroundWindow(gPlugin.mainWindow);
        return 0;
    }
    // The window puts the arrow back when its initialisation ends.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    gPlugin.mainWindow = CreateDialogParamA(gPlugin.instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainWindowProc, 0);
    return 0;
}

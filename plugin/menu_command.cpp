// The main-menu command. The editor window itself arrives with the main window.
#include "plugin/state.h"

HostResult OpenMainWindow(HostWParam, HostLParam) {
    if (gPlugin.mainWindow) SetForegroundWindow(gPlugin.mainWindow);
    return 0;
}

// Handler of "DB/Contact/SettingChanged". It runs on whichever thread wrote
// the setting; the views it updates arrive with the settings list and watches.
#include "plugin/state.h"

int OnSettingChanged(HostWParam, HostLParam) { return 0; }

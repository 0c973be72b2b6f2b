// Handler of "Opt/Initialise": adds the options page once it exists.
#include "plugin/state.h"

int OnOptionsInitialise(HostWParam, HostLParam) { return 0; }

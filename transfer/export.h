// The export: asks for a file with the save dialog and writes one module of a
// contact, all modules of a contact, or the entire database into it.
#pragma once

#include "plugin/host_api.h"
#include "transfer/settings_text.h"

const size_t kExportPathSize = 260;

// contact and module: that module of the contact; contact and no module: all
// its modules; kWholeDatabase and no module: everything. Runs on the calling
// (user-interface) thread; failures are reported in message boxes.
void ExportSettings(HostContact contact, const char* module);

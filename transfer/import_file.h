// The import of settings text: from a file chosen in the open dialog, and the
// step that both imports end with (the file's and the pasted text's).
#pragma once

#include <cstddef>

#include "plugin/host_api.h"

struct ImportReport;

const size_t kImportPathSize = 260;

// Imports the text, reports what it skipped, and rebuilds the main window's
// tree when the window is open.
void ImportSettings(HostContact contact, const char* text);

// Asks for a file and imports it; a cancelled dialog or a file that cannot
// be opened imports nothing, without a message.
void ImportFromFile(HostContact contact);

// Reads the file as bytes, piece by piece, importing as it goes, then reports
// and rebuilds as ImportSettings does. False, with nothing imported, when the
// file cannot be opened.
bool ImportTextFile(HostContact contact, const char* path);

// Says what an import left out, in one message: UTF-16 text refused, or the
// settings written, the lines skipped and the first of them. An import that
// skipped nothing says nothing.
void ReportImport(const ImportReport& report);

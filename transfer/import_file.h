// The import of settings text: from a file chosen in the open dialog, and the
// step that both imports end with (the file's and the pasted text's).
#pragma once

#include <cstddef>

#include "plugin/host_api.h"

const size_t kImportPathSize = 260;
const size_t kImportBufferStart = 6144;

// Parses the text (split in place), writes its settings, and rebuilds the
// main window's tree when the window is open.
void ImportSettings(HostContact contact, char* text);
// The same for settings text pasted from the clipboard, BLOB lines included.
void PasteSettings(HostContact contact, char* text);

// Asks for a file and imports it; a cancelled dialog or a file that cannot
// be read imports nothing, without a message.
void ImportFromFile(HostContact contact);

// Reads the whole file in text mode (CR LF arrives as LF, a byte 1A ends the
// text) and imports it. False, with nothing imported, when the file cannot be
// opened or read whole.
bool ImportTextFile(HostContact contact, const char* path);

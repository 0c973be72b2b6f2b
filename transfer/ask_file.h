// The file dialogs of export and import: no owner, every file shown.
#pragma once

#include <cstddef>

enum class FileUse { kSave, kOpen };

// The chosen path in the buffer (the title comes translated); false when the user cancelled. A save asks
// before it overwrites; an open takes a file that need not exist yet.
bool AskFile(FileUse use, const char* title, char* path, size_t size);

/*
 * Fills one dialog structure for both uses and picks the save or the open call at the end.
 */
#include "transfer/ask_file.h"

#include <windows.h>
#include <commdlg.h>

bool AskFile(FileUse use, const char* title, char* path, size_t size) {
    // The dialog shows what the buffer holds as its first file name, so it must start empty.
    path[0] = 0;
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = "All Files\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(size);
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_SHAREAWARE;
    if (use == FileUse::kSave) {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
        return GetSaveFileNameA(&dialog) != FALSE;
    }
    return GetOpenFileNameA(&dialog) != FALSE;
}

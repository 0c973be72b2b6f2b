#include "transfer/export.h"

#include <windows.h>
#include <commdlg.h>

#include "db/names.h"
#include "plugin/host.h"
#include "ui/main/settings_list.h"

namespace {

// False when the user cancelled.
bool AskExportFile(char* path, size_t size) {
    path[0] = 0;
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = "All Files\0*.*\0";
    dialog.lpstrFile = path;
    dialog.nMaxFile = static_cast<DWORD>(size);
    dialog.lpstrTitle = Translate("Export to file");
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_SHAREAWARE;
    return GetSaveFileNameA(&dialog) != FALSE;
}

}  // namespace

void ExportSettings(HostContact contact, const char* module) {
    NameList modules;
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        ShowError("Error Loading Module List");
        return;
    }
    char path[kExportPathSize];
    if (!AskExportFile(path, sizeof path)) {
        FreeNameList(&modules);
        return;
    }
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ExportResult result = ExportToFile(path, contact, module, modules);
    SetCursor(previous);
    FreeNameList(&modules);
    if (result == kExportCannotOpen) ShowError("Couldn't open file for writing");
    // Said rather than left unnoticed: the file holds only part of the export.
    if (result == kExportIncomplete) ShowError("Couldn't write the whole file (is the disk full?). The export is incomplete.");
}

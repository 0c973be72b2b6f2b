/*
 * Lists the modules, asks for a path, writes the file and turns the result into a message.
 */
#include "transfer/export.h"

#include <windows.h>

#include "db/names.h"
#include "plugin/host.h"
#include "transfer/ask_file.h"
#include "ui/messages.h"

void ExportSettings(HostContact contact, const char* module) {
    NameList modules;
    // Listed before the dialog opens, so a failure here costs the user no choice of file.
    if (!ListModules(&modules)) {
        FreeNameList(&modules);
        ShowError("Error Loading Module List");
        return;
    }
    char path[kExportPathSize];
    if (!AskFile(FileUse::kSave, Translate("Export to file"), path, sizeof path)) {
        FreeNameList(&modules);
        return;
    }
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ExportResult result = ExportToFile(path, contact, module, modules);
    SetCursor(previous);
    // Released only here, as ExportToFile walks the names; the early returns above free the list
    // themselves.
    FreeNameList(&modules);
    if (result == kExportCannotOpen) ShowError("Couldn't open file for writing");
    // Said rather than left unnoticed: the file holds only part of the export.
    if (result == kExportIncomplete) ShowError("Couldn't write the whole file (is the disk full?). The export is incomplete.");
}

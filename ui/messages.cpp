#include "ui/messages.h"

#include <windows.h>

#include "plugin/host.h"
#include "plugin/module_name.h"

void ShowError(const char* text) { MessageBoxA(nullptr, Translate(text), kModuleName, MB_OK); }

void ReportReplaced(Replaced result) {
    if (result == Replaced::kKeptOld) ShowError("The setting could not be written: it was left as it was.");
    if (result == Replaced::kLost) ShowError("The setting could not be written, and the old one could not be put back.");
}

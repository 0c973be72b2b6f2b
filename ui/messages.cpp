/*
 * Wraps MessageBoxA for failures and for yes/no questions. The texts passed in are the
 * untranslated ones, since translation happens here.
 */
#include "ui/messages.h"

#include <windows.h>

#include "db/value_text.h"
#include "plugin/host.h"
#include "plugin/module_name.h"

namespace {

// Room for a name of the host's longest (255 bytes) and the question.
const size_t kQuestionSize = 1024;

}  // namespace

void ShowError(const char* text) { MessageBoxA(nullptr, Translate(text), kModuleName, MB_OK); }

// A result other than these two shows nothing, so callers can pass each outcome on unchecked.
void ReportReplaced(Replaced result) {
    if (result == Replaced::kKeptOld) ShowError("The setting could not be written: it was left as it was.");
    if (result == Replaced::kLost) ShowError("The setting could not be written, and the old one could not be put back.");
}

bool ConfirmReplacing(const char* format, const char* name, const char* caption) {
    char question[kQuestionSize];
    FormatText(question, sizeof question, CheckedFormat(Translate(format), format), name);
    UINT style = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    // A box that could not be shown returns 0, which counts as No.
    return MessageBoxA(nullptr, question, caption, style) == IDYES;
}

// The message boxes every window of the plug-in shows the same way.
#pragma once

#include "db/replace_setting.h"

// The failure report of the plug-in: translated text, caption "Korvane", OK, no owner.
void ShowError(const char* text);
// Tells the user when the host did not store an edit; nothing for one it stored.
void ReportReplaced(Replaced result);
// A question about something that would be replaced: the format (translated
// here) with the name, the caption as given, Yes and No with No the default
// (a hasty Enter keeps what is there). True for Yes.
bool ConfirmReplacing(const char* format, const char* name, const char* caption);

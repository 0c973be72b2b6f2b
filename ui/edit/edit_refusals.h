// The questions and refusals the setting editors (the edit dialog and the
// in-place editor) share.
#pragma once

#include <cstdint>
#include <string>

// Asks before a setting is stored under the name of another setting of the
// same module: true when the user answers Yes.
bool ConfirmReplaceSetting(const char* name);

// Tells the user that the typed text is no number a setting of this type
// holds, naming the type and its range.
void ShowDoesNotFit(const std::string& typed, uint8_t type);

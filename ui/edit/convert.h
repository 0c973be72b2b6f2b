// Changes the type of one setting in place, keeping its value as far as the
// new type holds it. Targets are the positions of the "Convert to" commands.
#pragma once

#include "plugin/host_api.h"

enum ConvertTarget { kToByte = 0, kToWord = 1, kToDword = 2, kToString = 3 };

void ConvertSetting(HostContact contact, const char* module, const char* setting, int target);

// Limits of the host's database that the editors check before they delete
// anything, so that a write the host would refuse never follows a delete.
#pragma once

#include <cstddef>

const size_t kMaxSettingNameLength = 255;
const size_t kMaxModuleNameLength = 255;

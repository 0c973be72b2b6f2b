// Deleting a module of one contact: every setting the contact holds in it.
#pragma once

#include "plugin/host_api.h"

// Unless noQuestion is set, asks first when "Korvane"/"WarnOnDelete" of the
// NULL contact is missing or not 0. True when the settings were deleted;
// false when the user declined or the contact holds no setting in the module.
bool DeleteModule(const char* module, HostContact contact, bool noQuestion);

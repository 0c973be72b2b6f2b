// How a contact is named in the copy dialog's list and in exported files.
#pragma once

#include <cstddef>

#include "plugin/host_api.h"

const size_t kContactLabelSize = 1024;

// The label of a contact other than the NULL contact, cut to fit the buffer.
void ContactLabel(HostContact contact, char* label, size_t size);

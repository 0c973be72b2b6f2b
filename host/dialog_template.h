// Reads the control numbers out of a dialog template resource, in template
// order. Both template forms are read; every bound is checked.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

// False when the bytes are not a whole, well-formed template.
bool ReadTemplateControls(const unsigned char* bytes, size_t size, std::vector<int>* controls);

}  // namespace host

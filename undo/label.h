// The labels of the journal's steps: a translated format naming the command
// and its object, filled with names or counts.
#pragma once

#include <cstddef>
#include <string>

// The translated format filled with up to three texts ("%s" each).
std::string UndoLabel(const char* format, const char* first, const char* second = nullptr,
                      const char* third = nullptr);
// A count with thousands separated: "2,000".
std::string GroupedCount(size_t count);

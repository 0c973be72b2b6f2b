/*
 * Builds the label texts of undo steps from translated formats, names and counts.
 */
#include "undo/label.h"

#include "db/value_text.h"
#include "plugin/host.h"

namespace {

// Two names of 255 bytes, a count and the words around them.
const size_t kLabelSize = 1024;

}  // namespace

std::string UndoLabel(const char* format, const char* first, const char* second, const char* third) {
    char label[kLabelSize];
    FormatText(label, sizeof label, CheckedFormat(Translate(format), format), first ? first : "",
               second ? second : "", third ? third : "");
    return label;
}

std::string GroupedCount(size_t count) {
    std::string digits = std::to_string(count);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in before a digit when a multiple of three digits is still to come: 12345
        // gets one at i = 2.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

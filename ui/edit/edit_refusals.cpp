/*
 * Builds the wording of one question and one refusal from English originals, with the user's name
 * or typed text filled in.
 */
#include "ui/edit/edit_refusals.h"

#include <windows.h>

#include "db/value_text.h"
#include "plugin/host.h"
#include "ui/edit/typed_number.h"
#include "ui/messages.h"
#include "plugin/module_name.h"

namespace {

const size_t kRefusalSize = 256;

}  // namespace

bool ConfirmReplaceSetting(const char* name) {
    const char* original = "A setting named \"%s\" already exists in this module. Replace it?";
    return ConfirmReplacing(original, name, Translate("Confirm Setting Replace"));
}

void ShowDoesNotFit(const std::string& typed, uint8_t type) {
    const char* original = "%s does not fit in a %s: enter a number from %d to %u.";
    // A type without a name gives an empty text, since a null pointer must not reach %s.
    const char* typeName = TypeName(type) ? Translate(TypeName(type)) : "";
    char text[kRefusalSize];
    // The lower bound prints signed and the upper unsigned, so a range can start below zero and
    // still end above 2147483647.
    FormatText(text, sizeof text, CheckedFormat(Translate(original), original), ShortenedForMessage(typed).c_str(),
               typeName, static_cast<int>(SmallestNumber(type)), static_cast<unsigned>(LargestNumber(type)));
    MessageBoxA(nullptr, text, kModuleName, MB_OK);
}

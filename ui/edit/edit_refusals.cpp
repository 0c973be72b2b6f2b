#include "ui/edit/edit_refusals.h"

#include <windows.h>

#include "db/value_text.h"
#include "plugin/host.h"
#include "ui/edit/typed_number.h"
#include "plugin/module_name.h"

namespace {

// Room for a setting name of the host's longest (255 bytes) and the question.
const size_t kQuestionSize = 512;
const size_t kRefusalSize = 256;

}  // namespace

bool ConfirmReplaceSetting(const char* name) {
    const char* original = "A setting named \"%s\" already exists in this module. Replace it?";
    char question[kQuestionSize];
    FormatText(question, sizeof question, CheckedFormat(Translate(original), original), name);
    // No is the default: a hasty Enter keeps the other setting.
    UINT style = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    return MessageBoxA(nullptr, question, Translate("Confirm Setting Replace"), style) == IDYES;
}

void ShowDoesNotFit(const std::string& typed, uint8_t type) {
    const char* original = "%s does not fit in a %s: enter a number from %d to %u.";
    const char* typeName = TypeName(type) ? Translate(TypeName(type)) : "";
    char text[kRefusalSize];
    FormatText(text, sizeof text, CheckedFormat(Translate(original), original), ShortenedForMessage(typed).c_str(),
               typeName, static_cast<int>(SmallestNumber(type)), static_cast<unsigned>(LargestNumber(type)));
    MessageBoxA(nullptr, text, kModuleName, MB_OK);
}

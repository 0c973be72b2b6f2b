/*
 * Rewrites a stored number as another number type or as decimal text. ConvertSetting reads the
 * value, turns away what is not a number, then either writes the number in the target type or
 * replaces the setting with a string.
 */
#include "ui/edit/convert.h"

#include "db/read_value.h"
#include "db/replace_setting.h"
#include "db/value_text.h"
#include "ui/edit/in_place_rules.h"
#include "ui/messages.h"

namespace {

// The longest text, "-2147483648", takes 12 bytes with its zero.
const size_t kNumberText = 16;

uint8_t TargetType(int target) {
    switch (target) {
        case kToByte: return kTypeByte;
        case kToWord: return kTypeWord;
        case kToDword: return kTypeDword;
        default: return kTypeString;
    }
}

// Any other type would be read as a DWORD, so the caller rules those out first.
uint32_t NumberOf(const SettingValue& value) {
    switch (value.type) {
        case kTypeByte: return value.byteValue;
        case kTypeWord: return value.wordValue;
        default: return value.dwordValue;
    }
}

}  // namespace

void ConvertSetting(HostContact contact, const char* module, const char* setting, int target) {
    ReadValue read(contact, module, setting);
    if (!read.ok()) return;
    const SettingValue& value = read.value();
    if (value.type == kTypeString) {
        ShowError("Cannot Convert from a string!");
        return;
    }
    // A BLOB is left unchanged without a message.
    if (value.type != kTypeByte && value.type != kTypeWord && value.type != kTypeDword) return;
    uint32_t number = NumberOf(value);
    uint8_t type = TargetType(target);
    if (type != kTypeString) {
        WriteNumberSetting(contact, module, setting, type, CutToType(number, type));
        return;
    }
    // Unsigned text for a BYTE or WORD, signed for a DWORD.
    char text[kNumberText];
    // DWORD 4294967295 becomes "-1", while WORD 65535 stays "65535".
    if (value.type == kTypeDword) {
        FormatText(text, sizeof text, "%ld", static_cast<long>(static_cast<int32_t>(number)));
    } else {
        FormatText(text, sizeof text, "%lu", static_cast<unsigned long>(number));
    }
    ReportReplaced(DeleteThenWrite(contact, module, {setting}, setting, StringValue(text)));
}

/*
 * Formats a value's data, type and size for display and vets translated format strings. A caller
 * can size its buffer with DataTextSize and then call FormatValueData, which writes BLOBs digit by
 * digit and sends the other types through FormatText. CheckedFormat is separate: it reduces two
 * formats to their conversions and compares those.
 */
#include "db/value_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

void FormatText(char* buffer, size_t size, const char* format, ...) {
    if (!buffer || size == 0) return;
    va_list arguments;
    va_start(arguments, format);
    int written = vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    // A negative result means formatting failed, so the buffer becomes an empty text instead of
    // whatever was left in it. A text that is merely too long gives a positive result and stays
    // cut.
    if (written < 0) buffer[0] = 0;
}

const char* TypeName(uint8_t type) {
    switch (type) {
        case kTypeByte: return "BYTE";
        case kTypeWord: return "WORD";
        case kTypeDword: return "DWORD";
        case kTypeBlob: return "BLOB";
        case kTypeString: return "STRING";
        default: return nullptr;
    }
}

size_t DataTextSize(const SettingValue& value) {
    switch (value.type) {
        case kTypeByte:
        // The longest text here, "0xFFFF (65535)", has 14 characters.
        case kTypeWord: return kNumberTextSize;
        case kTypeDword: return kDwordTextSize;
        // FormatBlob needs three characters per byte and a zero; the rest is spare. Two bytes need
        // 7 and get 14.
        case kTypeBlob: return 3u * value.blob.length + 8;
        // This size is fixed whatever the text's length, so a longer text is cut when formatted.
        case kTypeString: return kStringTextSize;
        default: return 1;
    }
}

namespace {

// Each byte as two upper-case digits and a space, the last one included.
void FormatBlob(const SettingValue& value, char* buffer, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    size_t at = 0;
    // Goes on only while a whole group and the final zero fit. With size 8, two bytes fill 6
    // characters, and a third is refused because 6 + 3 is not below 8.
    for (size_t i = 0; i < value.blob.length && at + 3 < size; ++i) {
        buffer[at++] = kDigits[value.blobBytes[i] >> 4];
        buffer[at++] = kDigits[value.blobBytes[i] & 15];
        buffer[at++] = ' ';
    }
    buffer[at] = 0;
}

}  // namespace

bool FormatValueData(const SettingValue& value, char* buffer, size_t size, TextQuoting quoting) {
    if (!buffer || size == 0) return false;
    switch (value.type) {
        case kTypeByte:
            FormatText(buffer, size, "0x%02X (%u)", value.byteValue, static_cast<unsigned>(value.byteValue));
            return true;
        case kTypeWord:
            FormatText(buffer, size, "0x%04X (%u)", value.wordValue, static_cast<unsigned>(value.wordValue));
            return true;
        case kTypeDword:
            // Going through int32_t keeps the sign where long has 64 bits: 0xFFFFFFFF shows as
            // "0xFFFFFFFF (-1)".
            FormatText(buffer, size, "0x%08X (%ld)", value.dwordValue,
                       static_cast<long>(static_cast<int32_t>(value.dwordValue)));
            return true;
        case kTypeBlob:
            FormatBlob(value, buffer, size);
            return true;
        case kTypeString:
            FormatText(buffer, size, quoting == TextQuoting::kQuoted ? "\"%s\"" : "%s", value.text ? value.text : "");
            return true;
        default:
            buffer[0] = 0;
            return false;
    }
}

bool FormatValueSize(const SettingValue& value, char* buffer, size_t size) {
    switch (value.type) {
        case kTypeByte: FormatText(buffer, size, "0x0001 (1)"); return true;
        case kTypeWord: FormatText(buffer, size, "0x0002 (2)"); return true;
        case kTypeDword: FormatText(buffer, size, "0x0004 (4)"); return true;
        case kTypeBlob:
            FormatText(buffer, size, "0x%04X (%d)", value.blob.length, value.blob.length);
            return true;
        case kTypeString: {
            // The terminating zero is counted: "abc" shows "0x0004 (4)", and a null text counts as
            // 1.
            size_t length = value.text ? strlen(value.text) + 1 : 1;
            FormatText(buffer, size, "0x%04X (%d)", static_cast<unsigned>(length), static_cast<int>(length));
            return true;
        }
        // The buffer stays untouched here, unlike in FormatValueData, so test the result before
        // using it.
        default: return false;
    }
}

namespace {

// The conversions of a format ("%s", "%d", ...), "%%" left out.
std::string Conversions(const char* format) {
    // Flags, width and length modifiers are kept with each letter, and a bar ends each conversion:
    // "0x%04X (%d)" gives "04X|d|".
    std::string found;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && !strchr("diouxXcspneEfgGaA", *p)) found.push_back(*p++);
        // The text ended inside a conversion; going on would step past its zero byte.
        if (!*p) break;
        found.push_back(*p);
        found.push_back('|');
    }
    return found;
}

}  // namespace

const char* CheckedFormat(const char* translated, const char* original) {
    if (!translated) return original;
    std::string wanted = Conversions(original);
    // An original containing %n, which writes to memory, is never swapped for a translation.
    if (wanted.find('n') != std::string::npos) return original;
    // Order counts: "%s: %d" gives "s|d|" and "%d: %s" gives "d|s|", so the original is used.
    return Conversions(translated) == wanted ? translated : original;
}

/*
 * Turns typed text into 32-bit numbers. Both readers let StartOfNumber pass spaces and one sign,
 * then ReadDigits takes digits up to the first character that does not fit the base. Text after
 * that is ignored, and the caller's value is written only when a digit was read.
 */
#include "db/number_text.h"

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips spaces and a sign; true when the number is negative.
const char* StartOfNumber(const char* text, bool* negative) {
    while (IsSpace(*text)) ++text;
    *negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    return text;
}

bool ReadDigits(const char* text, uint32_t base, bool negative, uint32_t* value) {
    uint32_t number = 0;
    bool any = false;
    for (;; ++text) {
        int digit = HexDigit(*text);
        if (digit < 0 || static_cast<uint32_t>(digit) >= base) break;
        // Unsigned arithmetic drops the high bits: hexadecimal "100000001" gives 1.
        number = number * base + static_cast<uint32_t>(digit);
        any = true;
    }
    if (!any) return false;
    *value = negative ? 0u - number : number;
    return true;
}

}  // namespace

bool ReadHexNumber(const char* text, uint32_t* value) {
    if (!text) return false;
    bool negative = false;
    text = StartOfNumber(text, &negative);
    // The prefix is skipped only when a digit follows it, so "0x1F" reads as 31 while "0xg" reads
    // its leading 0 and stops at the x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && HexDigit(text[2]) >= 0) text += 2;
    return ReadDigits(text, 16, negative, value);
}

bool ReadDecimalNumber(const char* text, uint32_t* value) {
    if (!text) return false;
    bool negative = false;
    text = StartOfNumber(text, &negative);
    return ReadDigits(text, 10, negative, value);
}

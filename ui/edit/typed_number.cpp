/*
 * Turns typed text into a 32-bit value in one left-to-right pass: spaces, at most one sign, an
 * optional prefix, digits, then spaces up to the terminator. The magnitude is gathered without its
 * sign in 64 bits, and is held against the type's limits only once the whole text has been
 * accepted. SmallestNumber and LargestNumber supply those limits, and CutToType reuses the latter
 * as a bit mask.
 */
#include "ui/edit/typed_number.h"

#include "db/records.h"

namespace {

// Past every 32-bit number: a magnitude read so far stops growing here.
const uint64_t kBeyondAnyNumber = 0x100000000ull;
const size_t kMessageTextLength = 40;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HexPrefix(const char* text) { return text[0] == '0' && (text[1] == 'x' || text[1] == 'X'); }

const char* SkipSpaces(const char* text) {
    while (IsSpace(*text)) ++text;
    return text;
}

// Reads digits of the base from *text on, moving past them; the magnitude
// stops at kBeyondAnyNumber, which no type takes.
bool ReadMagnitude(const char** text, uint64_t base, uint64_t* magnitude) {
    const char* at = *text;
    uint64_t number = 0;
    for (int digit; (digit = DigitValue(*at)) >= 0 && static_cast<uint64_t>(digit) < base; ++at) {
        number = number * base + static_cast<uint64_t>(digit);
        // Clamping in each round keeps the next multiplication far inside 64 bits, however many
        // digits follow.
        if (number > kBeyondAnyNumber) number = kBeyondAnyNumber;
    }
    bool any = at != *text;
    *text = at;
    *magnitude = number;
    return any;
}

TypedNumber Refused(TypedNumber::Result why) { return TypedNumber{why, 0}; }

}  // namespace

int32_t SmallestNumber(uint8_t type) {
    switch (type) {
        case kTypeByte: return -128;
        case kTypeWord: return -32768;
        default: return INT32_MIN;
    }
}

uint32_t LargestNumber(uint8_t type) {
    switch (type) {
        case kTypeByte: return 0xFFu;
        case kTypeWord: return 0xFFFFu;
        default: return 0xFFFFFFFFu;
    }
}

// Works as a mask because each maximum is all ones in its width: 0x1FF cut to a BYTE is 0xFF.
uint32_t CutToType(uint32_t number, uint8_t type) { return number & LargestNumber(type); }

TypedNumber ReadTypedNumber(const char* text, uint8_t type, NumberBase base) {
    if (!text) return Refused(TypedNumber::kNoDigits);
    const char* at = SkipSpaces(text);
    bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    uint64_t radix = base == NumberBase::kDecimal ? 10 : 16;
    // The prefix is skipped before any digit is read, so "0x" alone ends as kNoDigits. With
    // kByPrefix, "10" gives 10 and "0x10" gives 16.
    if (base != NumberBase::kDecimal && HexPrefix(at)) {
        at += 2;
    } else if (base == NumberBase::kByPrefix) {
        radix = 10;
    }
    uint64_t magnitude = 0;
    if (!ReadMagnitude(&at, radix, &magnitude)) return Refused(TypedNumber::kNoDigits);
    if (*SkipSpaces(at)) return Refused(TypedNumber::kDoesNotFit);
    // Widened before negating, since the negated INT32_MIN has no 32-bit signed value. A BYTE
    // takes magnitudes up to 128 after a minus and up to 255 otherwise.
    uint64_t limit = negative ? static_cast<uint64_t>(-static_cast<int64_t>(SmallestNumber(type))) : LargestNumber(type);
    if (magnitude > limit) return Refused(TypedNumber::kDoesNotFit);
    uint32_t value = static_cast<uint32_t>(magnitude);
    // For -1 as a WORD, 0u - 1 is 0xFFFFFFFF, which is cut to 0xFFFF.
    return TypedNumber{TypedNumber::kFits, CutToType(negative ? 0u - value : value, type)};
}

std::string ShortenedForMessage(const std::string& text) {
    if (text.size() <= kMessageTextLength) return text;
    return text.substr(0, kMessageTextLength) + "...";
}

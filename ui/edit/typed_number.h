// Reading a number typed for a BYTE, WORD or DWORD setting: the whole text
// must be the number (spaces around it aside), and the number must fit the
// type, either as a signed or as an unsigned number of its width. Nothing is
// ever cut to fit: a number that does not fit is refused.
#pragma once

#include <cstdint>
#include <string>

enum class NumberBase {
    kDecimal,       // optional sign, decimal digits
    kHexadecimal,   // optional sign, optional "0x" or "0X", hexadecimal digits
    kByPrefix,      // optional sign, then "0x" and hexadecimal digits, or decimal digits
};

struct TypedNumber {
    enum Result {
        kFits,          // `value` holds the number in the type's width
        kDoesNotFit,    // out of the type's range, or other characters after the digits
        kNoDigits,      // no digit where the number should be
    } result;
    uint32_t value;     // for kFits: a negative number as its two's complement in the type's width
};

TypedNumber ReadTypedNumber(const char* text, uint8_t type, NumberBase base);

// The smallest and largest numbers a setting of this type takes: the signed
// minimum and the unsigned maximum of its width.
int32_t SmallestNumber(uint8_t type);
uint32_t LargestNumber(uint8_t type);

// The low bits of a number that a setting of this type holds.
uint32_t CutToType(uint32_t number, uint8_t type);

// The user's text for a refusal message: cut, with "..." after it, when long.
std::string ShortenedForMessage(const std::string& text);

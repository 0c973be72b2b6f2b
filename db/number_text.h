// Reading numbers out of typed text the way the editors read them. Each
// reader keeps the low 32 bits of what it reads and tells whether any digit
// was read at all.
#pragma once

#include <cstdint>

// Optional spaces, an optional sign, an optional "0x" or "0X", hexadecimal digits.
// The value of a hex digit of either case, or -1.
int HexDigit(char c);
bool ReadHexNumber(const char* text, uint32_t* value);
// Optional spaces, an optional sign, decimal digits.
bool ReadDecimalNumber(const char* text, uint32_t* value);

// The texts the settings list shows for a value: its data, its type name and
// its size. Every text goes into a buffer of a given size, cut to fit and
// always zero-terminated.
#pragma once

#include <cstddef>

#include "db/records.h"

const size_t kNumberTextSize = 16;     // BYTE and WORD data
const size_t kDwordTextSize = 32;
const size_t kStringTextSize = 512;
const size_t kSizeTextSize = 16;

// Bounded printf: at most size - 1 characters and a zero byte.
void FormatText(char* buffer, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The untranslated type name ("BYTE", ... "STRING"), or none for another code.
const char* TypeName(uint8_t type);
// Bytes the data text of this value needs, its zero included.
size_t DataTextSize(const SettingValue& value);
// How a STRING's data is shown: the settings list quotes it (its in-place
// editor reads a quoted text as a STRING), the watch window and the pop-ups
// show the text as it is.
enum class TextQuoting { kQuoted, kBare };

// The one data text of a value, for every window. Numbers show hexadecimal
// and decimal, the DWORD's decimal signed; BLOBs each byte as "%02X ".
// False (and an empty text) for a type code that shows nothing.
bool FormatValueData(const SettingValue& value, char* buffer, size_t size,
                     TextQuoting quoting = TextQuoting::kQuoted);
bool FormatValueSize(const SettingValue& value, char* buffer, size_t size);

// A translated format is used only when it has the same conversions, in the
// same order, as the original; otherwise the original is used. A language
// file can thus never make a format read arguments that are not there.
const char* CheckedFormat(const char* translated, const char* original);

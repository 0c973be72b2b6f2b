// The search's matching rule: which module names, setting names and values
// a search text finds. No window here; the rule builds natively too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/records.h"

// Options of a search, as the Find dialog's check boxes set them.
enum : uint32_t {
    kSearchCaseSensitive = 1,
    kSearchExactMatch = 2,
    kSearchModuleNames = 4,
    kSearchSettingNames = 8,
    kSearchSettingValues = 16,
};
const uint32_t kSearchInAny = kSearchModuleNames | kSearchSettingNames | kSearchSettingValues;

// The search text: the dialog reads at most 255 characters.
const size_t kSearchTextSize = 256;

struct SearchPattern {
    char text[kSearchTextSize];     // in capitals unless the search is case-sensitive
    size_t length;
    uint32_t options;
    bool hasNumber;                 // the text starts with a number
    uint32_t number;                // its 32 bits
};

// Copies a zero-terminated text turning 'a' to 'z' into capitals; every other
// byte stays as it is. Source and destination may be the same buffer.
void UppercaseAscii(const char* source, char* destination);

// Reads a number the way "%d" does: optional white space, an optional sign,
// decimal digits, whatever follows ignored. A number that fits neither a
// signed nor an unsigned 32-bit value is no number.
bool ReadSearchNumber(const char* text, uint32_t* number);

// The pattern of a search text (cut to 255 characters) and its options.
void MakeSearchPattern(const char* text, uint32_t options, SearchPattern* pattern);

// A module name, a setting name or a string value against the text, by the
// pattern's case and exact-match options.
bool MatchesText(const SearchPattern& pattern, const char* candidate);

// A value by its type: numbers against the text's number whatever the
// options, strings by MatchesText, anything else never.
bool MatchesValue(const SearchPattern& pattern, const SettingValue& value);

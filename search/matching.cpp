/*
 * Decides whether a name or a stored value is a hit for a search text. MakeSearchPattern prepares
 * the text once, and MatchesText and MatchesValue then test candidates against that pattern
 * without changing it. Ignoring case rests on one side being folded in advance: the pattern holds
 * capitals, and candidates are folded character by character during the comparison. Numeric values
 * are compared as 32-bit numbers, not as digits.
 */
#include "search/matching.h"

#include <cstring>

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// White space as "%d" skips it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text (already in capitals) stands at the start of the candidate.
bool StartsFolded(const char* candidate, const char* text, size_t length) {
    for (size_t k = 0; k < length; ++k)
        if (!candidate[k] || Fold(candidate[k]) != text[k]) return false;
    return true;
}

bool EqualsFolded(const char* candidate, const char* text, size_t length) {
    // The prefix test comes first: once it holds, the candidate has at least length characters, so
    // candidate[length] is at worst its terminator.
    return StartsFolded(candidate, text, length) && candidate[length] == 0;
}

bool ContainsFolded(const char* candidate, const char* text, size_t length) {
    // An empty text is found in every candidate, as with strstr; the loop alone would find none.
    if (length == 0) return true;
    for (const char* p = candidate; *p; ++p)
        if (Fold(*p) == text[0] && StartsFolded(p, text, length)) return true;
    return false;
}

}  // namespace

void UppercaseAscii(const char* source, char* destination) {
    size_t i = 0;
    for (; source[i]; ++i) destination[i] = Fold(source[i]);
    destination[i] = 0;
}

bool ReadSearchNumber(const char* text, uint32_t* number) {
    const uint64_t kLimit = 0x100000000ull;     // beyond every 32-bit value
    const char* p = text;
    while (IsBlank(*p)) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    uint64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > kLimit) magnitude = kLimit;     // stays out of range, never wraps
    }
    if (negative) {
        // Negative numbers are kept as two's complement: "-1" becomes 0xFFFFFFFF and so finds a
        // dword of 4294967295, but not a byte of 255.
        if (magnitude > 0x80000000ull) return false;
        *number = static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
    } else {
        if (magnitude > 0xFFFFFFFFull) return false;
        *number = static_cast<uint32_t>(magnitude);
    }
    return true;
}

void MakeSearchPattern(const char* text, uint32_t options, SearchPattern* pattern) {
    size_t length = strnlen(text, kSearchTextSize - 1);
    memcpy(pattern->text, text, length);
    pattern->text[length] = 0;
    pattern->length = length;
    pattern->options = options;
    pattern->hasNumber = ReadSearchNumber(pattern->text, &pattern->number);
    // MatchesText picks the folding comparison by this same option, and that folds only the
    // candidate, so a lower-case letter left here would never match.
    if (!(options & kSearchCaseSensitive)) UppercaseAscii(pattern->text, pattern->text);
}

bool MatchesText(const SearchPattern& pattern, const char* candidate) {
    bool exact = (pattern.options & kSearchExactMatch) != 0;
    if (pattern.options & kSearchCaseSensitive)
        return exact ? strcmp(candidate, pattern.text) == 0 : strstr(candidate, pattern.text) != nullptr;
    return exact ? EqualsFolded(candidate, pattern.text, pattern.length)
                 : ContainsFolded(candidate, pattern.text, pattern.length);
}

bool MatchesValue(const SearchPattern& pattern, const SettingValue& value) {
    switch (value.type) {
        case kTypeByte: return pattern.hasNumber && pattern.number == value.byteValue;
        case kTypeWord: return pattern.hasNumber && pattern.number == value.wordValue;
        case kTypeDword: return pattern.hasNumber && pattern.number == value.dwordValue;
        case kTypeString: return value.text && MatchesText(pattern, value.text);
        default: return false;
    }
}

// libFuzzer target of the rules that turn a text typed over a setting's value
// into what is stored (DecideDataCommit, ui/edit/in_place_rules), built
// natively by clang with AddressSanitizer and UndefinedBehaviorSanitizer
// (./dev fuzz). The input's first byte picks the setting's current type
// ('0' to '5': none, BYTE, WORD, DWORD, BLOB, STRING; any byte picks one);
// the rest, up to a zero byte, is the typed text. Beyond running clean, the
// result must agree with the text: its kind follows the first characters, a
// number has the type its letter or the setting names and the value its
// digits give, cut to that type, a quoted text loses exactly its quotes, and
// what the result stores, typed again in its plain form, decides the same.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/records.h"
#include "ui/edit/in_place_rules.h"

namespace {

const uint8_t kCurrentTypes[] = {0, kTypeByte, kTypeWord, kTypeDword, kTypeBlob, kTypeString};
const size_t kCurrentTypeCount = sizeof kCurrentTypes / sizeof kCurrentTypes[0];

std::string gText;      // the case being checked, for the report
uint8_t gCurrentType;

void Fail(const char* what) {
    fprintf(stderr, "%s\ncurrent type %u, text: \"%s\"\n", what, gCurrentType, gText.c_str());
    abort();
}

void Require(bool holds, const char* what) {
    if (!holds) Fail(what);
}

bool IsNumberType(uint8_t type) { return type == kTypeByte || type == kTypeWord || type == kTypeDword; }

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// The type a leading B, W or D names; 0 for any other character.
uint8_t LetterType(char c) {
    switch (c) {
        case 'B': case 'b': return kTypeByte;
        case 'W': case 'w': return kTypeWord;
        case 'D': case 'd': return kTypeDword;
        default: return 0;
    }
}

bool HexPrefixAt(const std::string& text, size_t at) {
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// The low 32 bits of the decimal digits from `at` on, up to the first other character.
uint32_t DecimalDigitsAt(const std::string& text, size_t at) {
    uint32_t number = 0;
    for (size_t i = at; i < text.size() && IsDigitChar(text[i]); ++i) number = number * 10u + (text[i] - '0');
    return number;
}

// What "%x" reads from the text: false when it reads no number. The digits
// are found by the C library; their low 32 bits, with the sign, are the value.
bool HexAsScanfReads(const char* text, uint32_t* value) {
    unsigned read = 0;
    int end = 0;
    if (sscanf(text, "%x%n", &read, &end) != 1) return false;
    uint32_t number = 0, scale = 1;
    for (int i = end - 1; i >= 0 && isxdigit(static_cast<unsigned char>(text[i])) && scale; --i) {
        uint32_t digit = isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : (tolower(text[i]) - 'a' + 10);
        number += digit * scale;
        scale = scale == 0x10000000u ? 0 : scale * 16;
    }
    const char* start = text;
    while (isspace(static_cast<unsigned char>(*start))) ++start;
    *value = *start == '-' ? 0u - number : number;
    return true;
}

void CheckNumber(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    uint8_t letter = LetterType(text[0]);
    Require(commit.type == (letter ? letter : currentType), "the number has neither the letter's nor the setting's type");
    Require(IsNumberType(commit.type), "a number of no number type");
    Require(commit.number == CutToType(commit.number, commit.type), "the number is wider than its type");
    Require(commit.deleteFirst == (currentType == kTypeString), "deleted first, or not, against the setting's type");
    size_t at = letter ? 1 : 0;
    uint32_t expected = 0;
    if (HexPrefixAt(text, at)) {
        Require(HexAsScanfReads(text.c_str() + at + 2, &expected), "a number from a hexadecimal text with no digit");
    } else {
        Require(text.size() > at && IsDigitChar(text[at]), "a number from a text with no digit where it starts");
        expected = DecimalDigitsAt(text, at);
    }
    Require(commit.number == CutToType(expected, commit.type), "the number is not the one the digits give");

    // Typed again as letter and decimal digits, over a setting of any type.
    const char letters[] = {0, 'B', 'W', 0, 'D'};
    std::string again = letters[commit.type] + std::to_string(commit.number);
    for (uint8_t type : kCurrentTypes) {
        DataCommit retyped = DecideDataCommit(again, type);
        Require(retyped.action == DataCommit::kNumber && retyped.type == commit.type && retyped.number == commit.number,
                "the stored number typed again decides otherwise");
    }
}

void CheckString(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    Require(text[0] == '"' || text[0] == '\'', "a quoted text with no quote");
    std::string inner = text.substr(1);
    if (!inner.empty() && inner.back() == text[0]) inner.pop_back();
    Require(commit.text == inner, "a quoted text lost more or less than its quotes");
    Require(commit.type == kTypeString, "a quoted text not stored as a STRING");
    Require(commit.deleteFirst == (currentType != kTypeString), "deleted first, or not, against the setting's type");
    DataCommit retyped = DecideDataCommit("\"" + commit.text + "\"", currentType);
    Require(retyped.action == DataCommit::kString && retyped.text == commit.text,
            "the stored text typed again in quotes decides otherwise");
}

void CheckWholeText(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    Require(commit.text == text, "the whole text is not the text typed");
    Require(commit.type == kTypeString, "the whole text not stored as a STRING");
    Require(commit.deleteFirst == (currentType != kTypeString), "deleted first, or not, against the setting's type");
    uint8_t letter = text.empty() ? 0 : LetterType(text[0]);
    bool startsNumber = !text.empty() && IsDigitChar(text[0]);
    Require(!startsNumber || currentType == kTypeString, "digits over a number setting stored as text");
    Require(!letter || !IsDigitChar(text.size() > 1 ? text[1] : 0), "a letter and digits stored as text");
}

// The kind of result the first characters call for.
void CheckAction(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    char first = text.empty() ? 0 : text[0];
    using A = DataCommit;
    if (first == '"' || first == '\'') {
        Require(commit.action == A::kString, "a quoted text is not a string");
    } else if (LetterType(first)) {
        bool hex = HexPrefixAt(text, 1);
        bool digit = text.size() > 1 && IsDigitChar(text[1]);
        Require(commit.action == (hex || digit ? A::kNumber : A::kWholeText) || (hex && commit.action == A::kUnreadable),
                "a letter's text decided against its second character");
    } else if (IsDigitChar(first)) {
        if (currentType == kTypeString) {
            Require(commit.action == A::kWholeText, "digits over a STRING are not its whole text");
        } else if (!IsNumberType(currentType)) {
            Require(commit.action == A::kNothing, "digits over a setting of no number type wrote something");
        } else {
            Require(commit.action == A::kNumber || (HexPrefixAt(text, 0) && commit.action == A::kUnreadable),
                    "digits over a number setting are not a number");
        }
    } else {
        Require(commit.action == A::kWholeText, "any other text is not stored whole");
    }
    if (commit.action == A::kUnreadable || commit.action == A::kNothing) {
        Require(!commit.deleteFirst, "a commit that writes nothing deletes");
    }
    if (commit.action == A::kUnreadable) {
        uint32_t ignored = 0;
        size_t at = LetterType(first) ? 1 : 0;
        Require(!HexAsScanfReads(text.c_str() + at + 2, &ignored), "a readable hexadecimal number refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    gCurrentType = kCurrentTypes[data[0] % kCurrentTypeCount];
    // A window's text ends at its first zero byte.
    const char* typed = reinterpret_cast<const char*>(data + 1);
    gText.assign(typed, strnlen(typed, size - 1));
    DataCommit commit = DecideDataCommit(gText, gCurrentType);
    CheckAction(commit, gText, gCurrentType);
    switch (commit.action) {
        case DataCommit::kNumber: CheckNumber(commit, gText, gCurrentType); break;
        case DataCommit::kString: CheckString(commit, gText, gCurrentType); break;
        case DataCommit::kWholeText: CheckWholeText(commit, gText, gCurrentType); break;
        default: break;
    }
    return 0;
}

// libFuzzer target of the rules that turn a text typed over a setting's value
// into what is stored (DecideDataCommit, ui/edit/in_place_rules), built
// natively by clang with AddressSanitizer and UndefinedBehaviorSanitizer
// (./dev fuzz). The input's first byte picks the setting's current type
// ('0' to '5': none, BYTE, WORD, DWORD, BLOB, STRING; any byte picks one);
// the rest, up to a zero byte, is the typed text. Beyond running clean, the
// result must agree with the text: its kind follows the first characters, a
// number has the type its letter or the setting names and the value its sign
// and digits give in that type's width, a number that the type cannot hold
// (or that has more than spaces after its digits) is refused and never cut,
// a quoted text loses exactly its quotes, and what the result stores, typed
// again in its plain form (and as a negative number where it has one),
// decides the same.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A digit, or a sign and a digit, at `at`: where the editor reads a number.
bool NumberStartsAt(const std::string& text, size_t at) {
    if (text.size() > at && IsDigitChar(text[at])) return true;
    return text.size() > at + 1 && (text[at] == '-' || text[at] == '+') && IsDigitChar(text[at + 1]);
}

int64_t Smallest(uint8_t type) { return type == kTypeByte ? -128 : type == kTypeWord ? -32768 : INT32_MIN; }
uint64_t Largest(uint8_t type) { return type == kTypeByte ? 0xFF : type == kTypeWord ? 0xFFFF : 0xFFFFFFFFu; }

// What a number text from `at` on should give for a setting of `type`:
// an optional sign, then "0x" and hexadecimal digits or decimal digits, then
// nothing but spaces; the C library reads the digits.
struct Model {
    DataCommit::Action action;      // kNumber, kDoesNotFit or kUnreadable
    uint32_t number;
};

Model ModelNumber(const std::string& text, size_t at, uint8_t type) {
    const char* p = text.c_str() + at;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (!isxdigit(static_cast<unsigned char>(*p))) return Model{DataCommit::kUnreadable, 0};
    }
    const char* end = p;
    while (base == 16 ? isxdigit(static_cast<unsigned char>(*end)) : isdigit(static_cast<unsigned char>(*end))) ++end;
    std::string digits(p, end);
    for (const char* rest = end; *rest; ++rest)
        if (!isspace(static_cast<unsigned char>(*rest))) return Model{DataCommit::kDoesNotFit, 0};
    errno = 0;
    unsigned long long magnitude = strtoull(digits.c_str(), nullptr, base);
    if (errno == ERANGE) return Model{DataCommit::kDoesNotFit, 0};
    uint64_t limit = negative ? static_cast<uint64_t>(-Smallest(type)) : Largest(type);
    if (magnitude > limit) return Model{DataCommit::kDoesNotFit, 0};
    uint32_t value = static_cast<uint32_t>(magnitude);
    return Model{DataCommit::kNumber, static_cast<uint32_t>((negative ? 0u - value : value) & Largest(type))};
}

void CheckNumber(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    uint8_t letter = LetterType(text[0]);
    Require(commit.type == (letter ? letter : currentType), "the number has neither the letter's nor the setting's type");
    Require(IsNumberType(commit.type), "a number of no number type");
    Require(commit.number == CutToType(commit.number, commit.type), "the number is wider than its type");
    if (commit.action != DataCommit::kNumber) {
        Require(!commit.deleteFirst, "a refused number deletes");
        return;
    }
    Require(commit.deleteFirst == (currentType == kTypeString), "deleted first, or not, against the setting's type");

    // Typed again as letter and decimal digits, and as a negative number
    // where the type's signed range holds it, over a setting of any type.
    const char letters[] = {0, 'B', 'W', 0, 'D'};
    std::vector<std::string> again = {letters[commit.type] + std::to_string(commit.number)};
    uint32_t signBit = (Largest(commit.type) >> 1) + 1;
    if (commit.number & signBit)
        again.push_back(letters[commit.type] + std::string("-") + std::to_string((0u - commit.number) & Largest(commit.type)));
    for (const std::string& retypedText : again)
        for (uint8_t type : kCurrentTypes) {
            DataCommit retyped = DecideDataCommit(retypedText, type);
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
    Require(!NumberStartsAt(text, 0) || !IsNumberType(currentType), "a signed number over a number setting stored as text");
    Require(!letter || !NumberStartsAt(text, 1), "a letter and a number stored as text");
}

// The kind of result the first characters call for, and for a number what
// the model reads from them.
void CheckAction(const DataCommit& commit, const std::string& text, uint8_t currentType) {
    char first = text.empty() ? 0 : text[0];
    using A = DataCommit;
    uint8_t letter = LetterType(first);
    if (first == '"' || first == '\'') {
        Require(commit.action == A::kString, "a quoted text is not a string");
    } else if (letter && NumberStartsAt(text, 1)) {
        Model model = ModelNumber(text, 1, letter);
        Require(commit.action == model.action, "a letter's number decided against what its digits give");
        if (model.action == A::kNumber) Require(commit.number == model.number, "the number is not the one the digits give");
        Require(commit.type == letter, "a letter's number of another type");
    } else if (letter) {
        Require(commit.action == A::kWholeText, "a letter without a number is not stored whole");
    } else if (IsDigitChar(first) && currentType == kTypeString) {
        Require(commit.action == A::kWholeText, "digits over a STRING are not its whole text");
    } else if (IsDigitChar(first) && !IsNumberType(currentType)) {
        Require(commit.action == A::kNothing, "digits over a setting of no number type wrote something");
    } else if (NumberStartsAt(text, 0) && IsNumberType(currentType)) {
        Model model = ModelNumber(text, 0, currentType);
        Require(commit.action == model.action, "a number decided against what its sign and digits give");
        if (model.action == A::kNumber) Require(commit.number == model.number, "the number is not the one the digits give");
        Require(commit.type == currentType, "a plain number does not keep the setting's type");
    } else {
        Require(commit.action == A::kWholeText, "any other text is not stored whole");
    }
    if (commit.action == A::kUnreadable || commit.action == A::kNothing || commit.action == A::kDoesNotFit) {
        Require(!commit.deleteFirst, "a commit that writes nothing deletes");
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
        case DataCommit::kNumber:
        case DataCommit::kDoesNotFit:
        case DataCommit::kUnreadable: CheckNumber(commit, gText, gCurrentType); break;
        case DataCommit::kString: CheckString(commit, gText, gCurrentType); break;
        case DataCommit::kWholeText: CheckWholeText(commit, gText, gCurrentType); break;
        default: break;
    }
    return 0;
}

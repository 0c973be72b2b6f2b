#include "ui/edit/in_place_rules.h"

#include "db/records.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

DataCommit Nothing() { return DataCommit{DataCommit::kNothing, 0, 0, {}, false}; }

DataCommit String(const std::string& text, uint8_t currentType) {
    return DataCommit{DataCommit::kString, kTypeString, 0, text, currentType != kTypeString};
}

// Any other text: stored whole as a STRING.
DataCommit WholeText(const std::string& text, uint8_t currentType) {
    return DataCommit{DataCommit::kWholeText, kTypeString, 0, text, currentType != kTypeString};
}

DataCommit Refused(DataCommit::Action why, uint8_t type) { return DataCommit{why, type, 0, {}, false}; }

// The number from `from` on, for a setting of `type`; a string is replaced by
// a number, so it goes first.
DataCommit Number(const std::string& text, size_t from, uint8_t type, uint8_t currentType) {
    TypedNumber number = ReadTypedNumber(text.c_str() + from, type, NumberBase::kByPrefix);
    switch (number.result) {
        case TypedNumber::kFits:
            return DataCommit{DataCommit::kNumber, type, number.value, {}, currentType == kTypeString};
        case TypedNumber::kDoesNotFit: return Refused(DataCommit::kDoesNotFit, type);
        default: return Refused(DataCommit::kUnreadable, type);
    }
}

// A digit, or a sign and a digit, at `at`: where a number starts.
bool NumberStartsAt(const std::string& text, size_t at) {
    if (text.size() > at && IsDigit(text[at])) return true;
    return text.size() > at + 1 && (text[at] == '-' || text[at] == '+') && IsDigit(text[at + 1]);
}

// "B5", "W0x10", "d-2": a number stored with the type its letter names.
DataCommit LetterNumber(const std::string& text, uint8_t type, uint8_t currentType) {
    if (!NumberStartsAt(text, 1)) return WholeText(text, currentType);
    return Number(text, 1, type, currentType);
}

// "0x1F", "70000", "-2": a number that keeps the setting's type.
DataCommit PlainNumber(const std::string& text, uint8_t currentType) {
    if (currentType == kTypeString) return WholeText(text, currentType);
    if (!IsNumberType(currentType)) return Nothing();
    return Number(text, 0, currentType, currentType);
}

// The opening quote goes, and the last character too when it is the same quote.
DataCommit Quoted(const std::string& text, uint8_t currentType) {
    std::string inner = text.substr(1);
    if (!inner.empty() && inner.back() == text[0]) inner.pop_back();
    return String(inner, currentType);
}

}  // namespace

DataCommit DecideDataCommit(const std::string& text, uint8_t currentType) {
    char first = text.empty() ? 0 : text[0];
    switch (first) {
        case '"':
        case '\'':
            return Quoted(text, currentType);
        case 'B':
        case 'b':
            return LetterNumber(text, kTypeByte, currentType);
        case 'W':
        case 'w':
            return LetterNumber(text, kTypeWord, currentType);
        case 'D':
        case 'd':
            return LetterNumber(text, kTypeDword, currentType);
        default:
            if (IsDigit(first)) return PlainNumber(text, currentType);
            // A sign and a digit make a number only where the setting holds one.
            if (NumberStartsAt(text, 0) && IsNumberType(currentType)) return PlainNumber(text, currentType);
            return WholeText(text, currentType);
    }
}

#include "ui/edit/in_place_rules.h"

#include "db/number_text.h"
#include "db/records.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNumberType(uint8_t type) { return type == kTypeByte || type == kTypeWord || type == kTypeDword; }

DataCommit Nothing() { return DataCommit{DataCommit::kNothing, 0, 0, {}, false}; }

DataCommit String(const std::string& text, uint8_t currentType) {
    return DataCommit{DataCommit::kString, kTypeString, 0, text, currentType != kTypeString};
}

// Any other text: stored whole as a STRING.
DataCommit WholeText(const std::string& text, uint8_t currentType) {
    return DataCommit{DataCommit::kWholeText, kTypeString, 0, text, currentType != kTypeString};
}

DataCommit Number(uint8_t type, uint32_t number, uint8_t currentType) {
    // A string is replaced by a number of another type: it goes first.
    return DataCommit{DataCommit::kNumber, type, CutToType(number, type), {}, currentType == kTypeString};
}

DataCommit Unreadable() { return DataCommit{DataCommit::kUnreadable, 0, 0, {}, false}; }

// Digits as atoi reads them: from the start up to the first other character.
uint32_t LeadingNumber(const std::string& text, size_t from) {
    uint32_t number = 0;
    ReadDecimalNumber(text.c_str() + from, &number);
    return number;
}

bool HexPrefixAt(const std::string& text, size_t at) {
    return text.size() > at + 1 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

// "B5", "W0x10", "d70000": a number stored with the type its letter names.
DataCommit TypedNumber(const std::string& text, uint8_t type, uint8_t currentType) {
    if (HexPrefixAt(text, 1)) {
        uint32_t number = 0;
        if (!ReadHexNumber(text.c_str() + 3, &number)) return Unreadable();
        return Number(type, number, currentType);
    }
    if (text.size() > 1 && IsDigit(text[1])) return Number(type, LeadingNumber(text, 1), currentType);
    return WholeText(text, currentType);
}

// "0x1F", "70000": a number that keeps the setting's type.
DataCommit PlainNumber(const std::string& text, uint8_t currentType) {
    if (currentType == kTypeString) return WholeText(text, currentType);
    if (!IsNumberType(currentType)) return Nothing();
    if (HexPrefixAt(text, 0)) {
        uint32_t number = 0;
        if (!ReadHexNumber(text.c_str() + 2, &number)) return Unreadable();
        return Number(currentType, number, currentType);
    }
    return Number(currentType, LeadingNumber(text, 0), currentType);
}

// The opening quote goes, and the last character too when it is the same quote.
DataCommit Quoted(const std::string& text, uint8_t currentType) {
    std::string inner = text.substr(1);
    if (!inner.empty() && inner.back() == text[0]) inner.pop_back();
    return String(inner, currentType);
}

}  // namespace

uint32_t CutToType(uint32_t number, uint8_t type) {
    switch (type) {
        case kTypeByte: return number & 0xFFu;
        case kTypeWord: return number & 0xFFFFu;
        default: return number;
    }
}

DataCommit DecideDataCommit(const std::string& text, uint8_t currentType) {
    char first = text.empty() ? 0 : text[0];
    switch (first) {
        case '"':
        case '\'':
            return Quoted(text, currentType);
        case 'B':
        case 'b':
            return TypedNumber(text, kTypeByte, currentType);
        case 'W':
        case 'w':
            return TypedNumber(text, kTypeWord, currentType);
        case 'D':
        case 'd':
            return TypedNumber(text, kTypeDword, currentType);
        default:
            if (IsDigit(first)) return PlainNumber(text, currentType);
            return WholeText(text, currentType);
    }
}

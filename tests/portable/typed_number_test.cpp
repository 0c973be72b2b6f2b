// Numbers typed for a BYTE, WORD or DWORD setting: read whole, kept in the
// type's width, refused when they do not fit.
#include <gtest/gtest.h>

#include <string>

#include "db/records.h"
#include "ui/edit/in_place_rules.h"
#include "ui/edit/typed_number.h"

namespace {

const TypedNumber::Result kFits = TypedNumber::kFits;
const TypedNumber::Result kNoFit = TypedNumber::kDoesNotFit;
const TypedNumber::Result kNoDigits = TypedNumber::kNoDigits;

}  // namespace

TEST(TypedNumberTest, EachTypeTakesItsSignedAndUnsignedRange) {
    struct Case { const char* text; uint8_t type; TypedNumber::Result result; uint32_t value; };
    const Case cases[] = {
        {"255", kTypeByte, kFits, 255},           {"256", kTypeByte, kNoFit, 0},
        {"300", kTypeByte, kNoFit, 0},            {"-128", kTypeByte, kFits, 0x80},
        {"-129", kTypeByte, kNoFit, 0},           {"-1", kTypeByte, kFits, 0xFF},
        {"65535", kTypeWord, kFits, 65535},       {"65536", kTypeWord, kNoFit, 0},
        {"70000", kTypeWord, kNoFit, 0},          {"-32768", kTypeWord, kFits, 0x8000},
        {"-32769", kTypeWord, kNoFit, 0},         {"-1", kTypeWord, kFits, 0xFFFF},
        {"4294967295", kTypeDword, kFits, 0xFFFFFFFF}, {"4294967296", kTypeDword, kNoFit, 0},
        {"-2147483648", kTypeDword, kFits, 0x80000000}, {"-2147483649", kTypeDword, kNoFit, 0},
        {"-2", kTypeDword, kFits, 0xFFFFFFFE},    {"+7", kTypeDword, kFits, 7},
        {"99999999999999999999999", kTypeDword, kNoFit, 0},
        {"0", kTypeByte, kFits, 0},               {"-0", kTypeByte, kFits, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
        TypedNumber read = ReadTypedNumber(c.text, c.type, NumberBase::kDecimal);
        EXPECT_EQ(read.result, c.result);
        if (c.result == kFits) {
            EXPECT_EQ(read.value, c.value);
        }
    }
}

TEST(TypedNumberTest, TheWholeTextIsTheNumberInItsBase) {
    struct Case { const char* text; NumberBase base; TypedNumber::Result result; uint32_t value; };
    const NumberBase dec = NumberBase::kDecimal, hex = NumberBase::kHexadecimal, prefix = NumberBase::kByPrefix;
    const Case cases[] = {
        {"12abc", dec, kNoFit, 0},    {"12 ", dec, kFits, 12},       {" 12", dec, kFits, 12},
        {"12 3", dec, kNoFit, 0},     {"1F", dec, kNoFit, 0},        {"abc", dec, kNoDigits, 0},
        {"-", dec, kNoDigits, 0},     {"", dec, kNoDigits, 0},       {"0x10", dec, kNoFit, 0},
        {"ff", hex, kFits, 255},      {"0x10", hex, kFits, 16},      {"0X1f", hex, kFits, 31},
        {"-1", hex, kFits, 0xFFFF},   {"1FFFF", hex, kNoFit, 0},     {"12g", hex, kNoFit, 0},
        {"0x", hex, kNoDigits, 0},    {"g", hex, kNoDigits, 0},      {"FFFF\t", hex, kFits, 0xFFFF},
        {"0x1F", prefix, kFits, 31},  {"1F", prefix, kNoFit, 0},     {"-0x1", prefix, kFits, 0xFFFF},
        {"0755", prefix, kFits, 755}, {"0x", prefix, kNoDigits, 0},  {"0xz", prefix, kNoDigits, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" base " + std::to_string(static_cast<int>(c.base)));
        TypedNumber read = ReadTypedNumber(c.text, kTypeWord, c.base);
        EXPECT_EQ(read.result, c.result);
        if (c.result == kFits) {
            EXPECT_EQ(read.value, c.value);
        }
    }
}

TEST(TypedNumberTest, MessagesShowALongTextCut) {
    EXPECT_EQ(ShortenedForMessage("70000"), "70000");
    std::string longText(1000, '7');
    EXPECT_EQ(ShortenedForMessage(longText), std::string(40, '7') + "...");
}

TEST(InPlaceRulesTest, NumbersKeepTheirTypeAndRefuseWhatDoesNotFit) {
    using A = DataCommit;
    struct Case { const char* text; uint8_t current; A::Action action; uint8_t type; uint32_t number; bool deleteFirst; };
    const Case cases[] = {
        {"-2", kTypeDword, A::kNumber, kTypeDword, 0xFFFFFFFE, false},
        {"-1", kTypeWord, A::kNumber, kTypeWord, 0xFFFF, false},
        {"-128", kTypeByte, A::kNumber, kTypeByte, 0x80, false},
        {"+5", kTypeByte, A::kNumber, kTypeByte, 5, false},
        {"-0x10", kTypeWord, A::kNumber, kTypeWord, 0xFFF0, false},
        {"B-5", kTypeWord, A::kNumber, kTypeByte, 0xFB, false},
        {"w-1", kTypeString, A::kNumber, kTypeWord, 0xFFFF, true},
        {"D-2", kTypeByte, A::kNumber, kTypeDword, 0xFFFFFFFE, false},
        {"70 ", kTypeWord, A::kNumber, kTypeWord, 70, false},
        {"70000", kTypeWord, A::kDoesNotFit, kTypeWord, 0, false},
        {"300", kTypeByte, A::kDoesNotFit, kTypeByte, 0, false},
        {"-129", kTypeByte, A::kDoesNotFit, kTypeByte, 0, false},
        {"12abc", kTypeDword, A::kDoesNotFit, kTypeDword, 0, false},
        {"0x1FF", kTypeByte, A::kDoesNotFit, kTypeByte, 0, false},
        {"b300", kTypeDword, A::kDoesNotFit, kTypeByte, 0, false},
        {"W12abc", kTypeString, A::kDoesNotFit, kTypeWord, 0, false},
        {"d4294967296", kTypeDword, A::kDoesNotFit, kTypeDword, 0, false},
        // Still texts: a sign over a STRING, a sign without a digit, a leading space.
        {"-1", kTypeString, A::kWholeText, kTypeString, 0, false},
        {"-x", kTypeDword, A::kWholeText, kTypeString, 0, true},
        {"B-", kTypeDword, A::kWholeText, kTypeString, 0, true},
        {" 5", kTypeDword, A::kWholeText, kTypeString, 0, true},
        {"300", kTypeString, A::kWholeText, kTypeString, 0, false},
        {"\"300\"", kTypeByte, A::kString, kTypeString, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " over type " + std::to_string(c.current));
        DataCommit commit = DecideDataCommit(c.text, c.current);
        ASSERT_EQ(commit.action, c.action);
        EXPECT_EQ(commit.type, c.type);
        EXPECT_EQ(commit.deleteFirst, c.deleteFirst);
        if (c.action == A::kNumber) {
            EXPECT_EQ(commit.number, c.number);
        }
    }
}

// What a text typed over a setting's value stores, and how numbers are read.
#include <gtest/gtest.h>

#include "db/number_text.h"
#include "db/records.h"
#include "ui/edit/in_place_rules.h"

// Two tables are run through the number readers and through DecideDataCommit, which gets just the
// typed text and the type the setting has now and answers with an action, a type, a number or
// text, and whether the old setting is deleted first. Each row is one typed text with its expected
// outcome, and the trace names the row when a check fails. No database is needed, since the
// decision is a plain value that the tests compare field by field.
TEST(NumberTextTest, ReadsAsTheEditorsRead) {
    struct Case { const char* text; bool hex; bool read; uint32_t value; };
    // Reading stops at the first character that is no digit, so "12g" gives 0x12 and "12abc" gives
    // 12, but at least one digit is required. Values wrap to 32 bits: "-1" becomes 0xFFFFFFFF and
    // 4294967296, which is 2 to the 32nd, becomes 0. In "0x" the zero already counts as a digit,
    // so the read succeeds with 0.
    const Case cases[] = {
        {"ff", true, true, 255},        {"0x10", true, true, 16},      {"0X1f", true, true, 31},
        {"  1F", true, true, 31},       {"-1", true, true, 0xFFFFFFFF}, {"12g", true, true, 0x12},
        {"0x", true, true, 0},          {"g", true, false, 0},          {"", true, false, 0},
        {"300", false, true, 300},      {"-1", false, true, 0xFFFFFFFF}, {"+7", false, true, 7},
        {"12abc", false, true, 12},     {"4294967296", false, true, 0}, {"-", false, false, 0},
        {"abc", false, false, 0},       {" ", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.hex ? " hex" : " dec"));
        uint32_t value = 0;
        bool read = c.hex ? ReadHexNumber(c.text, &value) : ReadDecimalNumber(c.text, &value);
        EXPECT_EQ(read, c.read);
        // After a failed read only the return value is checked; the number is not part of what
        // this test fixes.
        if (read) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(InPlaceRulesTest, DataTextIsReadByItsFirstCharacters) {
    using A = DataCommit;
    struct Case {
        const char* text;
        uint8_t current;
        A::Action action;
        uint8_t type;
        uint32_t number;
        const char* stored;
        // True where the text turns a string into a number or another type into a string; a change
        // between number types, such as "B5" over a word, expects false.
        bool deleteFirst;
    };
    // A letter B, W or D in either case picks the type only when a number follows: "B5" is the
    // byte 5, while "Bob" and a lone "D" are stored as text. "0755" is decimal 755, not octal. "
    // 5" stays text although the decimal reader would not be asked to reject a blank before a
    // digit. "0x" is unreadable here although ReadHexNumber takes that text as 0, so the reader's
    // answer for the whole text cannot decide it.
    const Case cases[] = {
        {"7000", kTypeWord, A::kNumber, kTypeWord, 7000, "", false},
        {"B5", kTypeWord, A::kNumber, kTypeByte, 5, "", false},
        {"b200", kTypeWord, A::kNumber, kTypeByte, 200, "", false},
        {"D0x10", kTypeWord, A::kNumber, kTypeDword, 16, "", false},
        {"w0X1F", kTypeDword, A::kNumber, kTypeWord, 31, "", false},
        {"W12", kTypeString, A::kNumber, kTypeWord, 12, "", true},
        {"0x1F", kTypeDword, A::kNumber, kTypeDword, 31, "", false},
        {"0xFF", kTypeByte, A::kNumber, kTypeByte, 0xFF, "", false},
        {"0755", kTypeWord, A::kNumber, kTypeWord, 755, "", false},
        {"12", kTypeDword, A::kNumber, kTypeDword, 12, "", false},
        {"abc", kTypeDword, A::kWholeText, kTypeString, 0, "abc", true},
        {"-1", kTypeDword, A::kNumber, kTypeDword, 0xFFFFFFFF, "", false},
        {" 5", kTypeDword, A::kWholeText, kTypeString, 0, " 5", true},
        {"", kTypeDword, A::kWholeText, kTypeString, 0, "", true},
        {"Bob", kTypeByte, A::kWholeText, kTypeString, 0, "Bob", true},
        {"D", kTypeByte, A::kWholeText, kTypeString, 0, "D", true},
        {"123", kTypeString, A::kWholeText, kTypeString, 0, "123", false},
        {"0x10", kTypeString, A::kWholeText, kTypeString, 0, "0x10", false},
        {"\"quoted\"", kTypeString, A::kString, kTypeString, 0, "quoted", false},
        {"'open", kTypeString, A::kString, kTypeString, 0, "open", false},
        {"'both'", kTypeString, A::kString, kTypeString, 0, "both", false},
        {"'mixed\"", kTypeString, A::kString, kTypeString, 0, "mixed\"", false},
        {"\"", kTypeString, A::kString, kTypeString, 0, "", false},
        {"\"text\"", kTypeByte, A::kString, kTypeString, 0, "text", true},
        {"5", kTypeBlob, A::kNothing, 0, 0, "", false},
        {"0x", kTypeWord, A::kUnreadable, 0, 0, "", false},
        {"B0x", kTypeWord, A::kUnreadable, 0, 0, "", false},
        {"d0xz", kTypeWord, A::kUnreadable, 0, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " over type " + std::to_string(c.current));
        DataCommit commit = DecideDataCommit(c.text, c.current);
        // The action says which other fields have a meaning, so a wrong one ends the test before
        // they are compared.
        ASSERT_EQ(commit.action, c.action);
        EXPECT_EQ(commit.deleteFirst, c.deleteFirst);
        if (c.action == A::kNumber) {
            EXPECT_EQ(commit.type, c.type);
            EXPECT_EQ(commit.number, c.number);
        }
        // The type column of the string rows is not compared. A closing quote is dropped only if
        // it matches the opening one: 'mixed" keeps its last character.
        if (c.action == A::kString || c.action == A::kWholeText) {
            EXPECT_EQ(commit.text, c.stored);
        }
    }
}

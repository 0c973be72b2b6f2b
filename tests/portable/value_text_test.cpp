// The texts the settings list shows for each kind of value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/read_value.h"
#include "db/value_text.h"

namespace {

SettingValue Blob(const std::string& bytes) {
    SettingValue value{};
    value.type = kTypeBlob;
    value.blob.length = static_cast<uint16_t>(bytes.size());
    value.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    return value;
}

struct Shown {
    std::string data;
    std::string size;
};

Shown Show(const SettingValue& value) {
    std::vector<char> data(DataTextSize(value));
    char size[kSizeTextSize];
    EXPECT_TRUE(FormatValueData(value, data.data(), data.size()));
    EXPECT_TRUE(FormatValueSize(value, size, sizeof size));
    return Shown{data.data(), size};
}

}  // namespace

TEST(ValueTextTest, EveryTypeIsShownWithItsDataAndSize) {
    const std::string longText(600, 'x');
    // The bytes must outlive the values that point at them.
    static const std::string kTwoBytes("\x01\xAB", 2);
    static const std::string kNoBytes;
    struct Case {
        const char* what;
        SettingValue value;
        const char* type;
        std::string data;
        const char* size;
    };
    const Case cases[] = {
        {"byte 200", NumberValue(kTypeByte, 200), "BYTE", "0xC8 (200)", "0x0001 (1)"},
        {"byte 0", NumberValue(kTypeByte, 0), "BYTE", "0x00 (0)", "0x0001 (1)"},
        {"word 65535", NumberValue(kTypeWord, 65535), "WORD", "0xFFFF (65535)", "0x0002 (2)"},
        {"dword all bits", NumberValue(kTypeDword, 4294967295u), "DWORD", "0xFFFFFFFF (-1)", "0x0004 (4)"},
        {"dword top bit", NumberValue(kTypeDword, 0x80000000u), "DWORD", "0x80000000 (-2147483648)", "0x0004 (4)"},
        {"dword small", NumberValue(kTypeDword, 42), "DWORD", "0x0000002A (42)", "0x0004 (4)"},
        {"blob 1 171", Blob(kTwoBytes), "BLOB", "01 AB ", "0x0002 (2)"},
        {"empty blob", Blob(kNoBytes), "BLOB", "", "0x0000 (0)"},
        {"string abc", StringValue("abc"), "STRING", "\"abc\"", "0x0004 (4)"},
        {"empty string", StringValue(""), "STRING", "\"\"", "0x0001 (1)"},
        {"600 characters", StringValue(longText.c_str()), "STRING", "\"" + std::string(510, 'x'), "0x0259 (601)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shown shown = Show(c.value);
        EXPECT_STREQ(TypeName(c.value.type), c.type);
        EXPECT_EQ(shown.data, c.data);
        EXPECT_EQ(shown.size, c.size);
    }
}

TEST(ValueTextTest, LargestBlobFitsItsBufferWhole) {
    std::string bytes(65535, '\xFE');
    SettingValue value = Blob(bytes);
    Shown shown = Show(value);
    EXPECT_EQ(shown.data.size(), 3u * 65535);
    EXPECT_EQ(shown.data.substr(0, 6), "FE FE ");
    EXPECT_EQ(shown.size, "0xFFFF (65535)");
}

TEST(ValueTextTest, OtherTypeCodesShowNothing) {
    for (uint8_t type : {0, 3, 5, 253}) {
        SCOPED_TRACE(type);
        SettingValue value{};
        value.type = type;
        char buffer[16] = "unchanged";
        EXPECT_EQ(TypeName(type), nullptr);
        EXPECT_FALSE(FormatValueData(value, buffer, sizeof buffer));
        EXPECT_FALSE(FormatValueSize(value, buffer, sizeof buffer));
    }
}

TEST(ValueTextTest, BoundedFormattingCutsAndTerminates) {
    char buffer[8];
    FormatText(buffer, sizeof buffer, "%s", "far too long for it");
    EXPECT_STREQ(buffer, "far too");
    const std::string bytes("\x01\x02\x03\x04");
    SettingValue blob = Blob(bytes);
    FormatValueData(blob, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "01 02 ");
}

TEST(ValueTextTest, TranslatedFormatIsUsedOnlyWithTheSameConversions) {
    struct Case { const char* translated; const char* original; bool used; };
    const Case cases[] = {
        {"%s (Nicht geladen)", "%s (Unloaded)", true},
        {"(NICHT GELADEN) %s (%s)", "(UNLOADED) %s (%s)", true},
        {"%s %s %s", "%s (Unloaded)", false},
        {"%d (Unloaded)", "%s (Unloaded)", false},
        {"%n%s", "%s (Unloaded)", false},
        {"100%% %s", "%s (Unloaded)", true},
        {"kein Format", "%s (Unloaded)", false},
        {nullptr, "%s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.translated ? c.translated : "(none)");
        EXPECT_EQ(CheckedFormat(c.translated, c.original), c.used ? c.translated : c.original);
    }
}

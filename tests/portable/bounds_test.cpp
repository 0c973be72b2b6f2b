// Outside text at every buffer edge of the portable code: names up to the
// host's 255 bytes and past them, names of every byte, 64 KiB texts and the
// largest BLOB, through the formatting, reading, import, export, search,
// replace and known-module code. Each caller's buffer sits between guard
// bytes; the native build runs this under the address sanitizer as well.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/scratch_file.h"
#include "config/known_modules.h"
#include "db/names.h"
#include "db/value_text.h"
#include "ops/add_to_known_modules.h"
#include "ops/contact_label.h"
#include "search/matching.h"
#include "search/replace.h"
#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"
#include "watch/watch_list.h"

namespace {

// A caller's buffer of exactly the stated size between two runs of guard bytes.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size) : bytes_(size + 2 * kGuard, kGuardByte), size_(size) {}
    char* data() { return bytes_.data() + kGuard; }
    size_t size() const { return size_; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes_[i] != kGuardByte || bytes_[kGuard + size_ + i] != kGuardByte) return false;
        return true;
    }
    bool Terminated() const { return memchr(bytes_.data() + kGuard, 0, size_) != nullptr; }
    std::string Text() const { return std::string(bytes_.data() + kGuard, strnlen(bytes_.data() + kGuard, size_)); }

private:
    static constexpr size_t kGuard = 32;
    static constexpr char kGuardByte = '\xA5';
    std::vector<char> bytes_;
    size_t size_;
};

// Checks what any bounded fill must hold: nothing past the buffer, a zero inside it.
void ExpectSound(const GuardedBuffer& buffer) {
    EXPECT_TRUE(buffer.GuardsIntact()) << "written past a buffer of " << buffer.size();
    EXPECT_TRUE(buffer.Terminated()) << "no zero byte in a buffer of " << buffer.size();
}

// Every byte 0x01 to 0xFF once, in order.
std::string EveryByte() {
    std::string bytes;
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

std::string Repeat(size_t count, char c) { return std::string(count, c); }

// Upper-case hexadecimal with a space after every byte, as lists and exports show a BLOB.
std::string BlobText(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
        text.push_back(' ');
    }
    return text;
}

std::vector<uint8_t> CountingBytes(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

SettingValue StringOf(std::string& text) {
    SettingValue value{};
    value.type = kTypeString;
    value.text = &text[0];
    return value;
}

SettingValue BlobOf(std::vector<uint8_t>& bytes) {
    SettingValue value{};
    value.type = kTypeBlob;
    value.blob.length = static_cast<uint16_t>(bytes.size());
    value.blobBytes = bytes.data();
    return value;
}

class BoundsTest : public HostCoreTest {};

}  // namespace

// The settings list's Data cell: a STRING is cut at 511 characters, quotes
// included; a BLOB of any length fits the buffer its length asks for.
TEST_F(BoundsTest, DataTextsOfTheSettingsListAreCutAt511AndBlobsNever) {
    std::string s509 = Repeat(509, 's'), s510 = Repeat(510, 's'), s511 = Repeat(511, 's');
    std::string s64k = Repeat(65536, 'k'), bytes = EveryByte(), empty;
    std::vector<uint8_t> largest = CountingBytes(kMaxBlobLength), one = {0xAB}, none;
    struct Case {
        const char* what;
        SettingValue value;
        std::string data;
    } cases[] = {
        {"509 characters: whole, both quotes", StringOf(s509), "\"" + s509 + "\""},
        {"510 characters: the closing quote is cut", StringOf(s510), "\"" + s510},
        {"511 characters", StringOf(s511), "\"" + s510},
        {"64 KiB", StringOf(s64k), "\"" + Repeat(510, 'k')},
        {"bytes 0x01 to 0xFF", StringOf(bytes), "\"" + bytes + "\""},
        {"empty string", StringOf(empty), "\"\""},
        {"largest BLOB", BlobOf(largest), BlobText(largest)},
        {"one-byte BLOB", BlobOf(one), "AB "},
        {"empty BLOB", BlobOf(none), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBuffer buffer(DataTextSize(c.value));
        ASSERT_TRUE(FormatValueData(c.value, buffer.data(), buffer.size()));
        ExpectSound(buffer);
        EXPECT_EQ(buffer.Text(), c.data);
    }
}

// A buffer too small for a BLOB's text holds whole bytes only, never half of one.
TEST_F(BoundsTest, BlobTextInASmallerBufferEndsAtAWholeByte) {
    std::vector<uint8_t> bytes = CountingBytes(100);
    SettingValue value = BlobOf(bytes);
    const std::string whole = BlobText(bytes);
    struct Case {
        size_t size;
        size_t bytesShown;
    } cases[] = {{301, 100}, {300, 99}, {299, 99}, {298, 99}, {297, 98}, {4, 1}, {3, 0}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.size));
        GuardedBuffer buffer(c.size);
        FormatValueData(value, buffer.data(), buffer.size());
        ExpectSound(buffer);
        EXPECT_EQ(buffer.Text(), whole.substr(0, 3 * c.bytesShown));
    }
}

// The Size cell's 16 bytes hold every size the host can give a BLOB and a
// STRING far longer than 64 KiB; a size text of 16 characters and more is cut at 15.
TEST_F(BoundsTest, SizeTextsFitTheirSixteenBytes) {
    std::string s64k = Repeat(65536, 'k'), s99998 = Repeat(99998, 'n'), s999999 = Repeat(999999, 'm');
    std::vector<uint8_t> largest = CountingBytes(kMaxBlobLength);
    struct Case {
        const char* what;
        SettingValue value;
        std::string size;
    } cases[] = {
        {"64 KiB string", StringOf(s64k), "0x10001 (65537)"},
        {"99,998 characters: 15 characters, the most that fit", StringOf(s99998), "0x1869F (99999)"},
        {"999,999 characters: cut at 15", StringOf(s999999), "0xF4240 (100000"},
        {"largest BLOB", BlobOf(largest), "0xFFFF (65535)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBuffer buffer(kSizeTextSize);
        ASSERT_TRUE(FormatValueSize(c.value, buffer.data(), buffer.size()));
        ExpectSound(buffer);
        EXPECT_EQ(buffer.Text(), c.size);
    }
}

// The watch window shows a STRING whole and a BLOB whole in 3 x (length + 1) bytes.
TEST_F(BoundsTest, WatchDataIsNeverCut) {
    std::string s64k = Repeat(65536, 'w'), bytes = EveryByte();
    std::vector<uint8_t> largest = CountingBytes(kMaxBlobLength);
    SettingValue dword{};
    dword.type = kTypeDword;
    dword.dwordValue = 0x80000000u;
    struct Case {
        const char* what;
        SettingValue value;
        std::string data;
    } cases[] = {
        {"64 KiB string", StringOf(s64k), s64k},
        {"bytes 0x01 to 0xFF", StringOf(bytes), bytes},
        {"largest BLOB", BlobOf(largest), BlobText(largest)},
        {"widest DWORD text", dword, "0x80000000 (-2147483648)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedBuffer buffer(WatchDataSize(c.value));
        ASSERT_TRUE(FormatWatchData(c.value, buffer.data(), buffer.size()));
        ExpectSound(buffer);
        EXPECT_EQ(buffer.Text(), c.data);
    }
}

// Contact labels: the protocol name is read into 64 bytes and the nick into
// 256, the whole label formatted into 1024.
TEST_F(BoundsTest, ContactLabelsAreCutWhereTheirBuffersEnd) {
    const std::string nick255 = Repeat(255, 'n');
    const std::string nick300 = Repeat(300, 'n');
    struct Case {
        const char* what;
        std::string protocol;      // "Protocol"/"p"
        std::string nick;          // "Nick" in the module the protocol names, when given
        std::string label;
    } cases[] = {
        {"protocol of 63 characters", Repeat(63, 'p'), "ann", "(UNLOADED) ann (" + Repeat(63, 'p') + ")"},
        // The 64th character is dropped, so the nick is read from the module the cut name names.
        {"protocol of 64 characters", Repeat(64, 'p'), "", "(UNLOADED) cut (" + Repeat(63, 'p') + ")"},
        {"protocol of 65 characters", Repeat(65, 'p'), "", "(UNLOADED) cut (" + Repeat(63, 'p') + ")"},
        {"nick of 255 characters", "P", nick255, "(UNLOADED) " + nick255 + " (P)"},
        {"nick of 300 characters", "P", nick300, "(UNLOADED) " + nick255 + " (P)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "CList", "MyHandle", "shown");
        hostcall::WriteString(contact, "Protocol", "p", c.protocol.c_str());
        hostcall::WriteString(contact, Repeat(63, 'p').c_str(), "Nick", "cut");
        if (!c.nick.empty()) hostcall::WriteString(contact, c.protocol.c_str(), "Nick", c.nick.c_str());
        GuardedBuffer label(kContactLabelSize);
        ContactLabel(contact, label.data(), label.size());
        ExpectSound(label);
        EXPECT_EQ(label.Text(), c.label);
    }
}

TEST_F(BoundsTest, ContactLabelIsCutAt1023Characters) {
    HostContact contact = hostcall::AddContact();
    const std::string name = Repeat(255, 'a');
    hostcall::WriteString(contact, "CList", "MyHandle", name.c_str());
    // The label's length is set by the translated format's own text.
    for (size_t extra : {1023u - 255u - 1u, 1023u - 255u, 1023u - 255u + 1u, 2000u}) {
        SCOPED_TRACE("label of " + std::to_string(255 + extra) + " characters");
        const std::string format = Repeat(extra, 'f') + "%s";
        host::ClearTranslations();
        host::AddTranslation("%s (Unloaded)", format.c_str());
        GuardedBuffer label(kContactLabelSize);
        ContactLabel(contact, label.data(), label.size());
        ExpectSound(label);
        EXPECT_EQ(label.Text(), (Repeat(extra, 'f') + name).substr(0, 1023));
    }
}

// The Find dialog reads at most 255 characters; the pattern keeps them all.
TEST_F(BoundsTest, SearchPatternHoldsTheDialogsWholeText) {
    for (size_t length : {254u, 255u, 256u, 4096u}) {
        SCOPED_TRACE("search text of " + std::to_string(length));
        std::string text = Repeat(length, 'q');
        SearchPattern pattern;
        memset(&pattern, 0x5A, sizeof pattern);
        MakeSearchPattern(text.c_str(), kSearchCaseSensitive | kSearchInAny, &pattern);
        size_t kept = length < 255 ? length : 255;
        EXPECT_EQ(pattern.length, kept);
        EXPECT_EQ(std::string(pattern.text), text.substr(0, kept));
        EXPECT_TRUE(MatchesText(pattern, text.c_str()));
    }
}

// Known-module names from "CoreModules" and "KnownModules" are carried whole,
// however long, rather than cut at the 64 bytes a short name needs.
TEST_F(BoundsTest, KnownModuleNamesAreKeptWholeAtEveryLength) {
    std::vector<std::string> names;
    for (size_t length : {63u, 64u, 65u, 127u, 128u, 255u, 256u, 4095u}) names.push_back(Repeat(length, 'k'));
    names.push_back("with\\ space");       // "\ " is one space
    std::string text;
    for (const std::string& name : names) text += name + ", ";
    std::vector<std::string> parsed;
    ParseCoreModules(text.c_str(), [](const char* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
    }, &parsed);
    names.back() = "with space";
    EXPECT_EQ(parsed, names);
}

// The lists of other plug-ins in "KnownModules" are split from a copy of
// their own length: a 64 KiB list and names of 255 bytes go in whole.
TEST_F(BoundsTest, KnownModulesListsOfAnyLengthAreReadWhole) {
    std::vector<std::string> names = {Repeat(255, 'a'), EveryByte().substr(0x20, 0x2b - 0x20)};   // "!" to "+"
    std::string big;
    for (int i = 0; big.size() < 65536; ++i) {
        names.push_back("m" + std::to_string(i));
        big += names.back() + ",";
    }
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "first", (names[0] + " " + names[1]).c_str()), 0);
    ASSERT_EQ(hostcall::WriteString(0, "KnownModules", "big", big.c_str()), 0);
    ReadKnownModulesLists();
    EXPECT_EQ(KnownModuleCount(), static_cast<int>(std::min<size_t>(names.size(), kMaxKnownModules)));
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(kMaxKnownModules); ++i)
        EXPECT_TRUE(IsKnownModule(names[i].c_str())) << names[i].substr(0, 16);
    EXPECT_FALSE(IsKnownModule(names[0].substr(0, 254).c_str()));
    FreeKnownModules();
}

// "Add To Known Modules" writes each space as "\ ", so a long name with
// spaces reads back from "CoreModules" whole.
TEST_F(BoundsTest, AddedKnownModuleReadsBackWholeFromCoreModules) {
    const std::string names[] = {Repeat(255, 'x'), "a b", " lead", "trail ", std::string(250, ' ') + "z",
                                 "back\\slash", "quote\"d", "eq=ual", "brack]et"};
    for (const std::string& name : names) AddToKnownModules(name.c_str());
    hostcall::Copy stored = hostcall::Get(0, "Korvane", "CoreModules");
    ASSERT_EQ(stored.type, kTypeString);
    std::vector<std::string> parsed;
    ParseCoreModules(stored.bytes.c_str(), [](const char* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
    }, &parsed);
    EXPECT_EQ(parsed, std::vector<std::string>(std::begin(names), std::end(names)));
    for (const std::string& name : names) EXPECT_TRUE(IsKnownModule(name.c_str())) << name;
    FreeKnownModules();
}

// The import takes names whole up to the host's 255 bytes; a longer name is
// refused by the host and nothing else is written for it.
TEST_F(BoundsTest, ImportTakesNamesWholeUpToTheHostsLimit) {
    const std::string m255 = Repeat(255, 'M'), s255 = Repeat(255, 'S'), value = Repeat(65536, 'v');
    std::string text = "[" + m255 + "]\r\n" + s255 + "=s" + value + "\r\n" + Repeat(256, 'T') + "=b1\r\n\r\n[" +
                       Repeat(256, 'N') + "]\r\nx=b1\r\n";
    ImportSettingsText(0, &text[0]);
    hostcall::Copy stored = hostcall::Get(0, m255.c_str(), s255.c_str());
    EXPECT_EQ(stored.type, kTypeString);
    EXPECT_EQ(stored.bytes, value);
    EXPECT_EQ(hostcall::SettingNames(0, m255.c_str()), std::vector<std::string>{s255});
    EXPECT_EQ(hostcall::ModuleNames(), std::vector<std::string>{m255});
}

// Names and values of every byte the format can carry go out and come back
// unchanged; the names the format cannot carry are cut where it says.
TEST_F(BoundsTest, ExportedNamesOfEveryByteImportBack) {
    std::string every = EveryByte();
    std::string carried;        // a line break would end the line, "=" would end the name
    for (char c : every)
        if (c != '\r' && c != '\n' && c != '=') carried.push_back(c);
    struct Case {
        const char* what;
        std::string module, setting;
        std::string importedModule, importedSetting;
        std::string valuePrefix;    // what a cut name leaves in front of the value
    } cases[] = {
        {"every byte in the setting name", "M", "x" + carried, "M", "x" + carried, ""},
        {"every byte but ']' in the module name", "m" + carried.substr(0, carried.find(']')) + carried.substr(carried.find(']') + 1), "s",
         "m" + carried.substr(0, carried.find(']')) + carried.substr(carried.find(']') + 1), "s", ""},
        {"255-byte names with spaces and quotes", std::string(253, ' ') + "\"'", "'\" " + std::string(252, 'q'),
         std::string(253, ' ') + "\"'", "'\" " + std::string(252, 'q'), ""},
        {"a ']' cuts the module name", "left]right", "s", "left", "s", ""},
        {"a '=' cuts the setting name", "M", "key=s", "M", "key", "=s"},
        {"the default names", "(Default)", "(Default)", "(Default)", "(Default)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        ASSERT_EQ(hostcall::WriteString(0, c.module.c_str(), c.setting.c_str(), every.c_str()), 0);
        NameList modules;
        ASSERT_TRUE(ListModules(&modules));
        FILE* file = ScratchFile();
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(WriteSettingsText(kWholeDatabase, nullptr, modules, file));
        FreeNameList(&modules);
        long length = ftell(file);
        rewind(file);
        std::string exported(static_cast<size_t>(length), '\0');
        ASSERT_EQ(fread(&exported[0], 1, exported.size(), file), exported.size());
        fclose(file);
        host::DbClear();
        ImportSettingsText(0, &exported[0]);
        hostcall::Copy stored = hostcall::Get(0, c.importedModule.c_str(), c.importedSetting.c_str());
        EXPECT_EQ(stored.type, kTypeString);
        // Line breaks in a value travel as 02 and 03 and come back as line breaks.
        std::string expected = c.valuePrefix + every;
        for (char& b : expected) {
            if (b == '\x02') b = '\r';
            if (b == '\x03') b = '\n';
        }
        EXPECT_EQ(stored.bytes, expected);
    }
}

TEST_F(BoundsTest, LargestBlobIsExportedWhole) {
    std::vector<uint8_t> bytes = CountingBytes(kMaxBlobLength);
    ASSERT_EQ(hostcall::WriteBlob(0, "M", "b", std::string(bytes.begin(), bytes.end())), 0);
    NameList modules;
    ASSERT_TRUE(ListModules(&modules));
    FILE* file = ScratchFile();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(WriteSettingsText(0, "M", modules, file));
    FreeNameList(&modules);
    long length = ftell(file);
    rewind(file);
    std::string exported(static_cast<size_t>(length), '\0');
    ASSERT_EQ(fread(&exported[0], 1, exported.size(), file), exported.size());
    fclose(file);
    EXPECT_EQ(exported, "CONTACT: Settings\r\n[M]\r\nb=B" + BlobText(bytes) + "\r\n\r\n\r\n");
}

// Replacement texts of any length, growing and shrinking a 64 KiB value.
TEST_F(BoundsTest, ReplacedTextsHaveExactlyTheirLength) {
    struct Case {
        const char* what;
        std::string value, find, replacement, result;
    } cases[] = {
        {"64 KiB of one letter doubled", Repeat(65536, 'a'), "a", "bb", Repeat(131072, 'b')},
        {"64 KiB halved", Repeat(65536, 'a'), "aa", "c", Repeat(32768, 'c')},
        {"511 characters by 511", Repeat(511, 'f') + "|", Repeat(511, 'f'), Repeat(511, 'r'), Repeat(511, 'r') + "|"},
        {"find longer than the value", "short", Repeat(511, 's'), "x", "short"},
        {"every byte", EveryByte(), "\x7f", Repeat(3, '\xff'), EveryByte().replace(126, 1, Repeat(3, '\xff'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char* text = BuildReplacedText(c.value.c_str(), c.find.c_str(), c.replacement.c_str());
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.result);
        free(text);
    }
}

// The watch list keeps the names it is given, of any length the host holds.
TEST_F(BoundsTest, WatchesKeepNamesWhole) {
    const std::string module = Repeat(255, 'm'), setting = EveryByte();
    ASSERT_EQ(hostcall::WriteByte(0, module.c_str(), setting.c_str(), 1), 0);
    ASSERT_EQ(AddWatch(0, module.c_str(), setting.c_str()), 1);
    int found = FindWatch(0, module.c_str(), setting.c_str());
    ASSERT_NE(found, kNoWatch);
    EXPECT_EQ(FindWatch(0, module.substr(0, 254).c_str(), setting.c_str()), kNoWatch);
    EXPECT_EQ(FindWatch(0, module.c_str(), setting.substr(0, 254).c_str()), kNoWatch);
    RemoveAllWatches();
}

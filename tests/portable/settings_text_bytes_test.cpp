// The settings text reader over raw bytes: BLOB lines, bytes that text mode
// would have eaten (1A, NUL), byte-order marks, the report of skipped lines,
// text arriving in pieces of any size, the reader's memory on a large text,
// and export then import of edge values byte for byte.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/exported_text.h"
#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"

namespace {

// Raw bytes go through the settings text reader, either as one block or through a read callback,
// and the tests compare the resulting database and the ImportReport with what each text should
// give. Dump turns the whole database into sorted lines, so two states can be compared at once.
// Most tests loop over a table of cases and clear the database before each one, since settings
// left by an earlier case would spoil the counts.
class SettingsTextBytesTest : public HostCoreTest {};

// Two upper-case digits per byte with no separator, so 0x4B becomes "4B". The loop variable is
// unsigned because a negative char would index outside the digits.
std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

// Every setting of the database with its type and every byte of its value,
// sorted; contacts by position (0 the NULL contact).
std::vector<std::string> Dump() {
    // Contacts are named by their position and not by their handle, so a dump taken before a clear
    // can be compared with one taken after the contacts were made again. The NULL contact is put
    // in front to hold position 0.
    std::vector<HostContact> contacts = hostcall::Contacts();
    contacts.insert(contacts.begin(), 0);
    std::vector<std::string> lines;
    for (size_t i = 0; i < contacts.size(); ++i) {
        for (const std::string& module : hostcall::ModuleNames()) {
            for (const std::string& setting : hostcall::SettingNames(contacts[i], module.c_str())) {
                hostcall::Copy value = hostcall::Get(contacts[i], module.c_str(), setting.c_str());
                bool bytes = value.type == kTypeString || value.type == kTypeBlob;
                // Module and setting names are in hex too, so control bytes in them stay visible.
                // Setting "k" of module "Kept", a BYTE of 1, becomes "0/4B657074/6B=1:1".
                lines.push_back(std::to_string(i) + "/" + Hex(module) + "/" + Hex(setting) + "=" +
                                std::to_string(value.type) + ":" +
                                (bytes ? Hex(value.bytes) : std::to_string(value.number)));
            }
        }
    }
    // Sorting takes the host's order of listing out of the comparison.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The size is passed along, so a NUL in the text does not cut it short.
ImportReport Import(const std::string& bytes) { return ImportSettingsBytes(0, bytes.data(), bytes.size()); }

// Hands the bytes out a few at a time, as a slow file would.
struct Trickle {
    const std::string* bytes;
    size_t at;
    // The most bytes given out by one read, whatever room the reader offers.
    size_t piece;
};

// Each call gives the smallest of the room in the buffer, the piece size and the bytes left, then
// moves on by that much. At the end of the text nothing is left and it returns 0.
long ReadTrickle(void* source, char* buffer, size_t size) {
    Trickle* trickle = static_cast<Trickle*>(source);
    size_t count = std::min({size, trickle->piece, trickle->bytes->size() - trickle->at});
    std::copy_n(trickle->bytes->data() + trickle->at, count, buffer);
    trickle->at += count;
    return static_cast<long>(count);
}

}  // namespace

TEST_F(SettingsTextBytesTest, BlobLinesAreHexPairsSeparatedBySingleSpaces) {
    std::string largest, largestText;
    // Steps of 7 go through all 256 byte values before repeating, so a dropped or shifted byte
    // changes the value. A run of equal bytes would hide a shift.
    for (uint32_t i = 0; i < kMaxBlobLength; ++i) {
        largest += static_cast<char>(i * 7);
        // The space after each pair stays on the last one too, so adding "00" below makes a
        // well-formed value that is wrong only in its length.
        largestText += Hex(std::string(1, static_cast<char>(i * 7))) + " ";
    }
    struct Case { const char* what; std::string value; bool imported; std::string bytes; };
    const Case cases[] = {
        {"as exported", "01 0A FF ", true, std::string("\x01\x0A\xFF", 3)},
        {"without the last space", "01 0A FF", true, std::string("\x01\x0A\xFF", 3)},
        {"lower-case digits", "ab cd", true, "\xAB\xCD"},
        {"a NUL byte", "00", true, std::string(1, '\0')},
        {"empty", "", true, ""},
        {"the largest", largestText, true, largest},
        {"one byte too many", largestText + "00", false, ""},
        {"a single digit", "1", false, ""},
        {"an odd last digit", "01 0", false, ""},
        {"two spaces", "01  02", false, ""},
        {"two trailing spaces", "01  ", false, ""},
        {"a leading space", " 01", false, ""},
        {"no space between pairs", "0102", false, ""},
        {"a letter past F", "0G", false, ""},
        {"a lone space", " ", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        ImportReport report = Import("[M]\r\nbefore=b1\r\nx=B" + c.value + "\r\nafter=b2\r\n");
        hostcall::Copy value = hostcall::Get(0, "M", "x");
        if (c.imported) {
            EXPECT_EQ(value.type, kTypeBlob);
            EXPECT_EQ(value.bytes, c.bytes);
        } else {
            EXPECT_NE(value.result, 0) << "no setting written";
        }
        EXPECT_EQ(hostcall::SettingNames(0, "M").size(), c.imported ? 3u : 2u);
        EXPECT_EQ(report.written, c.imported ? 3u : 2u);
        EXPECT_EQ(report.skipped, c.imported ? 0u : 1u);
        EXPECT_EQ(report.firstSkippedLine, c.imported ? 0u : 3u);
    }
}

TEST_F(SettingsTextBytesTest, EveryByteOfALineIsTakenAsItStands) {
    // The names in settings are in the order they are written, which is why some cases list "z"
    // before "s".
    struct Case { const char* what; std::string bytes; std::vector<std::string> settings; std::string s; uint32_t skipped; };
    // Texts with a NUL are built with an explicit length, as the literal would otherwise end
    // there. Literals are split after \x1A because a following "b" would be read as part of the
    // hex escape. A NUL ends the value at "ab" without the line being skipped, while one inside a
    // name makes the line count as skipped.
    const Case cases[] = {
        {"1A inside a value", std::string("[M]\r\ns=sa\x1A" "b\r\nz=b2\r\n"), {"s", "z"}, "a\x1A" "b", 0},
        {"1A at the start of a line", std::string("[M]\r\n\x1As=sx\r\ns=sy\r\n"), {"\x1As", "s"}, "y", 0},
        {"NUL inside a value", std::string("[M]\r\ns=sab\0cd\r\nz=b2\r\n", 20), {"s", "z"}, "ab", 0},
        {"NUL inside a name", std::string("[M]\r\nab\0c=s1\r\nz=b2\r\ns=sk\r\n", 26), {"z", "s"}, "k", 1},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[M]\r\ns=sok\r\n", {"s"}, "ok", 0},
        {"UTF-8 mark only at the start", "[M]\r\ns=s\xEF\xBB\xBF\r\n", {"s"}, "\xEF\xBB\xBF", 0},
        {"lines ended by LF", "[M]\ns=sx\nz=b2\n", {"s", "z"}, "x", 0},
        {"lines ended by CR", "[M]\rs=sx\rz=b2\r", {"s", "z"}, "x", 0},
        {"no end on the last line", "[M]\r\nz=b2\r\ns=sx", {"z", "s"}, "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        ImportReport report = Import(c.bytes);
        EXPECT_EQ(hostcall::SettingNames(0, "M"), c.settings);
        EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, c.s);
        EXPECT_EQ(report.skipped, c.skipped);
        // A byte-order mark left in front of "[M]" would spoil the module line, so exactly this
        // one module must exist.
        EXPECT_EQ(hostcall::ModuleNames(), std::vector<std::string>{"M"});
    }
}

TEST_F(SettingsTextBytesTest, Utf16TextIsRefusedBeforeAnythingIsWritten) {
    // An octal escape takes at most three digits, so \0001 is a NUL followed by the character 1.
    // The last case holds the mark alone, which is enough for a refusal.
    const std::string kCases[] = {
        std::string("\xFF\xFE[\0M\0]\0\r\0\n\0x\0=\0b\0001\0", 20),
        std::string("\xFE\xFF\0[\0M\0]\0\r\0\n\0x\0=\0b\0001", 20),
        std::string("\xFF\xFE", 2),
    };
    for (const std::string& bytes : kCases) {
        SCOPED_TRACE(Hex(bytes));
        host::DbClear();
        // This setting is there beforehand, so the dump shows both that nothing was added and that
        // nothing was lost.
        hostcall::WriteByte(0, "Kept", "k", 1);
        ImportReport report = Import(bytes);
        EXPECT_TRUE(report.wideText);
        EXPECT_EQ(report.written, 0u);
        EXPECT_EQ(Dump(), std::vector<std::string>{"0/4B657074/6B=1:1"});
        EXPECT_TRUE(hostcall::Contacts().empty());
    }
}

TEST_F(SettingsTextBytesTest, TheReportCountsSkippedLinesAndNamesTheFirstAsAnEditorNumbersIt) {
    // Lines are numbered from 1, and first is 0 when none was skipped.
    struct Case { const char* what; std::string text; uint32_t written, skipped, first; };
    const Case cases[] = {
        {"nothing skipped", "Settings\r\nCONTACT: x\r\n[M]\r\n\r\n  \r\nx=b1\r\n", 1, 0, 0},
        {"setting before any module", "x=b1\r\n[M]\r\ny=b2\r\n", 1, 1, 1},
        {"an empty module", "[]\r\nx=b1\r\n", 0, 1, 2},
        {"numbers without an integer", "[M]\r\na=b1\r\nb=b\r\nc=wabc\r\nd=d2\r\n", 2, 2, 3},
        {"a malformed BLOB", "[M]\r\n\r\n\r\nb=B0\r\n", 0, 1, 4},
        {"unknown letters and text", "[M]\r\nx=q1\r\nhello\r\n=b1\r\n", 0, 3, 2},
        {"blank lines counted, LF", "[M]\n\n\nbad\nx=b1\n", 1, 1, 4},
        {"blank lines counted, CR", "[M]\r\r\rbad\rx=b1\r", 1, 1, 4},
        {"CR LF is one end, LF CR two", "[M]\r\n\n\rbad\r\n", 0, 1, 4},
        {"a name the host refuses", "[M]\r\n" + std::string(256, 'n') + "=b1\r\nok=b1\r\n", 1, 1, 2},
        {"comments are not skipped lines", "[M]\r\n; delete [M] x\r\n;\r\nx=b1\r\n", 1, 0, 0},
        {"a ';' line with '=' is a setting", "[M]\r\n;x=b1\r\n; y\r\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        ImportReport report = Import(c.text);
        EXPECT_EQ(report.written, c.written);
        EXPECT_EQ(report.skipped, c.skipped);
        EXPECT_EQ(report.firstSkippedLine, c.first);
        EXPECT_FALSE(report.wideText);
        EXPECT_FALSE(report.readFailed);
    }
}

TEST_F(SettingsTextBytesTest, TextInPiecesOfAnySizeImportsAsTextInOnePiece) {
    std::string text = "\xEF\xBB\xBFSettings\r\n[M]\r\nb=B01 02\r\n\r\nbad\r\nCONTACT: c\r\n[N]\rs=sx\x02\x03y\n";
    // This value is longer than three pieces, so the reader has to join it from several reads. The
    // final "x" has no line end and must still be counted.
    text += "long=s" + std::string(3 * kImportPieceSize, 'L') + "\r\nafter=w7\r\nx";
    host::DbClear();
    ImportReport whole = Import(text);
    std::vector<std::string> expected = Dump();
    // The four are "b", "s", "long" and "after"; without this check two empty dumps would compare
    // equal.
    ASSERT_EQ(expected.size(), 4u);
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, kImportPieceSize - 1, kImportPieceSize + 1}) {
        SCOPED_TRACE(piece);
        host::DbClear();
        Trickle trickle = {&text, 0, piece};
        ImportReport report = ImportSettingsStream(0, ReadTrickle, &trickle);
        EXPECT_EQ(Dump(), expected);
        EXPECT_EQ(report.written, whole.written);
        EXPECT_EQ(report.skipped, whole.skipped);
        EXPECT_EQ(report.firstSkippedLine, 5u);
        EXPECT_EQ(report.skipped, 2u);   // "bad" and the last line "x"
    }
}

namespace {

// A text of many megabytes made as it is read, never held whole: lines of
// ordinary settings, and every so often one long line.
struct LargeText {
    // The count includes the "[M]" line, which is given first.
    size_t lines;           // setting lines still to give
    size_t longEvery;       // one long line among so many; 0 none
    size_t longLength;      // the long line's value text
    // The line being handed out now; at is the offset of its first byte not yet given.
    std::string pending;
    size_t at;
    // Lines made so far, which also serves as the number of the current line.
    size_t given;
    size_t longest;         // the longest line given, with its line end
};

// Fills the buffer completely while lines remain, making the next line only when the pending one
// is used up. A line may be cut by the end of the buffer; the next call goes on from its offset.
// It returns 0 once no lines are left.
long ReadLargeText(void* source, char* buffer, size_t size) {
    LargeText* text = static_cast<LargeText*>(source);
    size_t count = 0;
    while (count < size) {
        if (text->at == text->pending.size()) {
            if (text->lines == 0) break;
            --text->lines;
            ++text->given;
            text->at = 0;
            if (text->given == 1) {
                text->pending = "[M]\r\n";
            } else if (text->longEvery && text->given % text->longEvery == 0) {
                // The line number in the name gives each long line a setting of its own.
                text->pending = "long" + std::to_string(text->given) + "=s" + std::string(text->longLength, 'v') + "\r\n";
            } else {
                // The names repeat after 1000, so the database stays small while the text grows.
                // Later lines overwrite earlier values and still count as written.
                text->pending = "s" + std::to_string(text->given % 1000) + "=sa value of some length\r\n";
            }
            // Recorded for the test, which measures the reader's largest buffer against it.
            text->longest = std::max(text->longest, text->pending.size());
        }
        size_t take = std::min(size - count, text->pending.size() - text->at);
        std::copy_n(text->pending.data() + text->at, take, buffer + count);
        text->at += take;
        count += take;
    }
    return static_cast<long>(count);
}

}  // namespace

TEST_F(SettingsTextBytesTest, TheReadersBufferStaysUnderTwiceTheLongestLineWhateverTheTextsSize) {
    struct Case { const char* what; size_t lines, longEvery, longLength; };
    const Case cases[] = {
        // About 20 MiB of short lines (300 pieces): one piece is all the reader holds.
        {"short lines", 600'000, 0, 0},
        // About 20 MiB with a line of half a MiB every 25 lines.
        {"long lines among short ones", 1'000, 25, 1 << 19},
        {"lines just over a piece", 3'000, 3, kImportPieceSize + 3},
    };
    // For the second case the longest line is "long1000=s", 524288 characters and CR LF, 524300
    // bytes in all, so the buffer may reach at most 1048600.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        LargeText text = {c.lines, c.longEvery, c.longLength, std::string(), 0, 0, 0};
        ImportReport report = ImportSettingsStream(0, ReadLargeText, &text);
        EXPECT_EQ(report.skipped, 0u);
        // One line of the text is the module header, which is not a setting.
        EXPECT_EQ(report.written, c.lines - 1);
        if (c.longEvery == 0) {
            // Equality shows that the buffer never grew beyond its one piece in the whole run.
            EXPECT_EQ(report.largestBuffer, kImportPieceSize);
        } else {
            EXPECT_GT(report.largestBuffer, text.longest) << "a long line is held whole";
            EXPECT_LE(report.largestBuffer, 2 * text.longest);
        }
    }
}

TEST_F(SettingsTextBytesTest, ExportThenImportGivesBackEveryTypeAndByte) {
    std::string every;
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    std::string everyText;        // every byte a STRING carries through the format (02 and 03 stand for line breaks)
    // NUL is left out because the value is written as a C string and would end there. 02 and 03
    // are left out because the format reads them back as CR and LF.
    for (int i = 4; i < 256; ++i) everyText += static_cast<char>(i);
    everyText += "\x01";
    struct Case { const char* setting; uint8_t type; uint32_t number; std::string bytes; };
    // The numbers are the ends of each type's range, with a DWORD that has only its top bit set,
    // since the format writes DWORDs signed. The last name starts with 1A, so names are covered as
    // well as values.
    const Case cases[] = {
        {"byte0", kTypeByte, 0, ""},          {"byte255", kTypeByte, 255, ""},
        {"word0", kTypeWord, 0, ""},          {"word65535", kTypeWord, 65535, ""},
        {"dword0", kTypeDword, 0, ""},        {"dwordMax", kTypeDword, 0xFFFFFFFFu, ""},
        {"dwordSign", kTypeDword, 0x80000000u, ""},
        {"emptyString", kTypeString, 0, ""},  {"everyChar", kTypeString, 0, everyText},
        {"lineBreaks", kTypeString, 0, "\r\n\r\r\n\n"},
        {"ctrlZ", kTypeString, 0, "before\x1A" "after"},
        {"emptyBlob", kTypeBlob, 0, ""},      {"everyByte", kTypeBlob, 0, every},
        {"nulBlob", kTypeBlob, 0, std::string(3, '\0')},
        {"largestBlob", kTypeBlob, 0, std::string(kMaxBlobLength, '\xA5')},
        {"\x1A" "name", kTypeByte, 1, ""},
    };
    // Every case is written both to a real contact and to the NULL contact, so the export has two
    // blocks to keep apart.
    HostContact contact = hostcall::AddContact();
    for (HostContact c : {static_cast<HostContact>(0), contact}) {
        for (const Case& v : cases) {
            if (v.type == kTypeString) hostcall::WriteString(c, "Edge", v.setting, v.bytes.c_str());
            else if (v.type == kTypeBlob) hostcall::WriteBlob(c, "Edge", v.setting, v.bytes);
            else if (v.type == kTypeByte) hostcall::WriteByte(c, "Edge", v.setting, static_cast<uint8_t>(v.number));
            else if (v.type == kTypeWord) hostcall::WriteWord(c, "Edge", v.setting, static_cast<uint16_t>(v.number));
            else hostcall::WriteDword(c, "Edge", v.setting, v.number);
        }
    }
    std::vector<std::string> before = Dump();
    // Two contacts with 16 settings each make 32 lines. A write the host had refused would be
    // missing from both dumps and go unnoticed without this check.
    ASSERT_EQ(before.size(), 2 * (sizeof cases / sizeof cases[0]));
    std::string text = ExportedText(kWholeDatabase, nullptr);
    // From here on, whatever the second dump finds can only have come from the text.
    host::DbClear();
    ImportReport report = Import(text);
    std::vector<std::string> after = Dump();
    ASSERT_EQ(after.size(), before.size());
    // Only the first 80 characters are printed on a mismatch; EXPECT_EQ would print the largest
    // BLOB whole, twice.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << before[i].substr(0, 80);
    EXPECT_EQ(report.written, before.size());
    EXPECT_EQ(report.skipped, 0u);
}

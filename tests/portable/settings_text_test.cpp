// The settings text format through the real host core: the writer's bytes for
// each scope and type, its failures, and the reader's grammar, edge cases and
// round trip.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/exported_text.h"
#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"

namespace {

class SettingsTextTest : public HostCoreTest {};

std::string ReadAll(const char* path) {
    std::string bytes;
    FILE* file = fopen(path, "rb");
    if (!file) return bytes;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    fclose(file);
    return bytes;
}

std::string TempPath(const char* name) {
    const char* folder = getenv("TEMP");
    if (!folder) folder = getenv("TMPDIR");
    if (!folder) folder = "/tmp";
    return std::string(folder) + "/korvane-settings-text-" + name;
}

void Import(HostContact contact, std::string text) { ImportSettingsText(contact, &text[0]); }

// Every setting of the database, one line each: "contact/module/setting=TYPE value",
// sorted. Contacts are numbered in the host's order (0 is the NULL contact),
// so that contacts made by an import compare with those made by a test.
std::vector<std::string> Dump() {
    std::vector<HostContact> contacts = hostcall::Contacts();
    contacts.insert(contacts.begin(), 0);
    std::vector<std::string> lines;
    for (size_t i = 0; i < contacts.size(); ++i) {
        for (const std::string& module : hostcall::ModuleNames()) {
            for (const std::string& setting : hostcall::SettingNames(contacts[i], module.c_str())) {
                hostcall::Copy value = hostcall::Get(contacts[i], module.c_str(), setting.c_str());
                std::string line = std::to_string(i) + "/" + module + "/" + setting + "=";
                switch (value.type) {
                    case kTypeByte: line += "BYTE " + std::to_string(value.number); break;
                    case kTypeWord: line += "WORD " + std::to_string(value.number); break;
                    case kTypeDword: line += "DWORD " + std::to_string(value.number); break;
                    case kTypeString: line += "STRING " + value.bytes; break;
                    case kTypeBlob: line += "BLOB " + std::to_string(value.bytes.size()); break;
                    default: line += "?"; break;
                }
                lines.push_back(line);
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A contact labelled "Alice (NET)": its protocol is loaded and its nick is Alice.
HostContact AddAlice() {
    host::LoadProtocol("NET");
    HostContact alice = hostcall::AddContact();
    hostcall::WriteString(alice, "Protocol", "p", "NET");
    return alice;
}

}  // namespace

TEST_F(SettingsTextTest, ModuleOfAContactIsWrittenAsTheFormatsExample) {
    HostContact alice = AddAlice();
    hostcall::WriteByte(alice, "NET", "Hidden", 1);
    hostcall::WriteWord(alice, "NET", "Count", 300);
    hostcall::WriteDword(alice, "NET", "Flags", 0xFFFFFFFFu);
    hostcall::WriteString(alice, "NET", "Nick", "Alice");
    hostcall::WriteBlob(alice, "NET", "Key", std::string("\x01\x0A\xFF", 3));
    EXPECT_EQ(ExportedText(alice, "NET"),
              "CONTACT: Alice (NET)\r\n"
              "[NET]\r\n"
              "Hidden=b1\r\n"
              "Count=w300\r\n"
              "Flags=d-1\r\n"
              "Nick=sAlice\r\n"
              "Key=B01 0A FF \r\n"
              "\r\n"
              "\r\n");
}

TEST_F(SettingsTextTest, EachScopeHasItsLayout) {
    HostContact alice = AddAlice();             // module list: Protocol
    HostContact empty = hostcall::AddContact();
    hostcall::WriteByte(0, "A", "g", 7);        // A
    hostcall::WriteString(alice, "NET", "Nick", "Alice");   // NET
    hostcall::WriteWord(alice, "A", "a", 2);
    hostcall::WriteByte(0, "B", "h", 8);        // B
    hostcall::WriteDword(empty, "Gone", "x", 1);
    hostcall::Delete(empty, "Gone", "x");       // the name stays listed, the module is empty
    const std::string alicesBlock =
        "CONTACT: Alice (NET)\r\n[Protocol]\r\np=sNET\r\n\r\n[A]\r\na=w2\r\n\r\n[NET]\r\nNick=sAlice\r\n\r\n\r\n";
    struct Case { const char* label; HostContact contact; const char* module; std::string text; };
    const Case cases[] = {
        {"a module of the NULL contact", 0, "A", "CONTACT: Settings\r\n[A]\r\ng=b7\r\n\r\n\r\n"},
        {"a module the contact lacks", 0, "NET", "CONTACT: Settings\r\n\r\n"},
        {"all modules of the NULL contact", 0, nullptr, "CONTACT: Settings\r\n[A]\r\ng=b7\r\n\r\n[B]\r\nh=b8\r\n\r\n\r\n"},
        {"all modules of a contact, in the module list's order", alice, nullptr, alicesBlock},
        {"a contact with no settings", empty, nullptr, "CONTACT: (Unknown Contact) (Unloaded)\r\n\r\n"},
        {"the entire database", kWholeDatabase, nullptr,
         "Settings\r\n[A]\r\ng=b7\r\n\r\n[B]\r\nh=b8\r\n\r\n\r\n" + alicesBlock +
             "CONTACT: (Unknown Contact) (Unloaded)\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ExportedText(c.contact, c.module), c.text);
    }
}

TEST_F(SettingsTextTest, ALabelWithLineBreaksStaysOnItsHeaderLine) {
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob\r\nSettings\n[M]");
    std::string text = ExportedText(kWholeDatabase, nullptr);
    EXPECT_EQ(text,
              "Settings\r\n\r\n"
              "CONTACT: Bob  Settings [M] (Unloaded)\r\n[CList]\r\nMyHandle=sBob\x02\x03Settings\x03[M]\r\n\r\n\r\n");
    host::DbClear();
    Import(0, text);
    EXPECT_EQ(hostcall::Contacts().size(), 1u);
    EXPECT_TRUE(hostcall::SettingNames(0, "CList").empty());
}

TEST_F(SettingsTextTest, ValuesAreWrittenInTheirFormsAndTheDatabaseKeepsItsOwn) {
    std::string longBlob, longBlobText;
    for (int i = 0; i < 700; ++i) {     // longer than one chunk of the writer
        char hex[4];
        snprintf(hex, sizeof hex, "%02X ", (i * 37) & 0xFF);
        longBlob += static_cast<char>((i * 37) & 0xFF);
        longBlobText += hex;
    }
    struct Case { const char* label; uint8_t type; uint32_t number; std::string bytes; std::string line; };
    const Case cases[] = {
        {"BYTE 200", kTypeByte, 200, "", "x=b200"},
        {"WORD 65535", kTypeWord, 65535, "", "x=w65535"},
        {"DWORD -1", kTypeDword, 0xFFFFFFFFu, "", "x=d-1"},
        {"DWORD lowest", kTypeDword, 0x80000000u, "", "x=d-2147483648"},
        {"two lines", kTypeString, 0, "two\r\nlines", "x=stwo\x02\x03lines"},
        {"lone breaks", kTypeString, 0, "\na\r", "x=s\x03" "a\x02"},
        {"empty string", kTypeString, 0, "", "x=s"},
        {"BLOB", kTypeBlob, 0, std::string("\x01\x0A\xFF", 3), "x=B01 0A FF "},
        {"empty BLOB", kTypeBlob, 0, "", "x=B"},
        {"long BLOB", kTypeBlob, 0, longBlob, "x=B" + longBlobText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        switch (c.type) {
            case kTypeByte: hostcall::WriteByte(0, "M", "x", static_cast<uint8_t>(c.number)); break;
            case kTypeWord: hostcall::WriteWord(0, "M", "x", static_cast<uint16_t>(c.number)); break;
            case kTypeDword: hostcall::WriteDword(0, "M", "x", c.number); break;
            case kTypeString: hostcall::WriteString(0, "M", "x", c.bytes.c_str()); break;
            default: hostcall::WriteBlob(0, "M", "x", c.bytes); break;
        }
        EXPECT_EQ(ExportedText(0, "M"), "CONTACT: Settings\r\n[M]\r\n" + c.line + "\r\n\r\n\r\n");
        EXPECT_EQ(hostcall::Get(0, "M", "x").bytes, c.bytes);      // the export changed its copy only
        hostcall::Delete(0, "M", "x");
    }
}

TEST_F(SettingsTextTest, FileResultsTellWrittenUnopenableAndIncomplete) {
    hostcall::WriteString(0, "M", "s", "text");
    NameList modules;
    ASSERT_TRUE(ListModules(&modules));
    std::string path = TempPath("written.txt");
    EXPECT_EQ(ExportToFile(path.c_str(), 0, "M", modules), kExportWritten);
    EXPECT_EQ(ReadAll(path.c_str()), "CONTACT: Settings\r\n[M]\r\ns=stext\r\n\r\n\r\n");
    remove(path.c_str());
    std::string missingFolder = TempPath("no-such-folder/export.txt");
    EXPECT_EQ(ExportToFile(missingFolder.c_str(), 0, "M", modules), kExportCannotOpen);
#ifdef _WIN32
    const char* full = "Z:\\dev\\full";
#else
    const char* full = "/dev/full";
#endif
    // A disk that takes no byte: the loss appears when the stream is flushed.
    EXPECT_EQ(ExportToFile(full, 0, "M", modules), kExportIncomplete);
    FreeNameList(&modules);
}

TEST_F(SettingsTextTest, WritingStopsAtTheFirstWriteError) {
    for (int i = 0; i < 50; ++i) hostcall::WriteByte(hostcall::AddContact(), "M", "x", 1);
    std::string path = TempPath("read-only.txt");
    FILE* create = fopen(path.c_str(), "wb");
    ASSERT_NE(create, nullptr);
    fclose(create);
    FILE* file = fopen(path.c_str(), "rb");     // every write to it fails
    ASSERT_NE(file, nullptr);
    NameList modules;
    ASSERT_TRUE(ListModules(&modules));
    long readsBefore = host::ServiceCallCount("DB/Contact/GetSetting");
    EXPECT_FALSE(WriteSettingsText(kWholeDatabase, nullptr, modules, file));
    EXPECT_LT(host::ServiceCallCount("DB/Contact/GetSetting") - readsBefore, 5);
    FreeNameList(&modules);
    fclose(file);
    remove(path.c_str());
}

TEST_F(SettingsTextTest, SettingLinesAreReadByTheirTypeLetter) {
    const std::string kLong(100, 'n');
    struct Case { const char* label; std::string text; std::vector<std::string> dump; };
    const Case cases[] = {
        {"BYTE cut to 8 bits", "[M]\r\nx=b300\r\n", {"0/M/x=BYTE 44"}},
        {"WORD of -1", "[M]\r\nx=w-1\r\n", {"0/M/x=WORD 65535"}},
        {"DWORD of -1", "[M]\r\nx=d-1\r\n", {"0/M/x=DWORD 4294967295"}},
        {"number as %d reads it", "[M]\r\nx=b \t+12abc\r\ny=d-2147483648\r\n",
         {"0/M/x=BYTE 12", "0/M/y=DWORD 2147483648"}},
        {"empty string", "[M]\r\nx=s\r\n", {"0/M/x=STRING "}},
        {"line breaks of a string", "[M]\r\nx=sa\x02\x03" "b\x02\r\n", {"0/M/x=STRING a\r\nb\r"}},
        {"nothing trimmed", "[ M ]\r\n n =s = v \r\n", {"0/ M / n =STRING  = v "}},
        {"name cut at its first =", "[M]\r\na=s=b1\r\n", {"0/M/a=STRING =b1"}},
        {"an = that begins the name", "[M]\r\n==b5\r\n", {"0/M/==BYTE 5"}},
        {"module header without ]", "[Mod\r\nx=b1\r\n", {"0/Mod/x=BYTE 1"}},
        {"text after ] ignored", "[Mod]tail\r\nx=b1\r\n", {"0/Mod/x=BYTE 1"}},
        {"lone CR and LF and runs of both", "[M]\rx=b1\n\n\r\r\ny=b2", {"0/M/x=BYTE 1", "0/M/y=BYTE 2"}},
        {"long names kept whole", "[" + kLong + "M]\r\n" + kLong + "a=b1\r\n" + kLong + "b=b2\r\n",
         {"0/" + kLong + "M/" + kLong + "a=BYTE 1", "0/" + kLong + "M/" + kLong + "b=BYTE 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host::DbClear();
        Import(0, c.text);
        EXPECT_EQ(Dump(), c.dump);
    }
}

TEST_F(SettingsTextTest, LinesThatNameNoValueAreSkippedAndTheRestImported) {
    const char* const kSkipped[] = {
        "x=b", "x=wabc", "x=d-", "x=b+ 1", "y=B01  02", "x=W1", "x=D1", "x=S1", "x=B1", "x=q1", "x=",
        "=b1", "no equals sign", "",
    };
    for (const char* line : kSkipped) {
        SCOPED_TRACE(line);
        host::DbClear();
        Import(0, std::string("[M]\r\nbefore=b1\r\n") + line + "\r\nafter=b2\r\n");
        EXPECT_EQ(Dump(), (std::vector<std::string>{"0/M/after=BYTE 2", "0/M/before=BYTE 1"}));
    }
    host::DbClear();
    Import(0, "x=b1\r\n[]\r\ny=b2\r\n[M]\r\nz=b3\r\n");     // no module yet, then an empty one
    EXPECT_EQ(Dump(), std::vector<std::string>{"0/M/z=BYTE 3"});
}

TEST_F(SettingsTextTest, HeadersChooseTheContact) {
    HostContact start = hostcall::AddContact();
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    Import(start,
           "[M]\r\nfirst=b1\r\n"
           "CONTACT: Bob\r\n[M]\r\nsecond=b2\r\n"
           "CONTACT: Bob\r\n[M]\r\nthird=b3\r\n"
           "Settings2=b1\r\n[M]\r\nglobal=b4\r\n");
    std::vector<HostContact> contacts = hostcall::Contacts();
    ASSERT_EQ(contacts.size(), 4u);     // two new contacts, though the label names Bob
    EXPECT_EQ(hostcall::SettingNames(start, "M"), std::vector<std::string>{"first"});
    EXPECT_EQ(hostcall::SettingNames(bob, "M").size(), 0u);
    EXPECT_EQ(hostcall::SettingNames(contacts[2], "M"), std::vector<std::string>{"second"});
    EXPECT_EQ(hostcall::SettingNames(contacts[3], "M"), std::vector<std::string>{"third"});
    EXPECT_EQ(hostcall::SettingNames(0, "M"), std::vector<std::string>{"global"});   // "Settings2=b1" is a header

    host::SetServiceEnabled("DB/Contact/Add", false);
    Import(start, "CONTACT: x\r\n[M]\r\nfallback=b1\r\n");
    EXPECT_EQ(hostcall::Contacts().size(), 4u);
    EXPECT_EQ(hostcall::SettingNames(start, "M"), (std::vector<std::string>{"first", "fallback"}));
}

TEST_F(SettingsTextTest, ExportedDatabaseImportsBackEveryType) {
    const std::string kLong(80, 'L');
    HostContact alice = AddAlice();
    for (HostContact c : {static_cast<HostContact>(0), alice}) {
        hostcall::WriteByte(c, "NET", "byte", 200);
        hostcall::WriteWord(c, "NET", "word", 65535);
        hostcall::WriteDword(c, "NET", "dword", 0xFFFFFFFFu);
        hostcall::WriteString(c, "NET", "lines", "one\r\ntwo\nthree\r");
        hostcall::WriteString(c, "NET", "empty", "");
        hostcall::WriteBlob(c, "NET", "blob", "\x01\x02");
        hostcall::WriteString(c, (kLong + "Module").c_str(), (kLong + "Setting").c_str(), "long");
    }
    hostcall::WriteString(alice, "NET", "Nick", "Alice");
    std::vector<std::string> before = Dump();
    std::string text = ExportedText(kWholeDatabase, nullptr);
    host::DbClear();
    Import(0, text);
    EXPECT_EQ(Dump(), before);
}

// The comparison's core through the real host core: each side read, the sides
// merged into rows with their states, a file side read with the import's
// grammar (BLOB lines too), copying across, and the differences written as
// import text that turns the left side into the right.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compare/compare_copy.h"
#include "compare/compare_core.h"
#include "db/names.h"
#include "db/read_value.h"
#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"

namespace {

// Sets up two sides in the host database or in a temporary text file, compares them, and checks
// the outcome as a map from key to row state. Most tests go through States(), which runs
// CompareSides and leaves the rows and both sides' settings in the fixture. The checks on skipped
// lines, copying and written differences then read those members, so States() has to come first,
// and the next call replaces what it left.
class CompareTest : public HostCoreTest {
protected:
    // Leaves the kind at its default, so the tests rely on a new CompareSide standing for one
    // contact. An empty module reads all of the contact's modules.
    static CompareSide Contact(HostContact contact, const char* module = "") {
        CompareSide side;
        side.contact = contact;
        side.module = module;
        return side;
    }

    static CompareSide File(const std::string& path) {
        CompareSide side;
        side.kind = kSideFile;
        side.path = path;
        return side;
    }

    static CompareSide Database() {
        CompareSide side;
        side.kind = kSideDatabase;
        return side;
    }

    // "block|module/name" to the row's state.
    std::map<std::string, RowState> States(const CompareSide& left, const CompareSide& right) {
        // Start from empty members, so that nothing from an earlier call in the same test can show
        // up in this result.
        rows_.clear();
        left_ = SideSettings();
        right_ = SideSettings();
        CompareResult result;
        // Equal settings are kept as rows here, so that a test can expect kEqual for a key instead
        // of inferring it from a missing row.
        EXPECT_TRUE(CompareSides(left, right, CompareControl(), true, &left_, &right_, &result));
        rows_ = std::move(result.rows);
        std::map<std::string, RowState> states;
        // Two rows with the same key would fall together in the map, so its size counts distinct
        // keys. With a contact on the left the block is empty, which is why the keys in those
        // tests begin with a bar.
        for (const CompareRow& row : rows_) states[row.block + "|" + row.module + "/" + row.name] = StateOf(row);
        return states;
    }

    std::string TempPath(const char* name) {
        const char* folder = getenv("TMPDIR");
        if (!folder) folder = getenv("TEMP");
        return std::string(folder ? folder : "/tmp") + "/" + name;
    }

    // Binary mode writes the line ends exactly as given, which matters because the cases use both
    // CRLF and bare LF. A failed ASSERT leaves just this helper, not the test that called it.
    static void WriteText(const std::string& path, const std::string& text) {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }

    std::vector<CompareRow> rows_;
    SideSettings left_, right_;
};

std::string Blob(size_t length, char fill) { return std::string(length, fill); }

}  // namespace

TEST_F(CompareTest, EveryStateOfEveryType) {
    HostContact a = hostcall::AddContact();
    HostContact b = hostcall::AddContact();
    // This is the greatest length that a 16-bit count can hold.
    std::string text(65535, 't');
    struct Case {
        const char* name;
        SettingValue left, right;   // type 0: the side has none
        RowState state;
    };
    // Dropping the first of the equal letters and adding a "u" keeps the length at 65535, so the
    // two texts differ in the last byte and nowhere else.
    std::string otherText = text.substr(1) + "u";
    // The second blob has the same bytes but is one shorter, so the length alone must make the two
    // differ.
    std::string blob = Blob(65535, '\x11'), otherBlob = Blob(65534, '\x11');
    // The value points into the string it is given and does not own the bytes, so the string must
    // outlive the cases. The non-const reference keeps temporaries out.
    auto blobValue = [](std::string& bytes) {
        SettingValue value = {};
        value.type = kTypeBlob;
        value.blob.length = static_cast<uint16_t>(bytes.size());
        value.blobBytes = reinterpret_cast<uint8_t*>(&bytes[0]);
        return value;
    };
    // In "byteOrWord" both sides hold the number 1, yet the expected state is a different type:
    // the type decides before the value does.
    const Case cases[] = {
        {"byteEqual", NumberValue(kTypeByte, 7), NumberValue(kTypeByte, 7), kEqual},
        {"byte", NumberValue(kTypeByte, 7), NumberValue(kTypeByte, 8), kDifferentValue},
        {"word", NumberValue(kTypeWord, 65535), NumberValue(kTypeWord, 1), kDifferentValue},
        {"dword", NumberValue(kTypeDword, 0xFFFFFFFF), NumberValue(kTypeDword, 0), kDifferentValue},
        {"text", StringValue(text.c_str()), StringValue(otherText.c_str()), kDifferentValue},
        {"textEqual", StringValue(text.c_str()), StringValue(text.c_str()), kEqual},
        {"blob", blobValue(blob), blobValue(otherBlob), kDifferentValue},
        {"blobEqual", blobValue(blob), blobValue(blob), kEqual},
        {"byteOrWord", NumberValue(kTypeByte, 1), NumberValue(kTypeWord, 1), kDifferentType},
        {"textOrBlob", StringValue("ab"), blobValue(otherBlob), kDifferentType},
        {"onlyLeftBlob", blobValue(blob), SettingValue{}, kOnlyLeft},
        {"onlyRightText", SettingValue{}, StringValue(text.c_str()), kOnlyRight},
    };
    for (const Case& c : cases) {
        if (c.left.type) hostcall::Write(a, "M", c.name, c.left);
        if (c.right.type) hostcall::Write(b, "M", c.name, c.right);
    }
    hostcall::WriteByte(a, "OnlyA", "x", 1);
    std::map<std::string, RowState> states = States(Contact(a), Contact(b));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(states[std::string("|M/") + c.name], c.state);
    }
    EXPECT_EQ(states["|OnlyA/x"], kOnlyLeft);
    // Twelve cases and OnlyA/x make thirteen rows; a larger number would mean a row for a setting
    // that was not written.
    EXPECT_EQ(states.size(), sizeof cases / sizeof cases[0] + 1);
    // Narrowed to one module, the other modules are not read.
    EXPECT_EQ(States(Contact(a, "OnlyA"), Contact(b, "OnlyA")).size(), 1u);
    // The rows keep the values whole: the 64 KiB text is compared to its last byte.
    States(Contact(a, "M"), Contact(b, "M"));
    for (const CompareRow& row : rows_) {
        if (row.name == "text") {
            EXPECT_EQ(row.left.bytes, text);
        }
    }
}

// Handle 0 must be read as a contact with settings of its own, not as an absent side. The x on
// both sides is equal, and y, written to the added contact alone, appears only on the right.
TEST_F(CompareTest, TheNullContactIsASideOfItsOwn) {
    HostContact a = hostcall::AddContact();
    hostcall::WriteByte(0, "G", "x", 1);
    hostcall::WriteByte(a, "G", "x", 1);
    hostcall::WriteByte(a, "G", "y", 2);
    EXPECT_EQ(States(Contact(0), Contact(a)),
              (std::map<std::string, RowState>{{"|G/x", kEqual}, {"|G/y", kOnlyRight}}));
}

TEST_F(CompareTest, AFileSideReadsBlobsAndCountsTheLinesTheImportSkips) {
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteBlob(0, "M", "blob", std::string("\x01\x0A\xFF", 3));
    hostcall::WriteBlob(0, "M", "empty", std::string());
    std::string path = TempPath("korvane_compare_side.txt");
    struct Case {
        const char* label;
        const char* text;
        std::map<std::string, RowState> states;
        int skipped;
    };
    // The malformed case skips six lines: x before any module header, a blob ending in half a
    // byte, a word that is no number, the unknown type X, a line without an equals sign and one
    // without a name. The line b=b201 is well formed, so it counts as a different value. A setting
    // whose line was skipped is missing from the file side, hence blob is only on the left.
    const Case cases[] = {
        {"as exported", "CONTACT: Settings\r\n[M]\r\nb=b200\r\nblob=B01 0A FF \r\nempty=B\r\n\r\n\r\n",
         {{"|M/b", kEqual}, {"|M/blob", kEqual}, {"|M/empty", kEqual}}, 0},
        {"no last space, lower case", "[M]\nb=b200\nblob=B01 0a ff\nempty=B\n",
         {{"|M/b", kEqual}, {"|M/blob", kEqual}, {"|M/empty", kEqual}}, 0},
        {"malformed lines", "x=b1\r\n[M]\r\nb=b201\r\nblob=B01 0A F\r\nq=wabc\r\nz=X1\r\nno equals\r\n=b1\r\n",
         {{"|M/b", kDifferentValue}, {"|M/blob", kOnlyLeft}, {"|M/empty", kOnlyLeft}}, 6},
        {"last value counts", "[M]\r\nb=b1\r\nb=b200\r\nblob=s\x01\r\n",
         {{"|M/b", kEqual}, {"|M/blob", kDifferentType}, {"|M/empty", kOnlyLeft}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteText(path, c.text);
        // The file is the right side, so its skipped lines and its opened flag are found in
        // right_.
        EXPECT_EQ(States(Contact(0, "M"), File(path)), c.states);
        EXPECT_EQ(right_.skippedLines, c.skipped);
        EXPECT_TRUE(right_.opened);
    }
    remove(path.c_str());
    // With the file gone, the comparison still runs to its end and returns true, which States()
    // checks. The opened flag is what tells a missing file from an empty one.
    States(Contact(0), File(path));
    EXPECT_FALSE(right_.opened);
}

TEST_F(CompareTest, TheDatabaseEqualsItsOwnExportBlockByBlock) {
    hostcall::WriteByte(0, "G", "x", 1);
    for (int i = 0; i < 3; ++i) {
        HostContact c = hostcall::AddContact();
        hostcall::WriteString(c, "CList", "MyHandle", "Same");     // one label three times
        hostcall::WriteDword(c, "M", "n", static_cast<uint32_t>(i));
        hostcall::WriteBlob(c, "M", "b", std::string(1 + i, '\x07'));
    }
    std::string path = TempPath("korvane_compare_export.txt");
    // The export takes its module names from this list, so the list is freed after the export has
    // returned.
    NameList modules = {};
    ASSERT_TRUE(ListModules(&modules));
    ASSERT_EQ(ExportToFile(path.c_str(), kWholeDatabase, nullptr, modules), kExportWritten);
    FreeNameList(&modules);
    std::map<std::string, RowState> states = States(Database(), File(path));
    // One setting of the NULL contact and three for each of three contacts make ten keys. Were the
    // three equal labels not told apart, their rows would fall together in the map and the size
    // would be smaller.
    EXPECT_EQ(states.size(), 10u);
    for (const auto& state : states) EXPECT_EQ(state.second, kEqual) << state.first;
    // A change in the second of the three contacts named alike is found in its block.
    hostcall::WriteDword(hostcall::Contacts()[1], "M", "n", 9);
    states = States(Database(), File(path));
    int different = 0;
    for (const auto& state : states) different += state.second != kEqual;
    EXPECT_EQ(different, 1);
    // The NULL contact is counted along with the three added ones.
    EXPECT_EQ(left_.contacts.size(), 4u);
    remove(path.c_str());
}

TEST_F(CompareTest, StoppingEndsTheReadingAndReportsIt) {
    for (int i = 0; i < 5; ++i) hostcall::WriteByte(hostcall::AddContact(), "M", "x", 1);
    struct Count {
        int asked = 0;
    } count;
    CompareControl control;
    control.context = &count;
    // The counter travels through the context pointer, since the lambda captures nothing. The
    // first two questions are answered with yes and the third with no, which falls within the
    // reading of a database of five contacts.
    control.goOn = [](void* context) { return ++static_cast<Count*>(context)->asked < 3; };
    SideSettings left, right;
    CompareResult result;
    EXPECT_FALSE(CompareSides(Database(), Contact(0), control, true, &left, &right, &result));
    // A stopped comparison hands out no partial rows that could be taken for a full result.
    EXPECT_TRUE(result.rows.empty());
}

TEST_F(CompareTest, CopyingWritesTheSourceAndDeletesOnlyWhenAsked) {
    for (bool deleteMissing : {true, false}) {
        SCOPED_TRACE(deleteMissing);
        HostContact a = hostcall::AddContact();
        HostContact b = hostcall::AddContact();
        hostcall::WriteByte(a, "M", "typed", 3);
        hostcall::WriteString(b, "M", "typed", "3");
        hostcall::WriteBlob(a, "M", "blob", "\x01\x02");
        hostcall::WriteWord(b, "M", "onlyB", 4);
        hostcall::WriteWord(a, "M", "same", 4);
        hostcall::WriteWord(b, "M", "same", 4);
        States(Contact(a), Contact(b));
        std::vector<size_t> all;
        for (size_t i = 0; i < rows_.size(); ++i) all.push_back(i);
        // Copying to the right would delete what the left side lacks, here onlyB; in the other
        // direction it is the blob that the right side lacks.
        EXPECT_EQ(CountDeletions(rows_, all, kCopyToRight), 1);
        EXPECT_EQ(CountDeletions(rows_, all, kCopyToLeft), 1);     // the blob
        CompareSide target = Contact(b);
        // The target is passed with right_, the settings States() has just read for the same
        // contact, so the comparison must come before the copy. Written are typed and blob; the
        // equal setting is not counted.
        CopyCount count = CopyRows(rows_, all, kCopyToRight, CopyTarget{&target, &right_, false}, deleteMissing);
        EXPECT_EQ(count.written, 2);
        EXPECT_EQ(count.deleted, deleteMissing ? 1 : 0);
        // The copy carries the type along with the value: the text "3" on the right becomes a
        // byte.
        EXPECT_EQ(hostcall::Get(b, "M", "typed").type, kTypeByte);
        EXPECT_EQ(hostcall::Get(b, "M", "blob").bytes, "\x01\x02");
        EXPECT_EQ(hostcall::Get(b, "M", "onlyB").result == 0, !deleteMissing);
        EXPECT_EQ(hostcall::Contents(a, "M").size(), 3u);       // the source is left alone
    }
}

TEST_F(CompareTest, SavedDifferencesImportedTurnTheLeftIntoTheRight) {
    struct Case {
        const char* label;
        bool global;
    };
    for (Case c : {Case{"a contact", false}, Case{"the NULL contact", true}}) {
        SCOPED_TRACE(c.label);
        HostContact left = c.global ? 0 : hostcall::AddContact();
        HostContact right = hostcall::AddContact();
        hostcall::WriteByte(left, "M", "b", 1);
        hostcall::WriteByte(right, "M", "b", 2);
        hostcall::WriteByte(left, "M", "typed", 1);
        hostcall::WriteDword(right, "M", "typed", 0xFFFFFFFF);
        // The line break inside the value must survive the trip through a format that is itself
        // made of lines.
        hostcall::WriteString(right, "M", "lines", "one\r\ntwo");
        hostcall::WriteString(right, "N", "new", "");
        hostcall::WriteWord(left, "M", "gone", 5);
        hostcall::WriteWord(right, "M", "x=y", 5);      // a name the format cannot carry
        States(Contact(left), Contact(right));
        std::vector<size_t> all;
        for (size_t i = 0; i < rows_.size(); ++i) all.push_back(i);
        std::string path = TempPath("korvane_compare_differences.txt");
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The left side is passed because it is the one to be changed, and its kind of contact
        // decides the heading: "Settings" for the NULL contact.
        EXPECT_TRUE(WriteDifferences(rows_, all, Contact(left), file));
        fclose(file);
        file = fopen(path.c_str(), "rb");
        std::string text(4096, '\0');
        // The buffer is cut to the bytes really read, so the text must fit in the 4096 it was made
        // with.
        text.resize(fread(&text[0], 1, text.size(), file));
        fclose(file);
        remove(path.c_str());
        EXPECT_EQ(text.compare(0, 10, "Settings\r\n") == 0, c.global) << text;
        // A deletion is written as a line starting with a semicolon. The import does not act on
        // it, so "gone" is still only on the left afterwards.
        EXPECT_NE(text.find("\r\n; delete [M] gone\r\n"), std::string::npos) << text;
        ImportSettingsText(c.global ? 0 : left, &text[0]);
        // What is left differs only where the format has no way: the deletion and the name.
        EXPECT_EQ(States(Contact(left), Contact(right)),
                  (std::map<std::string, RowState>{{"|M/b", kEqual},
                                                   {"|M/typed", kEqual},
                                                   {"|M/lines", kEqual},
                                                   {"|N/new", kEqual},
                                                   {"|M/gone", kOnlyLeft},
                                                   {"|M/x=y", kOnlyRight}}));
    }
}

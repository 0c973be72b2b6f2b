// The journal's packed records over the host's core: every value and name
// comes back byte for byte through undo and redo, modules numbered per step,
// an import's contacts made again with exactly what it wrote, contacts that
// change handles, and the bound counting what the records hold.
#include <string>
#include <vector>

#include "db/read_value.h"
#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"
#include "undo/journal.h"
#include "undo/replay.h"

namespace {

// The tests record steps through the write helpers, replay them with Take and compare the
// database, read back as lines, with copies made earlier. Calls through hostcall go to the host
// directly and are not recorded, so they set up the starting values or play an outside change. An
// UndoStep records for as long as its scope lasts, so the writes stand in their own braces and the
// step is looked at after them. The remaining tests read single records with ChangeAt, the memory
// count and the conflict check.
const size_t kMebibyte = 1024 * 1024;

class JournalRecordsTest : public HostCoreTest {
protected:
    // The journal is not part of the fixture and would carry steps from one test into the next, so
    // it is emptied on both sides of each test.
    void SetUp() override {
        HostCoreTest::SetUp();
        ClearJournal();
    }
    void TearDown() override {
        ClearJournal();
        HostCoreTest::TearDown();
    }
    // Takes the newest step off one side, replays it with nothing skipped and hands back both
    // parts: what was done goes to the opposite side, what was left returns to where it came from.
    // Without FinishReplay the step would be on neither side and the next Take in the other
    // direction would not find it.
    static void Take(Direction direction) {
        ReplayOutcome outcome = Replay(TakeStep(direction), direction, {});
        EXPECT_TRUE(outcome.failed.empty());
        FinishReplay(direction, std::move(outcome.done), std::move(outcome.left));
    }
};

// Since 7 and 256 share no factor, each run of 256 bytes holds every byte value once: 0, 7, 14 and
// so on, with index 37 giving 259, which is stored as 3. The first byte is zero, so code that
// treated the bytes as a C string would see nothing.
std::string EveryByte(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7);
    return bytes;
}

// The result points into the caller's string and owns nothing, so that string must outlive it. The
// length field has 16 bits, so 65535 bytes is the most it can describe.
SettingValue BlobValue(const std::string& bytes) {
    SettingValue value{};
    value.type = kTypeBlob;
    value.blob.length = static_cast<uint16_t>(bytes.size());
    value.blobBytes = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data()));
    return value;
}

struct ValueCase {
    const char* what;
    std::string module;
    std::string name;
    bool before;            // a value stands before the step (a string of the case's length)
    uint8_t type;           // what the step writes; kTypeDeleted: it deletes the setting
    std::string bytes;      // for a string or a BLOB
    // Used by the byte, word and dword rows; the others leave it 0.
    uint32_t number;
};

}  // namespace

TEST_F(JournalRecordsTest, UndoAndRedoGiveBackEveryValueAndNameByteForByte) {
    const std::string longName(255, 'n');
    // The lengths sit at edges: 127 is the largest number in seven bits and 128 the first beyond
    // it, 16384 is the first that needs fifteen bits, and 65535 is the largest BLOB length. The 3
    // MiB string is there to be larger than one block, and the BLOB with zeros inside shows that
    // its length, not a terminator, ends it.
    const ValueCase cases[] = {
        {"longest name and module", std::string(255, 'm'), longName, true, kTypeString, "after", 0},
        {"empty string over nothing", "M", "empty", false, kTypeString, "", 0},
        {"string of 127 bytes", "M", "s127", true, kTypeString, std::string(127, 'a'), 0},
        {"string of 128 bytes", "M", "s128", true, kTypeString, std::string(128, 'b'), 0},
        {"string of 16384 bytes", "M", "s16384", true, kTypeString, std::string(16384, 'c'), 0},
        {"string larger than a block of records", "M", "huge", true, kTypeString, std::string(3 * kMebibyte, 'd'), 0},
        {"empty BLOB", "M", "blob0", true, kTypeBlob, "", 0},
        {"BLOB of every byte, zeros inside", "M", "blob", false, kTypeBlob, EveryByte(65535), 0},
        {"byte", "M", "b", true, kTypeByte, "", 255},
        {"word", "M", "w", true, kTypeWord, "", 65535},
        {"dword", "M", "d", false, kTypeDword, "", 0xFFFFFFFFu},
        {"delete", "M", "gone", true, kTypeDeleted, "", 0},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one fixture, so both the database and the journal are emptied, or an
        // earlier row's values would show in this row's copies.
        host::DbClear();
        ClearJournal();
        // A neighbour that no step writes; it is part of each copy, so a replay that touched it
        // would fail the comparison.
        hostcall::WriteString(0, "Other", "kept", "untouched");
        // The old value is one byte longer than the case's bytes, so it differs from the new one
        // even when that is empty. For the number rows it is the string "x", which makes undo
        // restore another type as well as another value.
        if (c.before) hostcall::WriteString(0, c.module.c_str(), c.name.c_str(), std::string(c.bytes.size() + 1, 'x').c_str());
        std::vector<std::string> before = hostcall::EveryLine();
        {
            UndoStep step("write");
            if (c.type == kTypeDeleted) {
                DeleteSetting(0, c.module.c_str(), c.name.c_str());
            } else if (c.type == kTypeString) {
                WriteStringSetting(0, c.module.c_str(), c.name.c_str(), c.bytes.c_str());
            } else if (c.type == kTypeBlob) {
                WriteSettingValue(0, c.module.c_str(), c.name.c_str(), BlobValue(c.bytes));
            } else {
                WriteNumberSetting(0, c.module.c_str(), c.name.c_str(), c.type, c.number);
            }
        }
        std::vector<std::string> after = hostcall::EveryLine();
        // If the step had changed nothing, the checks after undo and redo would pass without
        // proving anything.
        ASSERT_NE(before, after);
        ASSERT_TRUE(CanUndo());
        Take(Direction::kUndo);
        EXPECT_EQ(hostcall::EveryLine(), before);
        ASSERT_TRUE(CanRedo());
        Take(Direction::kRedo);
        EXPECT_EQ(hostcall::EveryLine(), after);
    }
}

TEST_F(JournalRecordsTest, ModulesAreNumberedPerStepAndRunsOfOneModuleKeepTheirOwn) {
    // Gives Module/x a value from before both steps, so that undoing the first must bring back 1
    // and not just delete the setting.
    hostcall::WriteByte(0, "Module", "x", 1);
    std::vector<std::string> start = hostcall::EveryLine();
    {
        UndoStep step("first");
        WriteByteSetting(0, "A", "x", 1);
        WriteByteSetting(0, "Mod", "x", 2);       // a prefix of the next one
        WriteByteSetting(0, "Module", "x", 3);
        WriteByteSetting(0, "A", "y", 4);
        WriteByteSetting(0, "Mod", "y", 5);
    }
    std::vector<std::string> afterFirst = hostcall::EveryLine();
    {
        // Module comes third in the first step but first here, and B is new. A number carried over
        // from the first step would therefore name the wrong module.
        UndoStep step("second names them in another order");
        WriteByteSetting(0, "Module", "x", 6);
        WriteByteSetting(0, "B", "x", 7);
        WriteByteSetting(0, "A", "x", 8);
    }
    std::vector<std::string> afterSecond = hostcall::EveryLine();
    // The references point at steps inside the journal, so they are used up before the first Take
    // moves those steps.
    const Step& second = UndoSteps().back();
    ASSERT_EQ(ChangeCount(second), 3u);
    EXPECT_EQ(ChangeAt(second, 0).setting.module, "Module");
    // The value before is what the first step wrote, 3, not the 1 that stood at the start.
    EXPECT_EQ(ChangeAt(second, 0).setting.before.number, 3u);
    EXPECT_EQ(ChangeAt(second, 1).setting.module, "B");
    EXPECT_EQ(ChangeAt(second, 2).setting.module, "A");
    EXPECT_EQ(ChangeAt(second, 2).setting.before.number, 1u);
    const Step& first = UndoSteps().front();
    ASSERT_EQ(ChangeCount(first), 5u);
    // The order of the writes, with A and Mod each coming back after other modules.
    const char* modules[] = {"A", "Mod", "Module", "A", "Mod"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ChangeAt(first, i).setting.module, modules[i]) << i;

    Take(Direction::kUndo);
    EXPECT_EQ(hostcall::EveryLine(), afterFirst);
    Take(Direction::kUndo);
    EXPECT_EQ(hostcall::EveryLine(), start);
    Take(Direction::kRedo);
    EXPECT_EQ(hostcall::EveryLine(), afterFirst);
    Take(Direction::kRedo);
    EXPECT_EQ(hostcall::EveryLine(), afterSecond);
}

TEST_F(JournalRecordsTest, AnImportsContactsComeBackWithExactlyWhatItWroteAndLaterStepsFollowThem) {
    hostcall::WriteString(0, "Global", "s", "before the import");
    // Two values go to the NULL contact, of which s already exists and new does not, and each
    // CONTACT line makes a contact of its own. The values cover a string with the two-byte mark
    // for a line break, a BLOB with a zero byte, an empty BLOB and a word at its maximum.
    std::string text =
        "Settings\r\n[Global]\r\ns=simported\r\nnew=d-5\r\n\r\n"
        "CONTACT: one\r\n[Proto]\r\nname=sline\x02\x03two\r\nblob=B00 FF 10\r\nempty=B\r\nw=w65535\r\n\r\n"
        "CONTACT: two\r\n[Proto]\r\nname=sother\r\n[CList]\r\ngroup=sfriends\r\n\r\n";
    std::vector<std::string> start = hostcall::EveryLine();
    {
        UndoStep step("import");
        ImportReport report = ImportSettingsText(0, text.c_str());
        // A skipped line would make the count of settings below meaningless, so the test stops
        // here.
        ASSERT_EQ(report.skipped, 0u);
    }
    std::vector<std::string> imported = hostcall::EveryLine();
    ASSERT_EQ(hostcall::Contacts().size(), 2u);
    // Two settings of the NULL contact, four of the first contact and two of the second; the
    // contacts made are not counted.
    EXPECT_EQ(SettingCount(UndoSteps().back()), 8u);
    {
        UndoStep step("edit the second contact");
        // This step is recorded under the handle the import gave. Undoing the import deletes that
        // contact, so redoing this edit works only if the journal carries the new handle over.
        WriteStringSetting(hostcall::Contacts()[1], "Proto", "name", "edited");
    }
    std::vector<std::string> edited = hostcall::EveryLine();

    Take(Direction::kUndo);
    EXPECT_EQ(hostcall::EveryLine(), imported);
    Take(Direction::kUndo);
    EXPECT_EQ(hostcall::EveryLine(), start) << "the contacts it made are gone, the NULL contact's values are back";
    Take(Direction::kRedo);
    EXPECT_EQ(hostcall::EveryLine(), imported) << "made again, under new handles, with the same values";
    Take(Direction::kRedo);
    EXPECT_EQ(hostcall::EveryLine(), edited) << "the later step writes to the contact's new handle";
    // Both steps are undone again, this time on contacts that exist under the handles the redo
    // gave them.
    Take(Direction::kUndo);
    Take(Direction::kUndo);
    EXPECT_EQ(hostcall::EveryLine(), start);
}

TEST_F(JournalRecordsTest, TheBoundCountsWhatTheRecordsHold) {
    // The bound is read from this setting; 1 makes it 1 MiB, small enough to pass with a few
    // values.
    hostcall::WriteWord(0, "Korvane", "UndoMemoryMiB", 1);
    const std::string value(64 * 1024, 'v');
    struct {
        const char* what;
        int values;             // of 64 KiB each
        bool kept;
    } cases[] = {
        {"seven eighths of the bound in values: kept whole", 14, true},
        {"more values than the bound: a mark only", 17, false},
    };
    // With 65536 bytes a value, 14 values make 917504 bytes, below the 1048576 of the bound and
    // with room for names and the small step. 17 values make 1114112, which is above it before
    // anything else is counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearJournal();
        { UndoStep small("small"); WriteByteSetting(0, "M", "before", 1); }
        {
            UndoStep step("values");
            for (int i = 0; i < c.values; ++i)
                WriteStringSetting(0, "M", ("v" + std::to_string(i)).c_str(), value.c_str());
        }
        const Step& newest = UndoSteps().back();
        EXPECT_EQ(newest.tooLarge, !c.kept);
        EXPECT_LE(JournalBytes(), kMebibyte);
        if (c.kept) {
            EXPECT_EQ(UndoSteps().size(), 2u);
            // The count must cover at least the value bytes themselves; what the records need on
            // top is left open.
            EXPECT_GE(newest.bytes, c.values * value.size());
            EXPECT_EQ(SettingCount(newest), static_cast<size_t>(c.values));
        } else {
            // The small step goes too, although it would fit: the newer changes can no longer be
            // taken back, so undoing an older step would skip over them.
            EXPECT_EQ(UndoSteps().size(), 1u) << "nothing older can be undone past it";
            EXPECT_FALSE(HasChanges(newest));
            EXPECT_TRUE(newest.blocks.empty()) << "the records' memory is given back as soon as they are dropped";
            EXPECT_LT(newest.bytes, size_t(4096));
            EXPECT_FALSE(CanUndo());
        }
    }
}

TEST_F(JournalRecordsTest, TheConflictCheckTellsApartSettingsOfOtherContactsModulesAndLongerNames) {
    // The four writes differ from one another in one part each: a longer name, another module,
    // another contact.
    HostContact contact = hostcall::AddContact();
    {
        UndoStep step("write alike names");
        WriteByteSetting(0, "M", "a", 1);
        WriteByteSetting(0, "M", "ab", 2);
        WriteByteSetting(0, "N", "a", 3);
        WriteByteSetting(contact, "M", "a", 4);
    }
    // Each setting holds the value its own record wrote, 1 to 4. If two of them were taken for the
    // same setting, one value would not match and would be reported.
    EXPECT_TRUE(FindConflicts(UndoSteps().back(), Direction::kUndo).empty());
    hostcall::WriteByte(contact, "M", "a", 9);
    std::vector<SettingChange> conflicts = FindConflicts(UndoSteps().back(), Direction::kUndo);
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].contact, contact);
    EXPECT_EQ(conflicts[0].module, "M");
    EXPECT_EQ(conflicts[0].name, "a");
    // The conflict carries what the step wrote, 4, and not the 9 found in the database.
    EXPECT_EQ(conflicts[0].after.number, 4u);
}

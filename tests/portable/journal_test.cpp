// The journal over the host's core: steps recorded at the shared write
// helpers, undone and redone, the conflict check, the memory bound, contacts
// made again under a new handle, and a step's before-values as settings text.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scratch_file.h"
#include "db/read_value.h"
#include "tests/support/host_fixture.h"
#include "undo/journal.h"
#include "undo/replay.h"
#include "undo/step_text.h"

namespace {

// The tests open an UndoStep, write through the shared helpers and then look at the lists of undo
// and redo steps or replay their newest entry with Take. Writes through hostcall bypass the
// journal and stand for the state before a step or for a change made by others. Contacts are added
// and deleted by host services, so the test reports those itself with JournalContactAdded and
// JournalContactDeleted. Journal and host faults outlast a single test, so the fixture clears
// them.
class JournalTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        ClearJournal();
    }
    // A fault that a test asked the host for would otherwise hit the writes of the next one.
    void TearDown() override {
        ClearJournal();
        host::ClearHostFaults();
        HostCoreTest::TearDown();
    }
    // Replays the newest step of one side, leaving out the settings in skip. Only failed may be
    // read from the result: done and left have been moved into the journal.
    static ReplayOutcome Take(Direction direction, const std::vector<SettingChange>& skip = {}) {
        ReplayOutcome outcome = Replay(TakeStep(direction), direction, skip);
        std::vector<SettingChange> failed = outcome.failed;
        FinishReplay(direction, std::move(outcome.done), std::move(outcome.left));
        outcome.failed = failed;
        return outcome;
    }
};

// The largest BLOB a 16-bit length can describe. The bytes count up from 0 and start again after
// 255, so zeros occur throughout and the last byte is 254.
std::string Blob() {
    std::string bytes(65535, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i);
    return bytes;
}

}  // namespace

TEST_F(JournalTest, OnlyWritesInsideAStepOnItsThreadAreRecordedAsOneStep) {
    // Changes the database but leaves no record, as no step is open.
    WriteStringSetting(0, "M", "outside", "not journalled");
    EXPECT_TRUE(UndoSteps().empty());
    {
        UndoStep step("first");
        WriteByteSetting(0, "M", "b", 1);
        {
            // A step opened inside another one starts nothing of its own: the delete lands in
            // "first", and the end of the inner scope does not close the outer step.
            UndoStep inner("joins the first");
            DeleteSetting(0, "M", "outside");
        }
        // Nothing was there to delete, so nothing is recorded; with the host's own write below
        // also left out, the count stays at 2.
        DeleteSetting(0, "M", "never there");
        hostcall::WriteByte(0, "M", "host", 1);     // straight to the host, as another plug-in writes
    }
    ASSERT_EQ(UndoSteps().size(), 1u);
    const Step& step = UndoSteps().back();
    EXPECT_EQ(step.label, "first");
    ASSERT_EQ(ChangeCount(step), 2u);
    EXPECT_FALSE(ChangeAt(step, 0).setting.before.present());
    EXPECT_EQ(ChangeAt(step, 0).setting.after.number, 1u);
    // The value before is read from the database at the delete, so it is known even though the
    // write that made it was not recorded.
    EXPECT_EQ(ChangeAt(step, 1).setting.before.bytes, "not journalled");
    EXPECT_FALSE(ChangeAt(step, 1).setting.after.present());
    { UndoStep empty("records nothing"); }
    EXPECT_EQ(UndoSteps().size(), 1u) << "a step that wrote nothing leaves no trace";
}

TEST_F(JournalTest, UndoAndRedoPutBackEveryTypeWhole) {
    const std::string blob = Blob();
    // One byte more than a 16-bit length can hold, so a string's length must not be kept in such a
    // field.
    const std::string text(65536, 'x');
    const std::string name(255, 'n');
    hostcall::WriteBlob(0, "M", "blob", blob);
    hostcall::WriteString(0, "M", name.c_str(), text.c_str());
    hostcall::WriteWord(0, "M", "w", 65535);
    {
        UndoStep step("replace all");
        WriteStringSetting(0, "M", "blob", "was a blob");
        DeleteSetting(0, "M", name.c_str());
        // Two writes to one setting, so the order of the replay matters: undo goes from the dword
        // 8 over the byte 7 to the word 65535, and redo has to end at the dword.
        WriteNumberSetting(0, "M", "w", kTypeByte, 7);
        WriteNumberSetting(0, "M", "w", kTypeDword, 8);
    }
    EXPECT_TRUE(Take(Direction::kUndo).failed.empty());
    EXPECT_EQ(hostcall::Get(0, "M", "blob").bytes, blob);
    // The type is checked beside the bytes, since the step had put a string in the BLOB's place.
    EXPECT_EQ(hostcall::Get(0, "M", "blob").type, kTypeBlob);
    EXPECT_EQ(hostcall::Get(0, "M", name.c_str()).bytes, text);
    EXPECT_EQ(hostcall::Get(0, "M", "w").type, kTypeWord);
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 65535u);
    ASSERT_TRUE(CanRedo());
    EXPECT_TRUE(Take(Direction::kRedo).failed.empty());
    EXPECT_EQ(hostcall::Get(0, "M", "blob").bytes, "was a blob");
    // A result of 1 is how these tests see that a setting is absent.
    EXPECT_EQ(hostcall::Get(0, "M", name.c_str()).result, 1);
    EXPECT_EQ(hostcall::Get(0, "M", "w").type, kTypeDword);
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 8u);
}

TEST_F(JournalTest, TheConflictCheckNamesEachChangedSettingOnce) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "M", "b", 1);
    {
        UndoStep step("twice");
        WriteByteSetting(0, "M", "a", 2);
        WriteByteSetting(0, "M", "a", 3);
        WriteByteSetting(0, "M", "b", 2);
    }
    // The setting a went from 1 to 2 to 3. Only the last value counts for the check; comparing
    // with the first write's 2 would report a conflict that is none.
    EXPECT_TRUE(FindConflicts(UndoSteps().back(), Direction::kUndo).empty()) << "the step's own last value is no conflict";
    // Two kinds of outside change: a gets another value, b disappears.
    hostcall::WriteByte(0, "M", "a", 9);
    hostcall::Delete(0, "M", "b");
    std::vector<SettingChange> conflicts = FindConflicts(UndoSteps().back(), Direction::kUndo);
    // The step holds three changes but only two settings, and each is named once.
    ASSERT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(conflicts[0].name, "a");
    EXPECT_EQ(conflicts[1].name, "b");
    // Skipping a leaves out both of its changes; b was deleted by the outside change and is
    // written again with 1.
    Take(Direction::kUndo, {conflicts[0]});
    EXPECT_EQ(hostcall::Get(0, "M", "a").number, 9u) << "skipped";
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 1u);
    ASSERT_TRUE(CanRedo());
    EXPECT_EQ(ChangeCount(RedoSteps().back()), 1u) << "the skipped setting left the step";
}

TEST_F(JournalTest, ADeletedContactComesBackUnderANewHandleThatEarlierStepsFollow) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "A", "s", "text");
    hostcall::WriteBlob(contact, "B", "blob", Blob());
    {
        UndoStep step("edit it");
        WriteByteSetting(contact, "A", "n", 1);
    }
    {
        UndoStep step("delete contact");
        // The settings are read while the contact still exists, and the journal is told only after
        // the delete has succeeded. In the opposite order there would be nothing left to read.
        std::vector<SettingChange> held = ReadContactSettings(contact);
        ASSERT_EQ(CallHostService("DB/Contact/Delete", contact, 0), 0);
        JournalContactDeleted(contact, held);
    }
    // The two settings written at the start and n from the step before; the deletion itself is not
    // counted.
    EXPECT_EQ(SettingCount(UndoSteps().back()), 3u);
    Take(Direction::kUndo);
    ASSERT_EQ(hostcall::Contacts().size(), 1u);
    HostContact back = hostcall::Contacts()[0];
    EXPECT_EQ(hostcall::Get(back, "A", "s").bytes, "text");
    EXPECT_EQ(hostcall::Get(back, "B", "blob").bytes, Blob());
    EXPECT_EQ(hostcall::Get(back, "A", "n").number, 1u);
    Take(Direction::kUndo);         // the edit, on the contact as it is now
    // The edit was recorded under the old handle, so it can only reach this contact if the journal
    // replaced that handle.
    EXPECT_EQ(hostcall::Get(back, "A", "n").result, 1);
    Take(Direction::kRedo);
    EXPECT_EQ(hostcall::Get(back, "A", "n").number, 1u);
    Take(Direction::kRedo);         // the delete again
    EXPECT_TRUE(hostcall::Contacts().empty());
    Take(Direction::kUndo);         // back once more, with all it held then
    ASSERT_EQ(hostcall::Contacts().size(), 1u);
    // The handle is asked for again, as the one in back belongs to the contact deleted by the
    // redo.
    EXPECT_EQ(hostcall::Get(hostcall::Contacts()[0], "A", "n").number, 1u);
}

TEST_F(JournalTest, AnAddedContactIsDeletedByUndoAndMadeAgainByRedo) {
    {
        UndoStep step("clone");
        HostContact made = static_cast<HostContact>(CallHostService("DB/Contact/Add", 0, 0));
        // Reported before the first setting is written, so that redo makes the contact first and
        // then has a handle to write the setting to.
        JournalContactAdded(made);
        WriteStringSetting(made, "A", "s", "copied");
    }
    Take(Direction::kUndo);
    EXPECT_TRUE(hostcall::Contacts().empty());
    Take(Direction::kRedo);
    ASSERT_EQ(hostcall::Contacts().size(), 1u);
    EXPECT_EQ(hostcall::Get(hostcall::Contacts()[0], "A", "s").bytes, "copied");
}

TEST_F(JournalTest, TheBoundDropsTheOldestStepsAndATooLargeStepIsOnlyAMark) {
    hostcall::WriteWord(0, "Korvane", "UndoMemoryMiB", 1);
    const std::string blob = Blob();
    // The BLOBs are written past the journal and deleted through it, so each recorded change holds
    // one value before of 65535 bytes and none after. The label serves as the module too, which
    // keeps the steps' settings apart.
    auto step = [&](const char* label, int blobs) {
        UndoStep open(label);
        for (int i = 0; i < blobs; ++i)
            hostcall::WriteBlob(0, label, ("x" + std::to_string(i)).c_str(), blob),
                DeleteSetting(0, label, ("x" + std::to_string(i)).c_str());
    };
    step("one", 6);
    step("two", 6);
    step("three", 6);
    // Six BLOBs are 393210 bytes. Two such steps make 786420 and fit into 1048576, three make
    // 1179630, so the oldest is dropped.
    ASSERT_EQ(UndoSteps().size(), 2u);
    EXPECT_EQ(UndoSteps().front().label, "two");
    EXPECT_LE(JournalBytes(), size_t(1024 * 1024));
    // Twenty BLOBs are 1310700 bytes, more than the bound by themselves, so dropping older steps
    // could not make room.
    step("huge", 20);
    ASSERT_EQ(UndoSteps().size(), 1u) << "nothing older can be undone past it";
    EXPECT_TRUE(UndoSteps().back().tooLarge);
    EXPECT_FALSE(HasChanges(UndoSteps().back()));
    EXPECT_NE(UndoSteps().back().label.find("cannot be undone (too large)"), std::string::npos);
    EXPECT_FALSE(CanUndo());
}

TEST_F(JournalTest, ARefusedWriteStaysToBeUndoneAndTheRestMovesToRedo) {
    hostcall::WriteByte(0, "M", "a", 1);
    hostcall::WriteByte(0, "M", "b", 2);
    {
        UndoStep step("delete two");
        DeleteSetting(0, "M", "a");
        DeleteSetting(0, "M", "b");
    }
    // One write is refused. Undo starts with the newest change, so the refusal meets b, and a is
    // written after it: a failure does not stop the replay.
    host::FailDatabaseService("DB/Contact/WriteSetting", 1, true);
    ReplayOutcome outcome = Take(Direction::kUndo);
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].name, "b") << "undo goes newest first";
    EXPECT_EQ(hostcall::Get(0, "M", "a").number, 1u);
    // The step is now split, with b still to be undone and a ready to be redone.
    ASSERT_TRUE(CanUndo());
    EXPECT_EQ(ChangeCount(UndoSteps().back()), 1u);
    ASSERT_TRUE(CanRedo());
    EXPECT_EQ(ChangeCount(RedoSteps().back()), 1u);
    // The fault is used up, so the part left behind can be undone in a second attempt.
    EXPECT_TRUE(Take(Direction::kUndo).failed.empty());
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 2u);
}

TEST_F(JournalTest, TheBeforeValuesAreWrittenAsSettingsTextThatImportsBack) {
    hostcall::WriteString(0, "M", "s", "old\r\ntext");
    hostcall::WriteBlob(0, "M", "blob", std::string("\x01\x02", 2));
    {
        UndoStep step("change");
        WriteStringSetting(0, "M", "s", "new");
        // The text must show the value from before the step, so this write's own value before,
        // "new", must not appear in it.
        WriteStringSetting(0, "M", "s", "newer");
        DeleteSetting(0, "M", "blob");
        WriteByteSetting(0, "M", "added", 1);
        // Absent before the step: its second write's before-value is the step's own.
        WriteByteSetting(0, "M", "added", 2);
    }
    FILE* file = ScratchFile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteStepBeforeValues(UndoSteps().back(), file));
    // C requires repositioning between writing a stream and reading from it, and the text starts
    // at the beginning.
    rewind(file);
    char buffer[256] = "";
    size_t length = fread(buffer, 1, sizeof buffer - 1, file);
    fclose(file);
    // The letter after the equals sign gives the type: s, then "old". The line break inside the
    // value became the bytes 2 and 3, since a real one would end the line. The setting added by
    // the step has no line, as it had no value before.
    EXPECT_EQ(std::string(buffer, length), "Settings\r\n[M]\r\ns=sold\x02\x03text\r\nblob=B01 02 \r\n\r\n\r\n");
}

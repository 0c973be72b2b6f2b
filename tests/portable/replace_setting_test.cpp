// Replacing a setting by deleting first and writing after: a write the host
// does not store puts back what the deletes removed.
#include <string>

#include "db/read_value.h"
#include "db/replace_setting.h"
#include "tests/support/host_fixture.h"

namespace {

// Each test seeds module "M" and calls DeleteThenWrite, which removes the listed settings and then
// writes one new value. It then reads the settings back through hostcall. Injected host faults
// steer the call to each of its three outcomes: stored, old values kept, or setting lost.
class ReplaceSettingTest : public HostCoreTest {
protected:
    // Faults are cleared first, so none is still armed when the base class tears down or the next
    // test starts.
    void TearDown() override {
        host::ClearHostFaults();
        HostCoreTest::TearDown();
    }
};

const char kWrite[] = "DB/Contact/WriteSetting";

TEST_F(ReplaceSettingTest, AStoredWriteDeletesTheOthersAndKeepsTheNewValue) {
    hostcall::WriteDword(0, "M", "old", 7);
    hostcall::WriteString(0, "M", "new", "replaced by a number");
    EXPECT_EQ(DeleteThenWrite(0, "M", {"old", "new"}, "new", NumberValue(kTypeByte, 0x1FF)), Replaced::kStored);
    EXPECT_EQ(hostcall::Get(0, "M", "old").result, 1);
    hostcall::Copy stored = hostcall::Get(0, "M", "new");
    EXPECT_EQ(stored.type, kTypeByte);
    // 0x1FF is 511; cut to eight bits it is 0xFF, or 255.
    EXPECT_EQ(stored.number, 0xFFu) << "a BYTE keeps the low bits";
}

TEST_F(ReplaceSettingTest, AFailedWritePutsBackEveryTypeAsItWas) {
    const std::string blob("\x00\x01\xFF", 3);
    hostcall::WriteBlob(0, "M", "b", blob);
    hostcall::WriteString(0, "M", "s", "text");
    hostcall::WriteWord(0, "M", "w", 65535);
    long unreleased = host::DbUnreleasedValues();
    // Only the write of "x" has to fail here. The writes that put back "b", "s" and "w" must
    // succeed for kKeptOld.
    host::FailDatabaseService(kWrite, 1, true);
    EXPECT_EQ(DeleteThenWrite(0, "M", {"b", "s", "w", "missing", nullptr, ""}, "x", StringValue("new")),
              Replaced::kKeptOld);
    EXPECT_EQ(hostcall::Get(0, "M", "b").bytes, blob);
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "text");
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 65535u);
    EXPECT_EQ(hostcall::Get(0, "M", "w").type, kTypeWord);
    EXPECT_EQ(hostcall::Get(0, "M", "missing").result, 1) << "nothing is made up for a name that was not there";
    EXPECT_EQ(hostcall::Get(0, "M", "x").result, 1);
    EXPECT_EQ(host::DbUnreleasedValues(), unreleased);
}

TEST_F(ReplaceSettingTest, APutBackThatFailsTooSaysTheSettingIsLost) {
    hostcall::WriteString(0, "M", "s", "text");
    // Without the extra arguments the fault also hits the write that puts "s" back.
    host::FailDatabaseService(kWrite);
    EXPECT_EQ(DeleteThenWrite(0, "M", {"s"}, "s", NumberValue(kTypeDword, 1)), Replaced::kLost);
}

}  // namespace

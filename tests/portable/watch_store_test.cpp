// The stored form of the watch list: written and read back, with every byte a
// name may hold, and the broken lines a damaged setting may bring.
#include <string>
#include <vector>

#include "plugin/host.h"
#include "tests/support/host_fixture.h"
#include "watch/watch_list.h"
#include "watch/watch_store.h"

namespace {

std::string AllNameBytes() {
    std::string name;
    for (int c = 1; c < 256; ++c) name += static_cast<char>(c);
    return name;
}

bool Same(const StoredWatch& a, const StoredWatch& b) {
    return a.contact == b.contact && a.module == b.module && a.setting == b.setting && a.wholeModule == b.wholeModule;
}

}  // namespace

TEST(WatchStoreFormat, EveryWatchComesBackAsItWasWritten) {
    const std::vector<StoredWatch> watches = {
        {0, "CList", "", true},
        {7, "ICQ", "Nick", false},
        {4294967295u, "tab\there", "line\r\nbreak", false},
        {3, "100%", "%41", false},
        {12, AllNameBytes(), AllNameBytes(), false},
        {5, "\x7F\x80\xFF", "", true},
    };
    std::string text = FormatWatches(watches);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // Only the line ends and the field separators are control bytes.
    size_t lines = 0;
    for (char c : text) {
        if (c == '\n') ++lines;
        EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20);
    }
    EXPECT_EQ(lines, watches.size() + 1);
    std::vector<StoredWatch> read = ParseWatches(text.c_str());
    ASSERT_EQ(read.size(), watches.size());
    for (size_t i = 0; i < watches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(read[i], watches[i]));
    }
}

TEST(WatchStoreFormat, KnownLayout) {
    EXPECT_EQ(FormatWatches({{0, "M", "", true}, {9, "A b", "x%y", false}}), "W1\n0\tM\tM\n9\tS\tA b\tx%25y\n");
    EXPECT_TRUE(ParseWatches("W1\n").empty());
    EXPECT_EQ(FormatWatches({}), "W1\n");
}

TEST(WatchStoreFormat, BrokenLinesAreSkippedAndTheRestIsKept) {
    struct Case {
        const char* text;
        size_t kept;
    };
    const Case cases[] = {
        {"", 0},
        {"W2\n0\tM\tM\n", 0},                   // another version
        {"0\tM\tM\n", 0},                       // no version line
        {"W1", 0},
        {"W1\n0\tM\tM", 1},                     // the last line without its end
        {"W1\nx\tM\tM\n1\tM\tN\n", 1},          // a contact that is no number
        {"W1\n99999999999\tM\tM\n", 0},         // beyond 32 bits
        {"W1\n1\tS\tM\n", 0},                   // a setting watch without its setting
        {"W1\n1\tM\tM\textra\n", 0},
        {"W1\n1\tQ\tM\n", 0},                   // an unknown kind
        {"W1\n1\tM\t\n", 0},                    // an empty module
        {"W1\n1\tS\tM\t%4\n1\tS\tM\t%G1\n", 0}, // broken escapes
        {"W1\n1\tS\tM\t%00\n", 0},              // a zero byte
        {"W1\n\n\n1\tS\tM\t%41\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseWatches(c.text).size(), c.kept);
    }
    EXPECT_TRUE(ParseWatches(nullptr).empty());
}

// Through the host: storing writes the setting, loading adds the watches of
// contacts that exist and writes back what it kept.
class WatchStoreTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        RemoveAllWatches();
    }
    void TearDown() override {
        RemoveAllWatches();
        HostCoreTest::TearDown();
    }
};

TEST_F(WatchStoreTest, StoredWatchesOfExistingContactsAreLoadedAndTheOthersDropped) {
    HostContact kept = hostcall::AddContact();
    HostContact gone = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(kept, "M", "s", 1));
    ASSERT_EQ(0, hostcall::WriteByte(gone, "M", "s", 1));
    ASSERT_EQ(1, AddWatch(kept, "M", "s"));
    ASSERT_EQ(1, AddWatch(gone, "M", nullptr));
    ASSERT_EQ(1, AddWatch(0, "Whole", nullptr));
    StoreWatches();
    std::string stored = hostcall::Get(0, "Korvane", "Watches").bytes;
    EXPECT_EQ(ParseWatches(stored.c_str()).size(), 3u);

    RemoveAllWatches();
    CallHostService("DB/Contact/Delete", gone, 0);
    LoadStoredWatches();
    EXPECT_NE(FindWatch(kept, "M", "s"), kNoWatch);
    EXPECT_NE(FindWatch(0, "Whole", nullptr), kNoWatch);
    EXPECT_EQ(FindWatch(gone, "M", nullptr), kNoWatch);
    std::vector<StoredWatch> left = ParseWatches(hostcall::Get(0, "Korvane", "Watches").bytes.c_str());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].contact, kept);
    EXPECT_EQ(left[1].contact, 0u);
}

TEST_F(WatchStoreTest, NoStoredSettingLoadsNothingAndWritesNothing) {
    LoadStoredWatches();
    EXPECT_EQ(Watches().count, 0);
    EXPECT_NE(hostcall::Get(0, "Korvane", "Watches").result, 0);
}

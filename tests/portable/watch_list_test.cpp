// The list of watched settings and modules.
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "watch/watch_list.h"

namespace {

// The list lives for the whole process, so every test starts and ends empty.
class WatchListTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        RemoveAllWatches();
        gets = host::ServiceCallCount("DB/Contact/GetSetting");
        frees = host::ServiceCallCount("DB/Contact/FreeVariant");
    }
    void TearDown() override {
        RemoveAllWatches();
        HostCoreTest::TearDown();
    }
    long Gets() const { return host::ServiceCallCount("DB/Contact/GetSetting") - gets; }
    long Frees() const { return host::ServiceCallCount("DB/Contact/FreeVariant") - frees; }

    long gets = 0;
    long frees = 0;
};

TEST_F(WatchListTest, WatchOfAMissingSettingFailsAndAddsNothing) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "present", 1));
    HostContact contact = hostcall::AddContact();
    EXPECT_EQ(0, AddWatch(0, "M", "absent"));
    EXPECT_EQ(0, AddWatch(contact, "M", "present")) << "another contact's setting";
    EXPECT_EQ(0, AddWatch(0, nullptr, "present"));
    EXPECT_EQ(0, Watches().count);
    EXPECT_EQ(kNoWatch, FindWatch(0, "M", "absent"));
    EXPECT_EQ(2, Gets());
    EXPECT_EQ(2, Frees()) << "a failed read is released too";
}

TEST_F(WatchListTest, SettingWatchHoldsTheValueRead) {
    std::string blob("\x00\x01\xFF", 3);
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "text", "watched"));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob", blob));
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "dword", 0xCAFEF00Du));
    ASSERT_EQ(1, AddWatch(0, "M", "text"));
    ASSERT_EQ(1, AddWatch(0, "M", "blob"));
    ASSERT_EQ(1, AddWatch(0, "M", "dword"));
    // Later changes to the database do not reach into the copies held.
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "text", "changed"));

    const WatchList& list = Watches();
    ASSERT_EQ(3, list.count);
    const WatchEntry& text = list.entries[0];
    EXPECT_EQ(0u, text.contact);
    EXPECT_STREQ("M", text.module);
    EXPECT_STREQ("text", text.setting);
    EXPECT_EQ(0, text.wholeModule);
    ASSERT_EQ(kTypeString, text.value.type);
    EXPECT_STREQ("watched", text.value.text);

    const WatchEntry& bytes = list.entries[1];
    ASSERT_EQ(kTypeBlob, bytes.value.type);
    ASSERT_EQ(3, bytes.value.blob.length);
    EXPECT_EQ(0, memcmp(bytes.value.blobBytes, blob.data(), 3));

    EXPECT_EQ(kTypeDword, list.entries[2].value.type);
    EXPECT_EQ(0xCAFEF00Du, list.entries[2].value.dwordValue);
}

TEST_F(WatchListTest, WholeModuleWatch) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(1, AddWatch(contact, "Whole", nullptr));
    ASSERT_EQ(1, Watches().count);
    const WatchEntry& entry = Watches().entries[0];
    EXPECT_EQ(contact, entry.contact);
    EXPECT_STREQ("Whole", entry.module);
    EXPECT_EQ(nullptr, entry.setting);
    EXPECT_EQ(1, entry.wholeModule);
    EXPECT_EQ(kTypeDeleted, entry.value.type);
    EXPECT_EQ(0, Gets()) << "a whole-module watch reads nothing";
}

TEST_F(WatchListTest, FindWatchRules) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(contact, "Mod", "Set", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "Set", 1));
    ASSERT_EQ(1, AddWatch(contact, "Mod", "Set"));    // 0
    ASSERT_EQ(1, AddWatch(contact, "Whole", nullptr)); // 1
    ASSERT_EQ(1, AddWatch(0, "Mod", "Set"));          // 2

    struct Case {
        const char* label;
        HostContact contact;
        const char* module;
        const char* setting;
        int expected;
    } cases[] = {
        {"setting watch", contact, "Mod", "Set", 0},
        {"NULL contact's own entry", 0, "Mod", "Set", 2},
        {"whole-module watch", contact, "Whole", nullptr, 1},
        {"setting never matches a whole-module entry", contact, "Whole", "Set", kNoWatch},
        {"module never matches a setting entry", contact, "Mod", nullptr, kNoWatch},
        {"setting case", contact, "Mod", "set", kNoWatch},
        {"module case", contact, "mod", "Set", kNoWatch},
        {"whole module case", contact, "whole", nullptr, kNoWatch},
        {"other contact", contact + 1, "Mod", "Set", kNoWatch},
        {"other contact, whole module", 0, "Whole", nullptr, kNoWatch},
        {"empty setting name", contact, "Mod", "", kNoWatch},
        {"prefix of a name", contact, "Mo", "Set", kNoWatch},
        {"no module", contact, nullptr, "Set", kNoWatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, FindWatch(c.contact, c.module, c.setting));
    }
}

TEST_F(WatchListTest, FindWatchGivesTheFirstOfEqualEntries) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "Set", 1));
    ASSERT_EQ(1, AddWatch(0, "Mod", "Set"));
    ASSERT_EQ(1, AddWatch(0, "Mod", "Set")) << "adding does not look for an equal entry";
    EXPECT_EQ(2, Watches().count);
    EXPECT_EQ(0, FindWatch(0, "Mod", "Set"));
    RemoveWatch(0);
    EXPECT_EQ(1, FindWatch(0, "Mod", "Set"));
}

TEST_F(WatchListTest, RemoveWatchFreesTheSlotInPlace) {
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "a", "first"));
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "b", "second"));
    ASSERT_EQ(1, AddWatch(0, "M", "a"));
    ASSERT_EQ(1, AddWatch(0, "M", "b"));
    ASSERT_EQ(1, AddWatch(0, "M", nullptr));

    RemoveWatch(0);
    RemoveWatch(2);
    const WatchList& list = Watches();
    EXPECT_EQ(3, list.count) << "the count only shrinks when all go";
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(nullptr, list.entries[index].module);
        EXPECT_EQ(nullptr, list.entries[index].setting);
        EXPECT_EQ(kTypeDeleted, list.entries[index].value.type);
        EXPECT_EQ(0u, list.entries[index].contact);
    }
    EXPECT_EQ(kNoWatch, FindWatch(0, "M", "a"));
    EXPECT_EQ(kNoWatch, FindWatch(0, "M", nullptr));
    EXPECT_EQ(1, FindWatch(0, "M", "b"));
    EXPECT_STREQ("second", list.entries[1].value.text);

    // A freed slot is not reused: the next watch goes behind the last.
    ASSERT_EQ(1, AddWatch(0, "M", "a"));
    EXPECT_EQ(4, Watches().count);
    EXPECT_EQ(3, FindWatch(0, "M", "a"));
    EXPECT_EQ(nullptr, Watches().entries[0].module);

    // Removing a free slot again, or an index out of range, changes nothing.
    RemoveWatch(0);
    RemoveWatch(-1);
    RemoveWatch(4);
    RemoveWatch(1000);
    EXPECT_EQ(4, Watches().count);
    EXPECT_EQ(1, FindWatch(0, "M", "b"));
}

TEST_F(WatchListTest, ListGrowsThirtyTwoAtATime) {
    ASSERT_EQ(nullptr, Watches().entries);
    ASSERT_EQ(0, Watches().capacity);
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "s", 1));
    for (int i = 0; i < 70; ++i) {
        HostContact contact = static_cast<HostContact>(i);
        if (i > 0) {
            contact = hostcall::AddContact();
            ASSERT_EQ(0, hostcall::WriteDword(contact, "M", "s", static_cast<uint32_t>(i)));
        }
        ASSERT_EQ(1, AddWatch(contact, "M", i % 3 ? "s" : nullptr)) << i;
        int expectedCapacity = (i / kWatchGrowth + 1) * kWatchGrowth;
        ASSERT_EQ(expectedCapacity, Watches().capacity) << "after " << i + 1 << " watches";
        ASSERT_EQ(i + 1, Watches().count);
    }
    // Every entry survived the moves of the array.
    for (int i = 0; i < 70; ++i) {
        SCOPED_TRACE(i);
        const WatchEntry& entry = Watches().entries[i];
        EXPECT_STREQ("M", entry.module);
        if (i % 3) {
            EXPECT_EQ(FindWatch(entry.contact, "M", "s"), i);
            EXPECT_EQ(static_cast<uint32_t>(i), entry.value.dwordValue);
        } else {
            EXPECT_EQ(FindWatch(entry.contact, "M", nullptr), i);
        }
    }
}

TEST_F(WatchListTest, RemoveAllLeavesNothingAndReleasesEveryValue) {
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "text", "t"));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob", "b"));
    ASSERT_EQ(0, hostcall::WriteWord(0, "M", "word", 2));
    for (int i = 0; i < 40; ++i) {
        const char* setting = i % 4 == 0 ? "text" : i % 4 == 1 ? "blob" : i % 4 == 2 ? "word" : nullptr;
        ASSERT_EQ(1, AddWatch(0, "M", setting));
    }
    EXPECT_EQ(1, AddWatch(0, "Other", nullptr));
    EXPECT_EQ(0, AddWatch(0, "M", "missing"));
    RemoveWatch(0);
    RemoveWatch(5);
    const long settingWatchGets = Gets();
    EXPECT_EQ(31, settingWatchGets);

    RemoveAllWatches();
    EXPECT_EQ(nullptr, Watches().entries);
    EXPECT_EQ(0, Watches().count);
    EXPECT_EQ(0, Watches().capacity);
    EXPECT_EQ(kNoWatch, FindWatch(0, "M", "word"));
    EXPECT_EQ(kNoWatch, FindWatch(0, "Other", nullptr));
    EXPECT_GE(Frees(), Gets()) << "every value read was handed back";

    RemoveAllWatches();   // on an empty list
    EXPECT_EQ(nullptr, Watches().entries);
    ASSERT_EQ(1, AddWatch(0, "M", "word")) << "the list starts over";
    EXPECT_EQ(1, Watches().count);
    EXPECT_EQ(kWatchGrowth, Watches().capacity);
}

TEST_F(WatchListTest, ChangeConcernsSettingWatchesAndWholeModuleWatches) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(contact, "Mod", "Set", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "Set", 1));
    ASSERT_EQ(1, AddWatch(0, "Gone", nullptr));       // 0, freed below
    ASSERT_EQ(1, AddWatch(contact, "Mod", "Set"));    // 1
    ASSERT_EQ(1, AddWatch(contact, "Whole", nullptr)); // 2
    ASSERT_EQ(1, AddWatch(0, "Mod", "Set"));          // 3
    ASSERT_EQ(1, AddWatch(contact, "Mod", nullptr));  // 4
    RemoveWatch(0);

    struct Case {
        const char* label;
        HostContact contact;
        const char* module;
        const char* setting;
        int expected;
    } cases[] = {
        {"the watched setting: the first entry that matches", contact, "Mod", "Set", 1},
        {"another setting of a watched module", contact, "Mod", "Other", 4},
        {"any setting of a whole-module watch", contact, "Whole", "x", 2},
        {"the NULL contact's own entry", 0, "Mod", "Set", 3},
        {"the NULL contact has no module watch", 0, "Mod", "Other", kNoWatch},
        {"a freed slot matches nothing", 0, "Gone", "x", kNoWatch},
        {"setting case", 0, "Mod", "set", kNoWatch},
        {"module case", contact, "whole", "x", kNoWatch},
        {"another contact", contact + 1, "Whole", "x", kNoWatch},
        {"no setting name", contact, "Mod", nullptr, kNoWatch},
        {"no module name", contact, nullptr, "Set", kNoWatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.expected, FindWatchOfChange(c.contact, c.module, c.setting));
    }
}

TEST_F(WatchListTest, RereadReplacesTheStoredValueAndReleasesTheOldOne) {
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "s", "old"));
    ASSERT_EQ(1, AddWatch(0, "M", "s"));
    ASSERT_EQ(1, AddWatch(0, "M", nullptr));
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "s", 7));
    WatchEntry& entry = Watches().entries[0];
    const long frees = Frees();
    ASSERT_TRUE(RereadWatchValue(&entry));
    EXPECT_EQ(frees + 1, Frees());
    ASSERT_EQ(kTypeDword, entry.value.type);
    EXPECT_EQ(7u, entry.value.dwordValue);

    ASSERT_EQ(0, hostcall::Delete(0, "M", "s"));
    EXPECT_FALSE(RereadWatchValue(&entry));
    EXPECT_EQ(kTypeDeleted, entry.value.type);
    EXPECT_STREQ("s", entry.setting) << "the entry stays";
    EXPECT_FALSE(RereadWatchValue(&Watches().entries[1])) << "a whole-module entry holds no value";
    EXPECT_FALSE(RereadWatchValue(nullptr));
}

TEST(WatchDataTest, TextsOfTheWatchWindow) {
    uint8_t blobBytes[] = {0x01, 0xFF};
    char text[] = "abc";
    char empty[] = "";
    struct Case {
        const char* label;
        SettingValue value;
        const char* data;           // none: the type shows nothing
        size_t size;
    };
    auto value = [](uint8_t type) {
        SettingValue v{};
        v.type = type;
        return v;
    };
    std::vector<Case> cases;
    SettingValue v = value(kTypeByte);
    v.byteValue = 200;
    cases.push_back({"byte", v, "0xC8 (200)", kWatchNumberTextSize});
    v = value(kTypeWord);
    v.wordValue = 65535;
    cases.push_back({"word, unsigned", v, "0xFFFF (65535)", kWatchNumberTextSize});
    v = value(kTypeDword);
    v.dwordValue = 0xFFFFFFFFu;
    cases.push_back({"dword, signed", v, "0xFFFFFFFF (-1)", kWatchNumberTextSize});
    v = value(kTypeDword);
    v.dwordValue = 255;
    cases.push_back({"dword", v, "0x000000FF (255)", kWatchNumberTextSize});
    v = value(kTypeBlob);
    v.blob.length = 2;
    v.blobBytes = blobBytes;
    cases.push_back({"blob, trailing space", v, "01 FF ", 9});
    v = value(kTypeBlob);
    cases.push_back({"empty blob", v, "", 3});
    v = value(kTypeString);
    v.text = text;
    cases.push_back({"string without quotes", v, "abc", 4});
    v = value(kTypeString);
    v.text = empty;
    cases.push_back({"empty string", v, "", 1});
    cases.push_back({"deleted", value(kTypeDeleted), nullptr, 0});
    cases.push_back({"unknown type", value(3), nullptr, 0});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.size, WatchDataSize(c.value));
        char buffer[64];
        memset(buffer, 'x', sizeof buffer);
        bool shown = FormatWatchData(c.value, buffer, c.size ? c.size : sizeof buffer);
        EXPECT_EQ(c.data != nullptr, shown);
        if (c.data) {
            EXPECT_STREQ(c.data, buffer);
        }
    }
}

TEST(WatchDataTest, TextIsCutToItsBuffer) {
    SettingValue v{};
    v.type = kTypeDword;
    v.dwordValue = 0x80000000u;
    char small[8];
    ASSERT_TRUE(FormatWatchData(v, small, sizeof small));
    EXPECT_STREQ("0x80000", small);
    uint8_t bytes[3] = {0xAB, 0xCD, 0xEF};
    v.type = kTypeBlob;
    v.blob.length = 3;
    v.blobBytes = bytes;
    char two[7];
    ASSERT_TRUE(FormatWatchData(v, two, sizeof two));
    EXPECT_STREQ("AB CD ", two);
}

}  // namespace

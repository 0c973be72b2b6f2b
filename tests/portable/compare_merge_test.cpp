// The merge of two sides through the real host core when equal settings are
// only counted: the rows are the differences, in byte order of block, module
// and name, whatever order the names were first met in, and the counts add
// up to every setting of both sides.
#include <cstdio>
#include <string>
#include <vector>

#include "compare/compare_core.h"
#include "tests/support/host_fixture.h"

namespace {

class CompareMergeTest : public HostCoreTest {
protected:
    static CompareSide Side(SideKind kind, HostContact contact = 0, const std::string& path = std::string()) {
        CompareSide side;
        side.kind = kind;
        side.contact = contact;
        side.path = path;
        return side;
    }

    static CompareResult Compare(const CompareSide& left, const CompareSide& right, bool keepEqual) {
        SideSettings leftSettings, rightSettings;
        CompareResult result;
        EXPECT_TRUE(CompareSides(left, right, CompareControl(), keepEqual, &leftSettings, &rightSettings, &result));
        return result;
    }

    static std::vector<std::string> Keys(const CompareResult& result) {
        std::vector<std::string> keys;
        for (const CompareRow& row : result.rows) keys.push_back(row.block + "|" + row.module + "/" + row.name);
        return keys;
    }
};

}  // namespace

TEST_F(CompareMergeTest, EqualSettingsAreCountedAndTheDifferencesKeepKeyOrder) {
    // Names met in reverse order, a module named like a setting, and a block
    // whose label repeats (a contact with no protocol is labelled so): the
    // numbers behind the names follow the reading.
    hostcall::WriteByte(0, "Zeta", "b", 1);
    hostcall::WriteByte(0, "b", "Zeta", 1);
    for (int i = 0; i < 2; ++i) {
        HostContact c = hostcall::AddContact();
        hostcall::WriteString(c, "CList", "MyHandle", "Twin");
        hostcall::WriteByte(c, "b", "z", 1);
        hostcall::WriteByte(c, "b", "a", static_cast<uint8_t>(i));
    }
    const char* folder = getenv("TMPDIR");
    if (!folder) folder = getenv("TEMP");
    std::string path = std::string(folder ? folder : "/tmp") + "/korvane_compare_merge.txt";
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("CONTACT: Twin (Unloaded)\r\n[CList]\r\nMyHandle=sTwin\r\n[b]\r\nz=b1\r\na=b0\r\n\r\n"
          "CONTACT: Twin (Unloaded)\r\n[CList]\r\nMyHandle=sTwin\r\n[b]\r\na=b5\r\nnew=b1\r\nz=b2\r\nz=b1\r\n\r\n"
          "Settings\r\n[b]\r\nZeta=b2\r\n\r\n",
          file);
    fclose(file);
    CompareSide database = Side(kSideDatabase), text = Side(kSideFile, 0, path);
    CompareResult all = Compare(database, text, true);
    CompareResult differences = Compare(database, text, false);
    struct Case {
        const char* key;
        RowState state;
    } expected[] = {
        {"Settings|Zeta/b", kOnlyLeft},
        {"Settings|b/Zeta", kDifferentValue},
        {"Twin (Unloaded) #2|b/a", kDifferentValue},
        {"Twin (Unloaded) #2|b/new", kOnlyRight},
    };
    ASSERT_EQ(differences.rows.size(), sizeof expected / sizeof expected[0]) << testing::PrintToString(Keys(differences));
    for (size_t i = 0; i < differences.rows.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(Keys(differences)[i], expected[i].key);
        EXPECT_EQ(StateOf(differences.rows[i]), expected[i].state);
    }
    // The equal ones: the first Twin's three, the second's label and its z whose last value counts.
    EXPECT_EQ(differences.counts[kEqual], 5);
    EXPECT_EQ(differences.counts[kOnlyLeft], 1);
    EXPECT_EQ(differences.counts[kOnlyRight], 1);
    EXPECT_EQ(differences.counts[kDifferentValue], 2);
    EXPECT_EQ(differences.counts[kDifferentType], 0);
    // Kept, the equal settings join in their places, and the counts stay.
    EXPECT_EQ(all.rows.size(), 9u);
    std::vector<std::string> keys = Keys(all);
    for (size_t i = 1; i < all.rows.size(); ++i) {
        const CompareRow& a = all.rows[i - 1];
        const CompareRow& b = all.rows[i];
        EXPECT_TRUE(KeyLess(a.block, a.module, a.name, b.block, b.module, b.name)) << keys[i - 1] << " " << keys[i];
    }
    for (int state = 0; state < kStateCount; ++state) EXPECT_EQ(all.counts[state], differences.counts[state]);
    remove(path.c_str());
}

TEST_F(CompareMergeTest, TwoContactsCountEverySettingOnce) {
    HostContact a = hostcall::AddContact();
    HostContact b = hostcall::AddContact();
    for (int i = 0; i < 50; ++i) {
        std::string name = "s" + std::to_string(49 - i);
        hostcall::WriteDword(a, "M", name.c_str(), static_cast<uint32_t>(i));
        hostcall::WriteDword(b, "M", name.c_str(), static_cast<uint32_t>(i % 10 == 0 ? i + 1 : i));
    }
    CompareResult result = Compare(Side(kSideContact, a), Side(kSideContact, b), false);
    EXPECT_EQ(result.counts[kEqual], 45);
    EXPECT_EQ(result.counts[kDifferentValue], 5);
    ASSERT_EQ(result.rows.size(), 5u);
    EXPECT_EQ(Keys(result), (std::vector<std::string>{"|M/s19", "|M/s29", "|M/s39", "|M/s49", "|M/s9"}));
}

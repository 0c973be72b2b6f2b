// The settings text of copied rows and of a paste: the same bytes as an
// export of the module, and a paste that gives back all five types.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/host_fixture.h"
#include "transfer/settings_text.h"

namespace {

class SettingsTextCopyTest : public HostCoreTest {
protected:
    void WriteAllTypes(HostContact contact, const char* module) {
        hostcall::WriteByte(contact, module, "b", 200);
        hostcall::WriteWord(contact, module, "w", 65535);
        hostcall::WriteDword(contact, module, "d", 0xFFFFFFFFu);
        hostcall::WriteString(contact, module, "s", "two\r\nlines");
        hostcall::WriteBlob(contact, module, "x", std::string("\x00\x0A\xFF", 3));
        hostcall::WriteBlob(contact, module, "empty", "");
    }
    void Paste(HostContact contact, std::string text) {
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        ImportSettingsText(contact, buffer.data());
    }
};

}  // namespace

TEST_F(SettingsTextCopyTest, RowsOfEveryTypeAreWrittenAsTheExportWritesThem) {
    WriteAllTypes(0, "M");
    NameList modules;
    ASSERT_TRUE(ListModules(&modules));
    std::string exported = SettingsTextOf(0, "M", modules);
    FreeNameList(&modules);
    std::string rows = SettingLinesOf(0, "M", {"b", "w", "d", "s", "x", "empty"});
    EXPECT_EQ(rows, "[M]\r\nb=b200\r\nw=w65535\r\nd=d-1\r\ns=stwo\x02\x03lines\r\nx=B00 0A FF \r\nempty=B\r\n\r\n");
    // The export is the contact's header, the same section, and the end of the block.
    EXPECT_EQ(exported, "CONTACT: Settings\r\n" + rows + "\r\n");
    EXPECT_EQ(SettingLinesOf(0, "M", {"missing", "b"}), "[M]\r\nb=b200\r\n\r\n");
}

TEST_F(SettingsTextCopyTest, PasteGivesBackEveryType) {
    WriteAllTypes(0, "From");
    std::string text = SettingLinesOf(0, "From", {"b", "w", "d", "s", "x", "empty"});
    std::string renamed = "[To]" + text.substr(text.find("\r\n"));
    Paste(0, renamed);
    EXPECT_EQ(hostcall::Contents(0, "To"), hostcall::Contents(0, "From"));
}

TEST_F(SettingsTextCopyTest, BrokenBlobLinesArePastedAsNothing) {
    const char* cases[] = {"x=B0", "x=B0G", "x=BZZ", "x=B 1 2", "x=B0a  ff"};
    for (const char* line : cases) {
        SCOPED_TRACE(line);
        Paste(0, std::string("[M]\r\n") + line + "\r\n");
        EXPECT_NE(hostcall::Get(0, "M", "x").result, 0);
    }
    Paste(0, "[M]\r\nx=B0a ff\r\n");      // lower case is read
    EXPECT_EQ(hostcall::Get(0, "M", "x").bytes, std::string("\x0A\xFF", 2));
}

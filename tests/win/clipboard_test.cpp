// Copy and paste through the clipboard with the keys of the "&Edit" menu.
// The clipboard belongs to the whole desktop, so these run with the input tests.
#include <string>
#include <vector>

#include "tests/support/tree_reader.h"
#include "tests/win/list_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// Each test starts from the same two modules of the NULL contact: "From", with one setting of each
// kind, and "To", with a single byte. Keys sent to the settings list or the tree put text on the
// clipboard, which Clipboard() reads back and SetClipboard() replaces before a paste. Pastes are
// then judged by the database, both where the settings should arrive and where nothing may change.
class ClipboardTest : public ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        hostcall::WriteByte(0, "From", "b", 200);
        hostcall::WriteWord(0, "From", "w", 65535);
        hostcall::WriteDword(0, "From", "d", 0xFFFFFFFFu);
        hostcall::WriteString(0, "From", "s", "two\r\nlines");
        // The length is given because the first byte is zero; without it the string would end up
        // empty.
        hostcall::WriteBlob(0, "From", "x", std::string("\x00\x0A\xFF", 3));
        hostcall::WriteByte(0, "From", "not copied", 1);
        hostcall::WriteByte(0, "To", "there", 9);
    }
    static std::string Clipboard() {
        std::string text;
        if (!OpenClipboard(nullptr)) return "(no clipboard)";
        // The handle stays the clipboard's own, so the text is copied out before CloseClipboard
        // and the memory is not freed.
        HANDLE memory = GetClipboardData(CF_TEXT);
        if (const char* bytes = memory ? static_cast<const char*>(GlobalLock(memory)) : nullptr) {
            text = bytes;
            GlobalUnlock(memory);
        }
        CloseClipboard();
        return text;
    }
    static void SetClipboard(const std::string& text) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        SetClipboardData(CF_TEXT, memory);
        CloseClipboard();
    }
    // Drops the lines that begin with the given text: rfind from position 0 can match only at the
    // start.
    static Texts Without(const std::string& module, const Texts& lines) {
        Texts kept;
        for (const std::string& line : lines)
            if (line.rfind(module, 0) != 0) kept.push_back(line);
        return kept;
    }
};

}  // namespace

TEST_F(ClipboardTest, RowsCopiedFromOneModulePasteIntoAnotherAsTheSameSettings) {
    OpenOn(0, "From");
    Select({"b", "w", "d", "s", "x"});
    SetFocus(list_);
    Ctrl(list_, 'C');
    // Rows come in name order, not in the order selected. 0xFFFFFFFF is written signed, as -1, and
    // the line break becomes bytes 2 and 3, which keeps the value on one line.
    EXPECT_EQ(Clipboard(), "[From]\r\nb=b200\r\nd=d-1\r\ns=stwo\x02\x03lines\r\nw=w65535\r\nx=B00 0A FF \r\n\r\n");
    // Without its "[From]" line the text goes into the module shown.
    std::string copied = Clipboard();
    // The first line break is at 6, after "[From]", so the text kept starts at 8, with "b=b200".
    SetClipboard(copied.substr(copied.find("\r\n") + 2));
    Show(0, "To");
    std::vector<std::string> before = Database();
    SetFocus(list_);
    Ctrl(list_, 'V');
    // The result is read only once no plug-in thread is running.
    EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    Texts to = hostcall::Contents(0, "To");
    EXPECT_EQ(Sorted(to), Sorted(Texts{"there 1 9", "b 1 200", "w 2 65535", "d 4 4294967295", "s 255 two\r\nlines",
                                       "x 254 " + std::string("\x00\x0A\xFF", 3)}));
    EXPECT_EQ(Without("0/To/", Database()), Without("0/To/", before)) << "nothing else changed";

    // The copied text with its header goes into the module it names, from any module shown.
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "Shown", "y", 1);
    SetClipboard(copied);
    // The contact is newer than the window's tree, so the tree is refreshed before Show looks for
    // its module.
    PostCommandAndPump(window_, ID_MAIN_REFRESH_MODULES);
    EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    Show(contact, "Shown");
    PostCommandAndPump(window_, ID_EDIT_PASTE);
    EXPECT_EQ(Sorted(hostcall::Contents(contact, "From")), Sorted(Without("not copied", hostcall::Contents(0, "From"))));
    EXPECT_EQ(hostcall::SettingNames(contact, "Shown"), Texts{"y"});
}

TEST_F(ClipboardTest, CtrlShiftCCopiesThePathsOfTheSelectedRows) {
    OpenOn(0, "From");
    Select({"b", "s"});
    SetFocus(list_);
    Ctrl(list_, 'C', true);
    EXPECT_EQ(Clipboard(), "Settings\\From\\b\r\nSettings\\From\\s");
}

TEST_F(ClipboardTest, CtrlCOnATreeModuleOrContactCopiesItsExport) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteByte(contact, "CM", "c", 3);
    OpenOn(0, "To");
    SetFocus(tree_);
    Ctrl(tree_, 'C');      // the module item "To" of "Settings" is selected
    // The first line break ends the setting; the two empty lines after it close the module and the
    // contact.
    EXPECT_EQ(Clipboard(), "CONTACT: Settings\r\n[To]\r\nthere=b9\r\n\r\n\r\n");
    HTREEITEM settings = ChildNamed(tree_, TVI_ROOT, "Settings").handle;
    ASSERT_TRUE(TreeView_SelectItem(tree_, settings));
    std::vector<std::string> before = Database();
    Ctrl(tree_, 'C');
    std::string text = Clipboard();
    EXPECT_EQ(text.rfind("CONTACT: Settings\r\n", 0), 0u) << text;
    // Only fragments are looked for, so other modules of the NULL contact may stand in the export
    // too.
    EXPECT_NE(text.find("[From]\r\nb=b200\r\n"), std::string::npos);
    EXPECT_NE(text.find("[To]\r\nthere=b9\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[CM]"), std::string::npos) << "another contact's module";
    EXPECT_EQ(Database(), before);
}

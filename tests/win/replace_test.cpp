// The real DLL's Find and Replace dialog, opened from the main window's menu:
// what OK changes in the database and the report it shows.
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"

namespace {

// Stores known settings, runs a replacement through the dialog and compares the stored values and
// the recorded message boxes with the expected ones. SetUp opens the main window, whose menu
// command brings up the dialog; Replace then fills both fields, clicks a button and returns the
// texts of the boxes. Report builds the expected closing text, whose number counts changed
// settings and not the matches inside them. Two tests also compare the calls to the host's write
// service before and after, which shows a write even when the value stays the same.
const char kCaption[] = "Find and Replace";

std::string Report(const std::string& find, const std::string& replacement, int count) {
    return "Done replacing \"" + find + "\" with \"" + replacement + "\".\r\nReplaced " + std::to_string(count) +
           " occurances";
}

class ReplaceDialogTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window_ = OpenFilled();
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on window_.
        ASSERT_NE(window_, nullptr);
        // The plug-in's own text of core modules would count in every report.
        hostcall::Delete(0, "Korvane", "CoreModules");
    }

    HWND OpenReplace() {
        PostCommandAndPump(window_, ID_MAIN_FIND_REPLACE);
        HWND dialog = FindDialog(kCaption);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Fills both fields, presses the button and answers what the dialog
    // shows; the texts of the boxes it showed, in order.
    std::vector<std::string> Replace(const std::string& find, const std::string& replacement, int button = IDOK) {
        HWND dialog = OpenReplace();
        // OpenReplace has already recorded the failure, so this empty answer cannot let a test
        // pass that expects no boxes.
        if (!dialog) return {};
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), window_);
        SetDlgItemTextA(dialog, IDC_REPLACE_FIND, find.c_str());
        SetDlgItemTextA(dialog, IDC_REPLACE_WITH, replacement.c_str());
        // Must exist before the click: a modal box opened while the click is handled keeps
        // SendDlgItemMessageA from returning until the box is closed.
        ModalAnswerer answerer;
        SendDlgItemMessageA(dialog, button, BM_CLICK, 0, 0);
        host::PumpPending();
        EXPECT_FALSE(IsWindow(dialog));
        for (const SeenBox& box : answerer.boxes()) EXPECT_EQ(box.caption, "Korvane");
        return answerer.texts();
    }

    static std::string Value(HostContact contact, const char* module, const char* setting) {
        return hostcall::Get(contact, module, setting).bytes;
    }

    HWND window_ = nullptr;
};

}  // namespace

TEST_F(ReplaceDialogTest, BananaBecomesBaanaanaaAndCountsOnce) {
    hostcall::WriteString(0, "Fruit", "name", "banana");
    // Each of the three "a" becomes "aa", giving b-aa-n-aa-n-aa. Inserted text is not searched
    // again, or the replacement would keep finding its own "a". The count is 1 because one setting
    // changed.
    EXPECT_EQ(Replace("a", "aa"), std::vector<std::string>{Report("a", "aa", 1)});
    EXPECT_EQ(Value(0, "Fruit", "name"), "baanaanaa");
}

TEST_F(ReplaceDialogTest, OnlyStringValuesChangeCaseSensitivelyInEveryContactAndTheNullContact) {
    HostContact contact = hostcall::AddContact();
    for (HostContact owner : {contact, HostContact(0)}) {
        // Module and setting are also named "abc", so a replacement that touched names would be
        // caught by the lookups below.
        hostcall::WriteString(owner, "abc", "abc", "abc abc");
        hostcall::WriteString(owner, "abc", "capitals", "ABC");
        hostcall::WriteBlob(owner, "abc", "blob", "abc");
        hostcall::WriteByte(owner, "abc", "byte", 'a');
        // Stored low byte first, this word and the dword below are the characters "ab" and "abc",
        // so a search over raw bytes would find the text in the dword.
        hostcall::WriteWord(owner, "abc", "word", 0x6261);
        hostcall::WriteDword(owner, "abc", "dword", 0x636261);
    }
    // One setting changed for the contact and one for the null contact, which makes 2, although
    // the two values hold four matches together.
    EXPECT_EQ(Replace("abc", "xyz"), std::vector<std::string>{Report("abc", "xyz", 2)});
    for (HostContact owner : {contact, HostContact(0)}) {
        SCOPED_TRACE(owner);
        EXPECT_EQ(Value(owner, "abc", "abc"), "xyz xyz");
        EXPECT_EQ(Value(owner, "abc", "capitals"), "ABC");
        EXPECT_EQ(Value(owner, "abc", "blob"), "abc");
        EXPECT_EQ(hostcall::Get(owner, "abc", "byte").number, static_cast<uint32_t>('a'));
        EXPECT_EQ(hostcall::Get(owner, "abc", "word").number, 0x6261u);
        EXPECT_EQ(hostcall::Get(owner, "abc", "dword").number, 0x636261u);
        EXPECT_EQ(hostcall::SettingNames(owner, "abc"),
                  (std::vector<std::string>{"abc", "capitals", "blob", "byte", "word", "dword"}));
    }
    // The first run left both "capitals" values alone, so they are still there for this search to
    // find.
    EXPECT_EQ(Replace("ABC", "q"), std::vector<std::string>{Report("ABC", "q", 2)});
    EXPECT_EQ(Replace("nowhere", "q"), std::vector<std::string>{Report("nowhere", "q", 0)});
}

TEST_F(ReplaceDialogTest, AReplacementEqualToTheTextRewritesEveryValueHoldingIt) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "M", "a", "x");
    hostcall::WriteString(0, "M", "b", "x, x and x");
    hostcall::WriteString(0, "M", "c", "y");
    long writes = host::ServiceCallCount("DB/Contact/WriteSetting");
    // The values of "a" and "b" are both written again, which makes 2 for four matches; "c" holds
    // no "x" and is not written.
    EXPECT_EQ(Replace("x", "x"), std::vector<std::string>{Report("x", "x", 2)});
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/WriteSetting") - writes, 2);
    EXPECT_EQ(Value(0, "M", "b"), "x, x and x");
}

TEST_F(ReplaceDialogTest, AnEmptyFieldOrCancelClosesWithoutAChangeOrAMessage) {
    hostcall::WriteString(0, "M", "a", "abc");
    struct Case {
        const char* find;
        const char* replacement;
        int button;
    };
    // The first three cases press OK with at least one field empty; the last has both fields
    // filled, so there only Cancel prevents the change.
    const Case kCases[] = {{"", "x", IDOK}, {"abc", "", IDOK}, {"", "", IDOK}, {"abc", "x", IDCANCEL}};
    long writes = host::ServiceCallCount("DB/Contact/WriteSetting");
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.find) + " -> " + c.replacement + " button " + std::to_string(c.button));
        EXPECT_TRUE(Replace(c.find, c.replacement, c.button).empty());
    }
    EXPECT_EQ(host::ServiceCallCount("DB/Contact/WriteSetting") - writes, 0);
    EXPECT_EQ(Value(0, "M", "a"), "abc");
}

TEST_F(ReplaceDialogTest, EachFieldIsReadUpTo511Characters) {
    std::string stored(511, 'f');
    hostcall::WriteString(0, "M", "a", stored.c_str());
    // Both texts are cut from 600 to 511 characters. The stored value is exactly 511 long, so a
    // search text even one character longer would not match and the count would be 0.
    EXPECT_EQ(Replace(std::string(600, 'f'), std::string(600, 'r')),
              std::vector<std::string>{Report(stored, std::string(511, 'r'), 1)});
    EXPECT_EQ(Value(0, "M", "a"), std::string(511, 'r'));
}

TEST_F(ReplaceDialogTest, AModuleListThatCannotBeReadIsReportedThenTheReportWithNothingReplaced) {
    hostcall::WriteString(0, "M", "a", "abc");
    host::SetServiceEnabled("DB/Modules/Enum", false);
    std::vector<std::string> texts = Replace("abc", "x");
    host::SetServiceEnabled("DB/Modules/Enum", true);
    // The error does not end the run: the usual report follows as a second box, with a count of 0.
    EXPECT_EQ(texts, (std::vector<std::string>{"Error Loading Module List", Report("abc", "x", 0)}));
    EXPECT_EQ(Value(0, "M", "a"), "abc");
}

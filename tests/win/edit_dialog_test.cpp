// The "Edit Setting" dialog, driven through its controls.
#include <windows.h>

#include "plugin/state.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "ui/edit/edit_dialog.h"

namespace {

// Opens the dialogs on module "M" of the NULL contact and works them through their controls. The
// tests then read the database to see what was stored.
class EditDialogTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        // The test program's own module takes the place of the plug-in's instance, and no main
        // window is set.
        gPlugin.instance = GetModuleHandleA(nullptr);
        gPlugin.mainWindow = nullptr;
    }

    // The open call returns an integer that can be non-zero without being a window, so the result
    // is tested with IsWindow and not against zero.
    HWND OpenExisting(const char* setting) {
        HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", setting));
        EXPECT_TRUE(IsWindow(dialog));
        return dialog;
    }
    HWND OpenNew(uint8_t type) {
        HWND dialog = OpenNewSettingDialog(0, "M", type, nullptr);
        EXPECT_TRUE(IsWindow(dialog));
        return dialog;
    }

    // The buffer starts empty, so a missing control reads as "". Text beyond 511 characters is
    // cut.
    static std::string Text(HWND dialog, int control) {
        char text[512] = "";
        GetDlgItemTextA(dialog, control, text, sizeof text);
        return text;
    }
    static void Type(HWND dialog, int control, const char* text) { SetDlgItemTextA(dialog, control, text); }
    // The message is sent, not posted, so the click has been handled by the time this returns and
    // the tests can check its effect at once.
    static void Click(HWND dialog, int control) { SendDlgItemMessageA(dialog, control, BM_CLICK, 0, 0); }
    static bool Checked(HWND dialog, int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; }
    // IsWindowVisible also needs the parent to be visible, so a hidden dialog would make every
    // control count as hidden. The tests therefore also check a control that must be shown.
    static bool Shown(HWND dialog, int control) { return IsWindowVisible(GetDlgItem(dialog, control)) != FALSE; }
    static std::string Caption(HWND dialog) {
        char text[128] = "";
        GetWindowTextA(dialog, text, sizeof text);
        return text;
    }
};

}  // namespace

// Numbers share one layout, with the type and base buttons set to match the setting; strings have
// a layout of their own. Bytes and words open in decimal, DWORDs in hexadecimal, so 0x1F appears
// as "1F" without a prefix.
TEST_F(EditDialogTest, ExistingSettingsOpenInTheirLayout) {
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteWord(0, "M", "w", 1000);
    hostcall::WriteDword(0, "M", "d", 0x1F);
    hostcall::WriteString(0, "M", "s", "two\r\nlines");
    struct Case { const char* name; const char* caption; const char* value; int type; bool hex; };
    const Case cases[] = {
        {"b", "Edit BYTE value", "200", IDC_EDIT_TYPE_BYTE, false},
        {"w", "Edit WORD value", "1000", IDC_EDIT_TYPE_WORD, false},
        {"d", "Edit DWORD value", "1F", IDC_EDIT_TYPE_DWORD, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND dialog = OpenExisting(c.name);
        EXPECT_EQ(Caption(dialog), c.caption);
        EXPECT_EQ(Text(dialog, IDC_EDIT_NAME), c.name);
        EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), c.value);
        EXPECT_TRUE(Shown(dialog, IDC_EDIT_VALUE));
        EXPECT_FALSE(Shown(dialog, IDC_EDIT_STRING));
        EXPECT_TRUE(Checked(dialog, c.type));
        EXPECT_EQ(Checked(dialog, IDC_EDIT_HEX), c.hex);
        EXPECT_EQ(Checked(dialog, IDC_EDIT_DECIMAL), !c.hex);
        DestroyWindow(dialog);
    }
    HWND dialog = OpenExisting("s");
    EXPECT_EQ(Caption(dialog), "Edit STRING value");
    EXPECT_EQ(Text(dialog, IDC_EDIT_STRING), "two\r\nlines");
    EXPECT_TRUE(Shown(dialog, IDC_EDIT_STRING));
    // A string has neither a base nor a choice of type in this layout, so those controls are
    // hidden and not just disabled.
    for (int hidden : {IDC_EDIT_VALUE, IDC_EDIT_HEX, IDC_EDIT_DECIMAL, IDC_EDIT_BASE_GROUP, IDC_EDIT_TYPE_GROUP,
                       IDC_EDIT_TYPE_BYTE, IDC_EDIT_TYPE_STRING}) {
        SCOPED_TRACE(hidden);
        EXPECT_FALSE(Shown(dialog, hidden));
    }
    DestroyWindow(dialog);
}

// A missing setting still gives a non-zero result, so a caller must not take that for an open
// dialog. A blob cannot be edited here: no window is left and its bytes stay as they were.
TEST_F(EditDialogTest, MissingSettingOpensNothingAndABlobClosesAtOnce) {
    EXPECT_NE(OpenEditSettingDialog(0, "M", "absent"), 0u);
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", "absent"))));
    hostcall::WriteBlob(0, "M", "blob", "\x01\x02");
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", "blob"))));
    EXPECT_EQ(hostcall::Get(0, "M", "blob").bytes, "\x01\x02");
}

// An empty number is stored as 0 in the chosen type, and an empty string as an empty string. "-1"
// for a WORD keeps its low 16 bits, which gives 65535.
TEST_F(EditDialogTest, NewSettingsStoreWhatIsTypedAndEmptyValuesStoreZeroOrNothing) {
    struct Case { uint8_t type; const char* caption; const char* value; uint8_t stored; uint32_t number; const char* text; };
    const Case cases[] = {
        {kTypeByte, "New BYTE value", "", kTypeByte, 0, ""},
        {kTypeWord, "New WORD value", "", kTypeWord, 0, ""},
        {kTypeDword, "New DWORD value", "", kTypeDword, 0, ""},
        {kTypeString, "New STRING value", "", kTypeString, 0, ""},
        {kTypeByte, "New BYTE value", "200", kTypeByte, 200, ""},
        {kTypeWord, "New WORD value", "65535", kTypeWord, 65535, ""},
        {kTypeWord, "New WORD value", "-1", kTypeWord, 65535, ""},
        {kTypeString, "New STRING value", "a\r\nb", kTypeString, 0, "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + std::string(" ") + c.value);
        // Every case uses the same name, which must be free again before a new setting is made
        // under it.
        hostcall::Delete(0, "M", "new");
        HWND dialog = OpenNew(c.type);
        EXPECT_EQ(Caption(dialog), c.caption);
        EXPECT_EQ(Text(dialog, IDC_EDIT_NAME), "");
        Type(dialog, IDC_EDIT_NAME, "new");
        // The string layout has its own edit control, so the text must go to the one that belongs
        // to the type.
        Type(dialog, c.type == kTypeString ? IDC_EDIT_STRING : IDC_EDIT_VALUE, c.value);
        Click(dialog, IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        hostcall::Copy stored = hostcall::Get(0, "M", "new");
        // A result of 0 means the setting was found. The test stops here otherwise, because the
        // type and value would mean nothing.
        ASSERT_EQ(stored.result, 0);
        EXPECT_EQ(stored.type, c.stored);
        EXPECT_EQ(stored.number, c.number);
        EXPECT_EQ(stored.bytes, c.text);
    }
}

// An empty name makes OK act like Cancel. The existing setting keeps its 5 although 9 was typed,
// and it is not deleted as a rename would do.
TEST_F(EditDialogTest, EmptyNameClosesWithoutWriting) {
    hostcall::WriteByte(0, "M", "b", 5);
    HWND dialog = OpenExisting("b");
    Type(dialog, IDC_EDIT_NAME, "");
    Type(dialog, IDC_EDIT_VALUE, "9");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 5u);

    dialog = OpenNew(kTypeDword);
    Type(dialog, IDC_EDIT_VALUE, "9");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    // The whole list of names is compared, so a value stored under an empty or any other name
    // would be noticed.
    EXPECT_EQ(hostcall::SettingNames(0, "M"), std::vector<std::string>{"b"});
}

// Digits are accepted in either case and with or without "0x". "FFFFFFFF" shows that the full 32
// bits are stored.
TEST_F(EditDialogTest, HexadecimalTextIsReadInHexadecimal) {
    struct Case { uint8_t type; const char* text; uint32_t stored; };
    const Case cases[] = {{kTypeByte, "ff", 255}, {kTypeWord, "0x10", 16}, {kTypeDword, "FFFFFFFF", 0xFFFFFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hostcall::Delete(0, "M", "h");      // a new setting under a taken name would ask first
        HWND dialog = OpenNew(c.type);
        Type(dialog, IDC_EDIT_NAME, "h");
        // The base is chosen before the text is typed, because a base button rewrites text that is
        // already there.
        Click(dialog, IDC_EDIT_HEX);
        Type(dialog, IDC_EDIT_VALUE, c.text);
        Click(dialog, IDOK);
        EXPECT_EQ(hostcall::Get(0, "M", "h").number, c.stored);
        EXPECT_EQ(hostcall::Get(0, "M", "h").type, c.type);
    }
}

// Decimal text is signed and hexadecimal is not: "FF" becomes "255", but "FFFFFFFF" becomes "-1".
// Switching back gives "FFFFFFFF" again, so no bits are lost on the way.
TEST_F(EditDialogTest, BaseButtonsRewriteTheTextBothWays) {
    HWND dialog = OpenNew(kTypeDword);      // opens in hexadecimal
    Click(dialog, IDC_EDIT_DECIMAL);        // empty text: only the checks change
    EXPECT_TRUE(Checked(dialog, IDC_EDIT_DECIMAL));
    EXPECT_FALSE(Checked(dialog, IDC_EDIT_HEX));
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "");
    Click(dialog, IDC_EDIT_HEX);
    Type(dialog, IDC_EDIT_VALUE, "FF");
    Click(dialog, IDC_EDIT_DECIMAL);
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "255");
    Click(dialog, IDC_EDIT_HEX);
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "FF");
    Type(dialog, IDC_EDIT_VALUE, "FFFFFFFF");
    Click(dialog, IDC_EDIT_DECIMAL);
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "-1");
    Click(dialog, IDC_EDIT_HEX);
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "FFFFFFFF");
    Click(dialog, IDC_EDIT_HEX);            // already checked: the text stays
    EXPECT_EQ(Text(dialog, IDC_EDIT_VALUE), "FFFFFFFF");
    DestroyWindow(dialog);
}

// A string has no number base, so choosing it disables both base buttons. Choosing a number type
// must enable them again.
TEST_F(EditDialogTest, TypeButtonsAreExclusiveAndStringDisablesTheBase) {
    HWND dialog = OpenNew(kTypeByte);
    Click(dialog, IDC_EDIT_TYPE_STRING);
    EXPECT_TRUE(Checked(dialog, IDC_EDIT_TYPE_STRING));
    EXPECT_FALSE(Checked(dialog, IDC_EDIT_TYPE_BYTE));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EDIT_HEX)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_EDIT_DECIMAL)));
    Click(dialog, IDC_EDIT_TYPE_WORD);
    EXPECT_TRUE(Checked(dialog, IDC_EDIT_TYPE_WORD));
    EXPECT_FALSE(Checked(dialog, IDC_EDIT_TYPE_STRING));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_EDIT_HEX)));
    DestroyWindow(dialog);
}

namespace {
// Records every change the host reports, in order.
std::vector<std::string> gChanges;
// The host reports deletions through the same event as writes, and only the type kTypeDeleted
// tells them apart. lParam points to the record of the change.
int RecordChange(HostWParam, HostLParam lParam) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(lParam);
    gChanges.push_back(std::string(write->value.type == kTypeDeleted ? "delete " : "write ") + write->setting);
    return 0;
}
}  // namespace

// The old entry is gone before the new one is written, so the type and the number have to come
// from the dialog and not from a second read of the database.
TEST_F(EditDialogTest, RenameDeletesTheOldNameBeforeWritingTheNewOne) {
    hostcall::WriteWord(0, "M", "old", 7);
    // Hooked after the setup write, so that only the dialog's own changes are recorded.
    host::HookEvent("DB/Contact/SettingChanged", RecordChange);
    // The list is global and may still hold the changes of an earlier test.
    gChanges.clear();
    HWND dialog = OpenExisting("old");
    Type(dialog, IDC_EDIT_NAME, "new");
    Click(dialog, IDOK);
    EXPECT_EQ(gChanges, (std::vector<std::string>{"delete old", "write new"}));
    EXPECT_EQ(hostcall::Get(0, "M", "new").type, kTypeWord);
    EXPECT_EQ(hostcall::Get(0, "M", "new").number, 7u);
    EXPECT_NE(hostcall::Get(0, "M", "old").result, 0);
}

// The name stays the same, but the change of type still goes through a deletion. The string stored
// is the text as shown, "1F", and not the decimal 31.
TEST_F(EditDialogTest, DwordSavedAsStringIsDeletedThenWrittenAsItsText) {
    hostcall::WriteDword(0, "M", "d", 0x1F);
    host::HookEvent("DB/Contact/SettingChanged", RecordChange);
    gChanges.clear();
    HWND dialog = OpenExisting("d");
    Click(dialog, IDC_EDIT_TYPE_STRING);
    Click(dialog, IDOK);
    EXPECT_EQ(gChanges, (std::vector<std::string>{"delete d", "write d"}));
    EXPECT_EQ(hostcall::Get(0, "M", "d").type, kTypeString);
    EXPECT_EQ(hostcall::Get(0, "M", "d").bytes, "1F");
}

// With the name and type unchanged, OK makes a single write with no deletion before it. Cancel
// drops the typed text, so the second dialog starts again from "old".
TEST_F(EditDialogTest, StringIsWrittenOnceAndCancelWritesNothing) {
    hostcall::WriteString(0, "M", "s", "old");
    host::HookEvent("DB/Contact/SettingChanged", RecordChange);
    gChanges.clear();
    HWND dialog = OpenExisting("s");
    Type(dialog, IDC_EDIT_STRING, "new");
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(gChanges.empty());
    dialog = OpenExisting("s");
    Type(dialog, IDC_EDIT_STRING, "new");
    Click(dialog, IDOK);
    EXPECT_EQ(gChanges, std::vector<std::string>{"write s"});
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "new");
}

// The name is changed together with the bad value. The value must be checked before the rename
// deletes the old entry, or a refusal would lose the setting.
TEST_F(EditDialogTest, TextThatIsNoNumberIsRefusedAndNothingIsLost) {
    hostcall::WriteWord(0, "M", "w", 7);
    // Clicking OK opens a message box and does not return until it is closed, so the answerer must
    // be in place first.
    ModalAnswerer answerer;
    HWND dialog = OpenExisting("w");
    Type(dialog, IDC_EDIT_NAME, "renamed");
    Type(dialog, IDC_EDIT_VALUE, "abc");
    Click(dialog, IDOK);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].text, "Value Data is not a decimal number!");
    EXPECT_TRUE(IsWindow(dialog));                  // still open to be corrected
    EXPECT_EQ(hostcall::Get(0, "M", "w").number, 7u);
    EXPECT_NE(hostcall::Get(0, "M", "renamed").result, 0);
    // After the correction the same dialog saves under the name typed before, which shows that the
    // refusal kept the other fields.
    Type(dialog, IDC_EDIT_VALUE, "8");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(hostcall::Get(0, "M", "renamed").number, 8u);
}

// A rename deletes first and writes second. If the length were found out only by the failed write,
// the old value would already be gone.
TEST_F(EditDialogTest, NameTooLongForTheDatabaseIsRefusedBeforeAnythingIsDeleted) {
    hostcall::WriteString(0, "M", "s", "keep me");
    ModalAnswerer answerer;
    HWND dialog = OpenExisting("s");
    Type(dialog, IDC_EDIT_NAME, std::string(300, 'n').c_str());
    Click(dialog, IDOK);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"The setting name is too long!"});
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "keep me");
    // The refusal leaves the dialog open, so the test closes it itself.
    DestroyWindow(dialog);
}

// The dialog keeps the contact, module and setting name and not a hold on the stored entry, so it
// can save after that entry is gone. Its life does depend on its owner window.
TEST_F(EditDialogTest, DialogOutlivesItsSettingAndItsOwner) {
    hostcall::WriteByte(0, "M", "b", 1);
    HWND dialog = OpenExisting("b");
    hostcall::Delete(0, "M", "b");                   // gone meanwhile: OK writes it again by name
    Type(dialog, IDC_EDIT_VALUE, "2");
    Click(dialog, IDOK);
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 2u);

    // A bare popup of a system class is enough as an owner. It needs no window class of its own
    // and is never shown.
    HWND owner = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    dialog = OpenNewSettingDialog(0, "M", kTypeByte, owner);
    // Checked with ASSERT because a dialog that never opened would also pass the last check.
    ASSERT_TRUE(IsWindow(dialog));
    DestroyWindow(owner);                            // the owned dialog goes with it, record and all
    EXPECT_FALSE(IsWindow(dialog));
}

// Adding a module through the add dialog: to its contact or to all.
#include "tests/support/module_ops_fixture.h"

namespace {

// A failed check is recorded, but the handle is still returned and the test goes on.
HWND OpenAdd(HostContact contact) {
    HWND dialog = OpenAddModuleDialog(nullptr, contact);
    EXPECT_TRUE(IsWindow(dialog));
    return dialog;
}

// Sets the text directly, which bypasses the edit box's typing limit; the length test relies on
// this.
void TypeName(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_ADDMOD_NAME, text); }

}  // namespace

TEST_F(ModuleOpsTest, AddWritesTheDefaultPlaceholderIntoTheDialogsContactOnly) {
    HostContact contact = Named("c");
    HostContact other = Named("other");
    // The second round uses 0, the null contact, as the dialog's own contact.
    for (HostContact into : {contact, HostContact(0)}) {
        SCOPED_TRACE(into);
        // An existing module keeps its settings and gets "(Default)" = 0 in place of its own.
        hostcall::WriteByte(into, "Old", "(Default)", 7);
        hostcall::WriteString(into, "Old", "keep", "k");
        // "New" has to be created, while "Old" exists with a placeholder of 7 that must become 0.
        for (const char* module : {"New", "Old"}) {
            SCOPED_TRACE(module);
            HWND dialog = OpenAdd(into);
            TypeName(dialog, module);
            Click(dialog, IDOK);
            EXPECT_FALSE(IsWindow(dialog));
            hostcall::Copy placeholder = hostcall::Get(into, module, "(Default)");
            EXPECT_EQ(placeholder.result, 0);
            EXPECT_EQ(placeholder.type, kTypeByte);
            EXPECT_EQ(placeholder.number, 0u);
            EXPECT_FALSE(Holds(other, module));
        }
        // Each line reads name, type, value: type 1 is a byte and 255 a string. "keep" must
        // survive the add.
        EXPECT_EQ(Contents(into, "Old"), (std::vector<std::string>{"(Default) 1 0", "keep 255 k"}));
        EXPECT_EQ(Contents(into, "New"), std::vector<std::string>{"(Default) 1 0"});
        // Removes the only setting in "New", so the check after the loop expects the module to be
        // gone from the null contact.
        hostcall::Delete(into, "New", "(Default)");
    }
    EXPECT_FALSE(Holds(0, "New"));
}

TEST_F(ModuleOpsTest, AddToAllGivesTheNullContactAndEveryContactThePlaceholder) {
    std::vector<HostContact> contacts = {Named("a"), Named("b"), Named("c")};
    // The dialog is opened for the middle contact, so writing to its own contact alone would fail
    // for the others.
    HWND dialog = OpenAdd(contacts[1]);
    TypeName(dialog, "Everywhere");
    Click(dialog, IDC_ADDMOD_ALL);
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    contacts.push_back(0);
    for (HostContact contact : contacts) {
        SCOPED_TRACE(contact);
        EXPECT_EQ(Contents(contact, "Everywhere"), std::vector<std::string>{"(Default) 1 0"});
    }
}

TEST_F(ModuleOpsTest, AnEmptyNameOrCancelClosesAndWritesNothing) {
    HostContact contact = Named("c");
    std::vector<std::string> modules = hostcall::ModuleNames();
    struct Case { const char* name; int button; };
    // One case has no name but presses OK, the other has a name but cancels. Both tick the box for
    // all contacts, so a stray write would reach the most places.
    for (const Case& c : {Case{"", IDOK}, Case{"New", IDCANCEL}}) {
        SCOPED_TRACE(c.name);
        HWND dialog = OpenAdd(contact);
        TypeName(dialog, c.name);
        Click(dialog, IDC_ADDMOD_ALL);
        Click(dialog, c.button);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_EQ(hostcall::ModuleNames(), modules);
    }
}

TEST_F(ModuleOpsTest, AModuleNameStopsAtWhatTheHostHolds) {
    HostContact contact = Named("c");
    HWND dialog = OpenAdd(contact);
    HWND edit = GetDlgItem(dialog, IDC_ADDMOD_NAME);
    // Characters sent as WM_CHAR obey the box's limit, so 300 keystrokes leave 255.
    for (int i = 0; i < 300; ++i) SendMessageA(edit, WM_CHAR, 'a', 1);     // typed: the box takes 255
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(Holds(contact, std::string(255, 'a').c_str()));

    // A longer text that reached the box otherwise is refused, and the dialog stays to correct it.
    ModalAnswerer answerer;
    // The names are taken after the first add, so they already include the 255-letter module; the
    // refused one must add nothing.
    std::vector<std::string> modules = hostcall::ModuleNames();
    dialog = OpenAdd(contact);
    // 256 letters are one more than the limit, and setting the text directly gets them into the
    // box.
    TypeName(dialog, std::string(256, 'b').c_str());
    Click(dialog, IDOK);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"The module name is too long!"});
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(hostcall::ModuleNames(), modules);
    // The refusal leaves the dialog open, so the test has to remove it.
    DestroyWindow(dialog);
}

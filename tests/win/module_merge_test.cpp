// Renaming a module onto a module the contact already holds, typed into the
// real DLL's tree label: the question comes first, and each answer is read
// back from the database and the tree.
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"

namespace {

const char kMergeQuestion[] =
    "Module \"Into\" already exists. Merge into it? Settings with the same name will be replaced.";

// One key as a keyboard sends it: the press, its character, the release.
void TypeKey(HWND control, WORD key, char character) {
    SendMessageA(control, WM_KEYDOWN, key, 0x00000001);
    if (IsWindow(control) && character) SendMessageA(control, WM_CHAR, static_cast<unsigned char>(character), 0x00000001);
    if (IsWindow(control)) SendMessageA(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

class ModuleMergeTest : public MainWindowTest {
protected:
    // Opens the label editor on the item, types the name over the old one and presses Enter.
    static void TypeLabel(HWND tree, HTREEITEM item, const std::string& name) {
        HWND edit = TreeView_EditLabel(tree, item);
        ASSERT_NE(edit, nullptr);
        SendMessageA(edit, EM_SETSEL, 0, -1);
        for (char c : name) TypeKey(edit, static_cast<WORD>(VkKeyScanA(c) & 0xFF), c);
        TypeKey(edit, VK_RETURN, '\r');
        host::PumpPending();
    }
};

}  // namespace

TEST_F(ModuleMergeTest, RenamingOntoAModuleTheContactHoldsAsksAndEachAnswerIsKept) {
    struct Case { const char* what; int answer; };
    const Case cases[] = {{"No keeps both modules", IDNO}, {"Yes merges", IDYES}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        HostContact contact = hostcall::AddContact();
        hostcall::WriteByte(contact, "From", "shared", 1);
        hostcall::WriteBlob(contact, "From", "blob", std::string("\x05\x00", 2));
        hostcall::WriteByte(contact, "Into", "shared", 9);
        hostcall::WriteString(contact, "Into", "own", "kept");
        hostcall::WriteByte(0, "From", "global", 3);        // the NULL contact's own "From" stays out of it
        HWND window = OpenFilled();
        ASSERT_NE(window, nullptr);
        std::vector<std::string> before = hostcall::EveryLine();
        HWND tree = GetDlgItem(window, IDC_TREE);
        HTREEITEM person = Children(tree, ChildNamed(tree, TVI_ROOT, "Contacts").handle).at(0).handle;
        // A contact's modules are read when it is first expanded.
        TreeView_Expand(tree, person, TVE_EXPAND);
        host::PumpPending();
        HTREEITEM from = ChildNamed(tree, person, "From").handle;
        ASSERT_TRUE(from);

        ModalAnswerer answerer(c.answer);
        TypeLabel(tree, from, "Into");
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text, kMergeQuestion);
        EXPECT_EQ(answerer.boxes()[0].caption, "Confirm Module Merge");
        EXPECT_TRUE(answerer.boxes()[0].style & MB_ICONWARNING);

        if (c.answer == IDNO) {
            EXPECT_EQ(hostcall::EveryLine(), before);
            EXPECT_EQ(Labels(Children(tree, person)), (std::vector<std::string>{"From", "Into"}));
            EXPECT_EQ(ReadShownItem(tree, from).label, "From");
        } else {
            // The moved values replace same-named ones; nothing else changes.
            std::vector<std::string> expected;
            for (const std::string& line : before)
                if (line.rfind("1/From/", 0) != 0 && line != "1/Into/shared 1 9") expected.push_back(line);
            expected.push_back(std::string("1/Into/blob 254 ") + std::string("\x05\x00", 2));
            expected.push_back("1/Into/shared 1 1");
            EXPECT_EQ(hostcall::EveryLine(), Sorted(expected));
            EXPECT_EQ(Labels(Children(tree, person)), std::vector<std::string>{"Into"});
        }
        Close(window);
    }
}

// Undo and redo of the tree's menu commands, chosen as a user does: the
// pointer goes over the item, the right button goes down and up, and the
// menu's keys pick the command. The pointer is shared by every program on
// the desktop, so these run with the input tests.
#include <functional>
#include <string>

#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_fixture.h"
#include "tests/win/undo_database.h"

using namespace undo_test;

namespace {

// Picks tree commands from the context menu with the real pointer, then undoes and redoes each by
// keys sent to the tree. Choose puts a menu chooser in place and right-clicks the item; the
// command's dialog, if it has one, is filled in afterwards. Press waits for the plugin's threads
// before it returns, so the database snapshots compared after it are complete.
class UndoTreeMenuTest : public TreeWindowTest {
protected:
    void WaitForFill() {
        ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
    }
    void Choose(HTREEITEM item, UINT command) {
        // In place before the click, since the open menu holds the thread until a command is
        // picked.
        MenuChooser chooser(command);
        ASSERT_TRUE(RightClickTreeItem(tree_, item));
        host::PumpPending();
    }
    void Press(WPARAM key, WPARAM character) {
        SendMessageA(tree_, WM_KEYDOWN, key, 1);
        SendMessageA(tree_, WM_CHAR, character, 1);
        SendMessageA(tree_, WM_KEYUP, key, 0xC0000001);
        host::PumpPending();
        WaitForFill();
    }
};

struct Command {
    const char* name;
    std::function<void()> run;
};

}  // namespace

// Unlike a sequence that builds on itself, each round ends with an undo, so every command finds
// the contact and its modules as they were first written.
TEST_F(UndoTreeMenuTest, EveryTreeMenuCommandIsUndoneAndRedoneByteForByte) {
    WriteRich(0, "M");
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "CList", "MyHandle", "alice");
    WriteRich(contact, "M");
    WriteRich(contact, "Other");
    OpenOn();
    const Command commands[] = {
        {"add a module to a contact",
         [this] {
             Choose(ContactItem(), ID_CONTACT_ADD_MODULE);
             HWND dialog = WaitForDialog("Add module to contact \"alice\"");
             ASSERT_NE(dialog, nullptr);
             SetDlgItemTextA(dialog, IDC_ADDMOD_NAME, "Added");
             PostCommandAndPump(dialog, IDOK);
         }},
        {"copy a module to every contact",
         [this] {
             Choose(ContactModule("Other"), ID_MODULE_COPY_TO_CONTACT);
             HWND dialog = WaitForDialog("Copy Module To Contact");
             ASSERT_NE(dialog, nullptr);
             // Ticks all contacts, so one confirmation writes to several contacts and still has to
             // be undone as one step.
             SendDlgItemMessageA(dialog, IDC_COPY_ALL, BM_CLICK, 0, 0);
             PostCommandAndPump(dialog, IDOK);
         }},
        {"add to known modules", [this] { Choose(Module(Settings(), "M"), ID_MODULE_ADD_TO_KNOWN); }},
        {"clone a contact", [this] { Choose(ContactItem(), ID_CONTACT_CLONE); }},
        {"import pasted text into a contact",
         [this] {
             Choose(ContactItem(), ID_CONTACT_IMPORT_FROM_TEXT);
             HWND dialog = WaitForDialog("Import Module/Settings");
             ASSERT_NE(dialog, nullptr);
             // Names no contact, as the text goes into the one whose menu was used. Both settings
             // exist in "Other" already, so undo has to bring back old values rather than just
             // delete new ones.
             SetDlgItemTextA(dialog, IDC_IMPORT_TEXT, "[Other]\r\ns=sreplaced\r\nb=b9\r\n");
             PostCommandAndPump(dialog, IDOK);
         }},
        {"delete a contact from its menu",
         [this] {
             // Created before the menu opens, so the confirmation is answered whenever the command
             // raises it.
             ModalAnswerer yes(IDYES);
             Choose(ContactItem(), ID_CONTACT_DELETE);
         }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Database before = ReadDatabase();
        command.run();
        WaitForFill();
        Database after = ReadDatabase();
        // A command that did nothing would make the undo and redo checks pass without proof.
        ASSERT_TRUE(after != before) << "the command changed nothing";
        Press('Z', 26);
        EXPECT_TRUE(ReadDatabase() == before) << "undo";
        Press('Y', 25);
        EXPECT_TRUE(ReadDatabase() == after) << "redo";
        Press('Z', 26);
        EXPECT_TRUE(ReadDatabase() == before) << "undo again";
    }
}

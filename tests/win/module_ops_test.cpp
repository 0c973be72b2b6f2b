// Copying, adding, deleting and renaming modules: the operations over the host,
// and the copy, add and delete-module dialogs driven through their controls.
#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "db/names.h"
#include "host/app.h"
#include "ops/add_module_dialog.h"
#include "ops/copy_module.h"
#include "ops/copy_module_dialog.h"
#include "ops/delete_module.h"
#include "ops/delete_module_dialog.h"
#include "ops/rename_module.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"

namespace {

// The tests fill the host's database through hostcall, run a module operation or drive its dialog
// with control messages, and read the database back as lines of name, type and value. Dialogs run
// on the test's own thread, but the delete dialog fills its list on a worker, so those tests pump
// messages until the caption shows that the list is ready. Message boxes are met by a
// ModalAnswerer, which has to exist before the call that may raise one and which records what was
// asked. The fixture waits for running workers before the host is taken down.
const unsigned kWait = 5000;
// The two captions tell the tests how far the dialog is: it carries kLoadingTitle while the worker
// runs and kDeleteTitle once the list can be used.
const char kDeleteTitle[] = "Delete module from Database";
const char kLoadingTitle[] = "Delete module from Database... Loading";

using hostcall::Contents;

// A module exists for a contact only through its settings, so one without any setting name counts
// as not held.
bool Holds(HostContact contact, const char* module) { return !hostcall::SettingNames(contact, module).empty(); }

// A contact whose display name is its "CList"/"MyHandle".
HostContact Named(const char* name) {
    HostContact contact = hostcall::AddContact();
    // The copy dialog adds the protocol to this name: "target" without one is listed as "target
    // (Unloaded)". The write also gives the contact a module "CList", which the delete dialog
    // lists.
    hostcall::WriteString(contact, "CList", "MyHandle", name);
    return contact;
}

// One setting of every type in module "M".
void WriteEveryType(HostContact contact) {
    // The numbers reach into the top bit of their types, so a value narrowed or read as signed on
    // the way would show.
    hostcall::WriteByte(contact, "M", "b", 200);
    hostcall::WriteWord(contact, "M", "w", 65535);
    hostcall::WriteDword(contact, "M", "d", 0xFFFFFFFF);
    hostcall::WriteString(contact, "M", "s", "text");
    // The length is passed because the blob has a zero byte in the middle; a copy that stopped
    // there would keep only the first byte.
    hostcall::WriteBlob(contact, "M", "blob", std::string("\x01\x00\x02", 3));
}

// Lines as Contents() gives them: name, type number, value. The blob is missing because its zero
// byte would end a plain literal, so the tests append that line with an explicit length.
const std::vector<std::string> kPlainTypes = {"b 1 200", "w 2 65535", "d 4 4294967295", "s 255 text"};

// One row of a combo box with its item data. In the copy dialog the data is the target contact's
// handle, with 0 for the NULL contact.
struct Entry {
    std::string text;
    LRESULT data;
    bool operator==(const Entry& other) const { return text == other.text && data == other.data; }
};

// Lets a failed comparison print the rows in readable form. It has to stay in the namespace of
// Entry, where the test library's lookup finds it.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << "{" << entry.text << ", " << entry.data << "}";
}

// Returns the rows in the order shown, so comparing the result also checks the sorting.
std::vector<Entry> Entries(HWND dialog, int control) {
    HWND list = GetDlgItem(dialog, control);
    std::vector<Entry> entries;
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        // CB_GETLBTEXT takes no buffer size and writes the whole text, so this buffer has to be
        // longer than the longest row.
        char text[1024] = "";
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        entries.push_back(Entry{text, SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)});
    }
    return entries;
}

// Picks the entry with this text as a user does in a drop-down list.
void Choose(HWND dialog, int control, const char* text) {
    HWND list = GetDlgItem(dialog, control);
    // Starting at -1 searches from the first row. The whole text has to match, but upper and lower
    // case are treated as equal.
    LRESULT row = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    // A failed assertion leaves only this helper; the calling test goes on with the old selection.
    ASSERT_NE(row, CB_ERR) << text;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification a user's choice would cause is sent
    // by hand.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// The click is handled before this returns, so a dialog that closes on the button is already gone
// when the caller looks.
void Click(HWND dialog, int control) { SendDlgItemMessageA(dialog, control, BM_CLICK, 0, 0); }

std::string Caption(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A control that does not exist also reads as disabled, since IsWindowEnabled returns FALSE for a
// null handle.
bool Enabled(HWND dialog, int control) { return IsWindowEnabled(GetDlgItem(dialog, control)) != FALSE; }

// Tests set this to 0 right before the operation they measure, so that the writes preparing the
// data are not counted.
int gWrites = 0;
// Deleted settings raise the same event, marked by kTypeDeleted, and are left out of the count.
int CountWrites(HostWParam, HostLParam write) {
    if (reinterpret_cast<const SettingWrite*>(write)->value.type != kTypeDeleted) ++gWrites;
    return 0;
}

class ModuleOpsTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        // The operations are linked into the test program here, so the instance is the
        // executable's own and there is no main window.
        gPlugin.instance = GetModuleHandleA(nullptr);
        gPlugin.mainWindow = nullptr;
    }
    void TearDown() override {
        // A worker may still use the host's services, so it has to end before the base class takes
        // them down. EXPECT is used so that the teardown goes on even when the wait runs out.
        EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        HostCoreTest::TearDown();
    }
};

}  // namespace

// ---- Copy ----------------------------------------------------------------

TEST_F(ModuleOpsTest, CopyDialogOffersSettingsFirstAndSelectedThenContactsByLabel) {
    host::LoadProtocol("P");
    host::AddTranslation("Settings", "Einstellungen");
    // The contacts are created in the reverse of the expected order, so a list in creation order
    // would fail.
    HostContact zoe = Named("zoe");
    HostContact bob = Named("bob");
    hostcall::WriteString(bob, "Protocol", "p", "P");
    HostContact adam = Named("Adam");
    HWND dialog = OpenCopyModuleDialog("M", zoe);
    ASSERT_TRUE(IsWindow(dialog));
    // "Einstellungen" stays first although "Adam" sorts before it.
    EXPECT_EQ(Entries(dialog, IDC_COPY_TARGET), (std::vector<Entry>{{"Einstellungen", 0},
                                                                    {"Adam (Unloaded)", static_cast<LRESULT>(adam)},
                                                                    {"bob (P)", static_cast<LRESULT>(bob)},
                                                                    {"zoe (Unloaded)", static_cast<LRESULT>(zoe)}}));
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_COPY_TARGET, CB_GETCURSEL, 0, 0), 0);
    EXPECT_FALSE(IsDlgButtonChecked(dialog, IDC_COPY_ALL));
    EXPECT_TRUE(Enabled(dialog, IDC_COPY_TARGET));
    // While "all" is checked a single target has no meaning, so the target list is disabled; the
    // second click has to bring it back.
    Click(dialog, IDC_COPY_ALL);
    EXPECT_FALSE(Enabled(dialog, IDC_COPY_TARGET));
    Click(dialog, IDC_COPY_ALL);
    EXPECT_TRUE(Enabled(dialog, IDC_COPY_TARGET));
    DestroyWindow(dialog);
}

TEST_F(ModuleOpsTest, CopyToAContactCarriesEveryTypeBlobsIncluded) {
    HostContact source = Named("source");
    WriteEveryType(source);
    HostContact target = Named("target");
    hostcall::WriteByte(target, "M", "b", 1);             // replaced
    hostcall::WriteString(target, "M", "own", "mine");    // kept
    HostContact bystander = Named("bystander");
    // Kept to show afterwards that copying only reads the source, and later that copying onto
    // itself changes nothing.
    std::vector<std::string> before = Contents(source, "M");

    HWND dialog = OpenCopyModuleDialog("M", source);
    ASSERT_TRUE(IsWindow(dialog));
    Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));

    // The target's own "b 1 1" is not in the expected lines because the copied 200 replaces it,
    // while "own", which the source lacks, stays.
    std::vector<std::string> expected = kPlainTypes;
    expected.push_back(std::string("blob 254 ") + std::string("\x01\x00\x02", 3));
    expected.push_back("own 255 mine");
    EXPECT_EQ(Sorted(Contents(target, "M")), Sorted(expected));
    EXPECT_EQ(Contents(source, "M"), before);
    EXPECT_FALSE(Holds(bystander, "M"));
    // Contact 0 is the NULL contact, the "Settings" entry of the list. A copy to one contact must
    // not reach it.
    EXPECT_FALSE(Holds(0, "M"));

    // Onto its own contact: every value stays as it was, the blob included.
    dialog = OpenCopyModuleDialog("M", source);
    ASSERT_TRUE(IsWindow(dialog));
    Choose(dialog, IDC_COPY_TARGET, "source (Unloaded)");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Contents(source, "M"), before);
}

TEST_F(ModuleOpsTest, CopyToAllReachesEveryContactTheNullContactAndTheSourceOnce) {
    // The NULL contact is not part of the ordinary contacts, so it is tried both as the source and
    // as one of the targets.
    for (bool fromNull : {false, true}) {
        SCOPED_TRACE(fromNull ? "from the NULL contact" : "from a contact");
        host::DbClear();
        HostContact first = Named("first");
        HostContact other = Named("other");
        HostContact source = fromNull ? 0 : first;
        WriteEveryType(source);
        // The three places are "first", "other" and the NULL contact. The source is one of them,
        // and the holder is the opposite one, with "b" to be replaced and "kept" to survive.
        HostContact holder = fromNull ? first : 0;          // already holds some of the module
        hostcall::WriteByte(holder, "M", "b", 9);
        hostcall::WriteByte(holder, "M", "kept", 5);
        std::vector<std::string> before = Contents(source, "M");
        gWrites = 0;
        // Hooked only after the preparing writes, so just the dialog's own writes are counted.
        HostHandle hook = host::HookEvent("DB/Contact/SettingChanged", CountWrites);

        HWND dialog = OpenCopyModuleDialog("M", source);
        ASSERT_TRUE(IsWindow(dialog));
        Click(dialog, IDC_COPY_ALL);
        Click(dialog, IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        // The next pass hooks again; a hook left in place would count its writes twice.
        host::UnhookEvent(hook);

        // The source is rewritten with its own values, its blob untouched.
        EXPECT_EQ(Contents(source, "M"), before);
        std::vector<std::string> every = kPlainTypes;
        every.push_back(std::string("blob 254 ") + std::string("\x01\x00\x02", 3));
        std::vector<std::string> held = every;
        held.push_back("kept 1 5");
        EXPECT_EQ(Sorted(Contents(holder, "M")), Sorted(held));
        EXPECT_EQ(Sorted(Contents(other, "M")), Sorted(every));
        // Five settings written once into each of three contacts.
        EXPECT_EQ(gWrites, 15);
    }
}

TEST_F(ModuleOpsTest, CancelAndASourceWithoutTheModuleCopyNothingAndClose) {
    HostContact source = Named("source");
    HostContact target = Named("target");
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "empty source");
        if (cancel) WriteEveryType(source);
        // The first pass cancels a copy that would have worked. The second confirms one for a
        // module the source does not hold, which has nothing to copy.
        HWND dialog = OpenCopyModuleDialog(cancel ? "M" : "Nothing", source);
        ASSERT_TRUE(IsWindow(dialog));
        Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
        Click(dialog, cancel ? IDCANCEL : IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        EXPECT_FALSE(Holds(target, "M"));
        EXPECT_FALSE(Holds(target, "Nothing"));
    }
}

TEST_F(ModuleOpsTest, LongModuleNamesAreCopiedWholeAndTooLongOnesOpenNoDialog) {
    HostContact source = Named("source");
    HostContact target = Named("target");
    // 128 is the first length a limit of 127 characters would cut, and 255 is the longest name the
    // host takes.
    for (size_t length : {128u, 200u, 255u}) {
        SCOPED_TRACE(length);
        std::string name(length, 'x');
        std::string prefix(127, 'x');                   // a different module the name starts with
        hostcall::WriteByte(source, name.c_str(), "whole", 1);
        // If the name were cut to 127 characters, the copy would read this module and the target
        // would receive "prefix" and not "whole".
        hostcall::WriteByte(source, prefix.c_str(), "prefix", 2);
        HWND dialog = OpenCopyModuleDialog(name.c_str(), source);
        ASSERT_TRUE(IsWindow(dialog));
        Choose(dialog, IDC_COPY_TARGET, "target (Unloaded)");
        Click(dialog, IDOK);
        EXPECT_EQ(Contents(target, name.c_str()), std::vector<std::string>{"whole 1 1"});
        EXPECT_FALSE(Holds(target, prefix.c_str()));
    }
    // One character over the limit gives a null handle; the dialog must not open with a shortened
    // name, which could be another module's.
    EXPECT_EQ(OpenCopyModuleDialog(std::string(256, 'x').c_str(), source), nullptr);
}

// ---- Add -----------------------------------------------------------------

namespace {

// An ASSERT cannot be used in a function that returns a value, so a dialog that failed to open is
// only reported and its handle still goes to the caller.
HWND OpenAdd(HostContact contact) {
    HWND dialog = OpenAddModuleDialog(nullptr, contact);
    EXPECT_TRUE(IsWindow(dialog));
    return dialog;
}

// Text set this way is not held back by the edit box's limit, which applies to typing. The test of
// the 256 character name relies on that.
void TypeName(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDC_ADDMOD_NAME, text); }

}  // namespace

TEST_F(ModuleOpsTest, AddWritesTheDefaultPlaceholderIntoTheDialogsContactOnly) {
    HostContact contact = Named("c");
    HostContact other = Named("other");
    // The NULL contact is tried as well as an ordinary one, because 0 must be taken as a real
    // destination.
    for (HostContact into : {contact, HostContact(0)}) {
        SCOPED_TRACE(into);
        // An existing module keeps its settings and gets "(Default)" = 0 in place of its own.
        hostcall::WriteByte(into, "Old", "(Default)", 7);
        hostcall::WriteString(into, "Old", "keep", "k");
        for (const char* module : {"New", "Old"}) {
            SCOPED_TRACE(module);
            HWND dialog = OpenAdd(into);
            TypeName(dialog, module);
            Click(dialog, IDOK);
            EXPECT_FALSE(IsWindow(dialog));
            // A result of 0 means that the setting was found; without that check the expected
            // number 0 could also stand for a missing setting.
            hostcall::Copy placeholder = hostcall::Get(into, module, "(Default)");
            EXPECT_EQ(placeholder.result, 0);
            EXPECT_EQ(placeholder.type, kTypeByte);
            EXPECT_EQ(placeholder.number, 0u);
            EXPECT_FALSE(Holds(other, module));
        }
        // The old placeholder went from 7 to 0, and "keep" shows that adding an existing module
        // does not empty it.
        EXPECT_EQ(Contents(into, "Old"), (std::vector<std::string>{"(Default) 1 0", "keep 255 k"}));
        EXPECT_EQ(Contents(into, "New"), std::vector<std::string>{"(Default) 1 0"});
        // The placeholder is the only setting of "New", so deleting it removes the module from
        // this contact.
        hostcall::Delete(into, "New", "(Default)");
    }
    EXPECT_FALSE(Holds(0, "New"));
}

TEST_F(ModuleOpsTest, AddToAllGivesTheNullContactAndEveryContactThePlaceholder) {
    std::vector<HostContact> contacts = {Named("a"), Named("b"), Named("c")};
    // The dialog is opened for the middle contact, so the ones before and after it have to be
    // reached too.
    HWND dialog = OpenAdd(contacts[1]);
    TypeName(dialog, "Everywhere");
    Click(dialog, IDC_ADDMOD_ALL);
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    // The NULL contact is not among the created ones and is added only for the check.
    contacts.push_back(0);
    for (HostContact contact : contacts) {
        SCOPED_TRACE(contact);
        EXPECT_EQ(Contents(contact, "Everywhere"), std::vector<std::string>{"(Default) 1 0"});
    }
}

TEST_F(ModuleOpsTest, AnEmptyNameOrCancelClosesAndWritesNothing) {
    HostContact contact = Named("c");
    // The list covers the module names of the whole database, so comparing it shows a module added
    // to any contact.
    std::vector<std::string> modules = hostcall::ModuleNames();
    struct Case { const char* name; int button; };
    for (const Case& c : {Case{"", IDOK}, Case{"New", IDCANCEL}}) {
        SCOPED_TRACE(c.name);
        HWND dialog = OpenAdd(contact);
        TypeName(dialog, c.name);
        // With "all" checked, a write that should not happen would reach the NULL contact and both
        // kinds of button are tried against that.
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
    // WM_CHAR goes through the box as typing does, so its limit applies and the last 45 of the 300
    // characters are dropped.
    for (int i = 0; i < 300; ++i) SendMessageA(edit, WM_CHAR, 'a', 1);     // typed: the box takes 255
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(Holds(contact, std::string(255, 'a').c_str()));

    // A longer text that reached the box otherwise is refused, and the dialog stays to correct it.
    ModalAnswerer answerer;
    // Read after the first dialog, so the 255 character module is already in it and only the
    // refused name could make a difference.
    std::vector<std::string> modules = hostcall::ModuleNames();
    dialog = OpenAdd(contact);
    TypeName(dialog, std::string(256, 'b').c_str());
    Click(dialog, IDOK);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"The module name is too long!"});
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(hostcall::ModuleNames(), modules);
    DestroyWindow(dialog);
}

// ---- Delete --------------------------------------------------------------

TEST_F(ModuleOpsTest, DeleteAsksUnlessWarnOnDeleteIsZeroAndNoKeepsTheModule) {
    host::AddTranslation("Are you sure you want to delete module \"%s\"?", "Modul \"%s\" wirklich löschen?");
    host::AddTranslation("Confirm Module Deletion", "Löschen bestätigen");
    HostContact contact = Named("c");
    HostContact other = Named("other");
    // A warn of -1 stands for a missing setting, other values are written as they are. The last
    // two fields say whether a question has to appear and whether the module has to be gone.
    struct Case { int warn; int answer; bool asked; bool deleted; };
    const Case cases[] = {
        {-1, IDYES, true, true}, {-1, IDNO, true, false}, {1, IDYES, true, true},
        {1, IDNO, true, false},  {0, IDNO, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("WarnOnDelete " + std::to_string(c.warn) + (c.answer == IDYES ? " Yes" : " No"));
        if (c.warn < 0) {
            // A missing setting has to act like 1: the question is asked.
            hostcall::Delete(0, "Korvane", "WarnOnDelete");
        } else {
            hostcall::WriteByte(0, "Korvane", "WarnOnDelete", static_cast<uint8_t>(c.warn));
        }
        // Passes that delete the module take it from the contact, so it is written anew before
        // each call.
        WriteEveryType(contact);
        WriteEveryType(other);
        hostcall::WriteByte(contact, "Other", "o", 1);
        ModalAnswerer answerer(c.answer);
        EXPECT_EQ(DeleteModule("M", contact, false), c.deleted);
        // This has to stop the test on a mismatch, because the first box is read right after it.
        ASSERT_EQ(answerer.boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(answerer.boxes()[0].caption, "Löschen bestätigen");
            EXPECT_EQ(answerer.boxes()[0].text, "Modul \"M\" wirklich löschen?");
            EXPECT_EQ(answerer.boxes()[0].style & MB_ICONWARNING, static_cast<UINT>(MB_ICONWARNING));
        }
        EXPECT_EQ(Holds(contact, "M"), !c.deleted);
        EXPECT_TRUE(Holds(contact, "Other"));
        // All five settings of the other contact stay, whatever was answered for this one.
        EXPECT_EQ(Contents(other, "M").size(), 5u);
    }
}

TEST_F(ModuleOpsTest, DeletingAModuleTheContactDoesNotHoldFailsWithoutAQuestion) {
    HostContact contact = Named("c");
    // Only the NULL contact holds the module, so a search that was not limited to the given
    // contact would find it and delete there.
    WriteEveryType(0);
    for (bool noQuestion : {false, true}) {
        SCOPED_TRACE(noQuestion);
        ModalAnswerer answerer(IDYES);
        EXPECT_FALSE(DeleteModule("M", contact, noQuestion));
        // The empty list rules out an error message as well as a question, with and without the
        // flag.
        EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
        EXPECT_EQ(Contents(0, "M").size(), 5u);
    }
}

// ---- Delete-module dialog ------------------------------------------------

namespace {

HWND OpenDeleteFilled() {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    // The worker's result reaches the dialog while messages are pumped, so the test has to pump
    // here; simply sleeping would leave the caption at the loading title.
    EXPECT_TRUE(host::PumpUntil([&] { return Caption(dialog) == kDeleteTitle; }, kWait));
    return dialog;
}

// Drops the item data, for comparisons in which only the names and their order matter.
std::vector<std::string> Texts(const std::vector<Entry>& entries) {
    std::vector<std::string> texts;
    for (const Entry& entry : entries) texts.push_back(entry.text);
    return texts;
}

}  // namespace

TEST_F(ModuleOpsTest, DeleteDialogListsTheModulesSomeoneHoldsSortedWithTheFirstSelected) {
    // Modules are placed in the NULL contact and in two others, so the list is complete only if
    // all three are looked at.
    hostcall::WriteByte(0, "zeta", "a", 1);
    HostContact first = Named("first");
    HostContact second = Named("second");
    hostcall::WriteByte(first, "Alpha", "a", 1);
    hostcall::WriteByte(second, "beta", "a", 1);
    hostcall::WriteByte(second, "Gone", "a", 1);
    hostcall::Delete(second, "Gone", "a");             // the name stays known to the host, held by nobody
    HWND dialog = OpenDeleteFilled();
    // The order ignores case: by plain character codes "CList" would come before "beta". It is in
    // the list because Named() writes it.
    EXPECT_EQ(Texts(Entries(dialog, IDC_DELMOD_LIST)),
              (std::vector<std::string>{"Alpha", "beta", "CList", "zeta"}));
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_DELMOD_LIST, CB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Enabled(dialog, IDC_DELMOD_LIST));
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_DELMOD_UNUSED)));
    char label[128] = "";
    GetDlgItemTextA(dialog, IDC_DELMOD_LABEL, label, sizeof label);
    EXPECT_STREQ(label, kDeleteTitle);
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
}

TEST_F(ModuleOpsTest, DeleteDialogDeletesTheModuleFromTheWholeDatabaseWithoutAsking) {
    hostcall::Delete(0, "Korvane", "WarnOnDelete");     // would ask anywhere else
    std::vector<HostContact> contacts = {Named("a"), Named("b"), Named("c")};
    WriteEveryType(0);
    WriteEveryType(contacts[0]);
    // The contact between these two does not hold the module, so the deletion must not stop at the
    // first one without it.
    WriteEveryType(contacts[2]);
    hostcall::WriteByte(contacts[0], "Kept", "k", 1);
    hostcall::WriteByte(0, "Kept", "k", 1);
    // Set to answer No, so a question that did appear would be recorded and could not be confirmed
    // by accident.
    ModalAnswerer answerer(IDNO);
    HWND dialog = OpenDeleteFilled();
    Choose(dialog, IDC_DELMOD_LIST, "M");
    Click(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    contacts.push_back(0);
    for (HostContact contact : contacts) {
        SCOPED_TRACE(contact);
        EXPECT_FALSE(Holds(contact, "M"));
    }
    EXPECT_TRUE(Holds(contacts[0], "Kept"));
    EXPECT_TRUE(Holds(0, "Kept"));
}

namespace {

// Holds the delete dialog's worker inside its walk over the contacts until
// the test lets it go on.
HANDLE gWalkEntered = nullptr;
// The worker waits for this event and the test sets it. gWalkEntered goes the other way and tells
// the test that the worker has arrived.
HANDLE gWalkReleased = nullptr;

// Stands in for the host's service and runs on the worker's thread. The wait is limited to kWait,
// so a test that never releases it cannot block the worker for good; afterwards the real first
// contact is returned.
HostResult HeldFindFirst(HostWParam, HostLParam) {
    SetEvent(gWalkEntered);
    WaitForSingleObject(gWalkReleased, kWait);
    return static_cast<HostResult>(host::DbFirstContact());
}

// Makes the loading state last as long as a test needs, by replacing the service that starts the
// walk over the contacts. Tests wait for gWalkEntered, look at the dialog, and then set
// gWalkReleased.
class HeldFillTest : public ModuleOpsTest {
protected:
    void SetUp() override {
        ModuleOpsTest::SetUp();
        // Both events are manual-reset and start unset. Once set they stay set, so a later call of
        // the service passes straight through.
        gWalkEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        gWalkReleased = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Taken before the database's own, which then leaves the name alone.
        host::ResetServices();
        host::MakeService("DB/Contact/FindFirst", HeldFindFirst);
        // ResetServices dropped the registrations made by the base class, so the remaining groups
        // have to be registered again.
        host::RegisterDatabaseServices();
        host::RegisterContactServices();
        host::RegisterThreadServices();
        host::RegisterLanguageServices();
        SetHostLink(host::LinkRecord());
        // Held by a contact only, so the worker has to walk the contacts.
        contact_ = hostcall::AddContact();
        hostcall::WriteByte(contact_, "M", "a", 1);
    }
    void TearDown() override {
        // Released before the base class waits for the workers, because a test that stopped early
        // may have left one held. The handles are closed only after that wait, when no worker
        // needs them.
        SetEvent(gWalkReleased);
        ModuleOpsTest::TearDown();
        CloseHandle(gWalkEntered);
        CloseHandle(gWalkReleased);
    }
    // The one contact of these tests; it has no name, so "M" is the only module to list.
    HostContact contact_ = 0;
};

}  // namespace

TEST_F(HeldFillTest, OkWaitsForTheListAndCancellingWhileItFillsLeavesTheWorkerHarmless) {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    // From here on the worker is known to be inside the walk, so the checks below do not depend on
    // timing.
    ASSERT_EQ(WaitForSingleObject(gWalkEntered, kWait), WAIT_OBJECT_0);
    // Messages are handled while the worker is held, to show that the dialog does not leave its
    // loading state too early.
    host::PumpPending();
    EXPECT_EQ(Caption(dialog), kLoadingTitle);
    EXPECT_FALSE(Enabled(dialog, IDOK));
    EXPECT_FALSE(Enabled(dialog, IDC_DELMOD_LIST));
    // Enter sends OK even to a disabled default button: it does nothing yet.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(dialog));
    // Cancel works while the list is still filling, and the window is destroyed with the worker
    // still running.
    Click(dialog, IDCANCEL);
    EXPECT_FALSE(IsWindow(dialog));
    // Only now can the worker finish, so its result is meant for a window that no longer exists.
    SetEvent(gWalkReleased);
    EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    // Handles whatever the worker may have posted last; none of it may bring a dialog back.
    host::PumpPending();
    EXPECT_EQ(FindDialog(kDeleteTitle), nullptr);
    EXPECT_EQ(FindDialog(kLoadingTitle), nullptr);
    EXPECT_TRUE(Holds(contact_, "M"));
}

TEST_F(HeldFillTest, TheListIsOfferedOnceTheFillEnds) {
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    ASSERT_EQ(WaitForSingleObject(gWalkEntered, kWait), WAIT_OBJECT_0);
    // With the walk held, pumping cannot complete the fill, so the loading title is certain here.
    host::PumpPending();
    EXPECT_EQ(Caption(dialog), kLoadingTitle);
    SetEvent(gWalkReleased);
    // The caption is the sign to wait for; the list and the OK button are checked only after it
    // has changed.
    ASSERT_TRUE(host::PumpUntil([&] { return Caption(dialog) == kDeleteTitle; }, kWait));
    EXPECT_EQ(Texts(Entries(dialog, IDC_DELMOD_LIST)), std::vector<std::string>{"M"});
    EXPECT_TRUE(Enabled(dialog, IDOK));
    EXPECT_TRUE(Enabled(dialog, IDC_DELMOD_LIST));
    DestroyWindow(dialog);
}

TEST_F(ModuleOpsTest, DeleteDialogClosesSilentlyWhenTheModulesCannotBeListed) {
    hostcall::WriteByte(0, "M", "a", 1);
    // Without this service the worker cannot get the module names, and the dialog has to close by
    // itself.
    host::SetServiceEnabled("DB/Modules/Enum", false);
    ModalAnswerer answerer;
    HWND dialog = OpenDeleteModuleDialog(nullptr);
    ASSERT_TRUE(IsWindow(dialog));
    // The answerer takes part in the pumping, so an unexpected message box would be recorded and
    // not stop the test.
    EXPECT_TRUE(PumpAnswering(answerer, [&] { return !IsWindow(dialog); }, kWait));
    host::SetServiceEnabled("DB/Modules/Enum", true);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    EXPECT_TRUE(Holds(0, "M"));
}

// ---- Rename --------------------------------------------------------------

TEST_F(ModuleOpsTest, RenameMovesEverySettingBlobsIncludedAndOnlyOfThatContact) {
    HostContact contact = Named("c");
    HostContact other = Named("other");
    WriteEveryType(contact);
    WriteEveryType(other);
    // Serves twice: as the expected content under the new name, and as the unchanged content of
    // the other contact, which was filled alike.
    std::vector<std::string> before = Contents(contact, "M");
    ModalAnswerer answerer;
    EXPECT_TRUE(RenameModule("M", "Renamed", contact));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{});
    EXPECT_EQ(Contents(contact, "Renamed"), before);
    EXPECT_FALSE(Holds(contact, "M"));
    EXPECT_EQ(Contents(other, "M"), before);
    EXPECT_FALSE(Holds(other, "Renamed"));
}

TEST_F(ModuleOpsTest, RenameOntoAnExistingModuleMergesTheMovedValuesWinning) {
    HostContact contact = Named("c");
    hostcall::WriteByte(contact, "From", "shared", 1);
    hostcall::WriteBlob(contact, "From", "blob", "\x05");
    hostcall::WriteByte(contact, "Into", "shared", 9);
    hostcall::WriteString(contact, "Into", "own", "kept");
    // The answer Yes is needed because the target module exists; the text compared below shows
    // that the question was asked exactly once.
    ModalAnswerer answerer(IDYES);
    EXPECT_TRUE(RenameModule("From", "Into", contact));
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{
        "Module \"Into\" already exists. Merge into it? Settings with the same name will be replaced."});
    // "shared" had 9 in the target and 1 in the moved module, and 1 remains. "own" exists only in
    // the target and is kept.
    EXPECT_EQ(Sorted(Contents(contact, "Into")),
              (std::vector<std::string>{"blob 254 \x05", "own 255 kept", "shared 1 1"}));
    EXPECT_FALSE(Holds(contact, "From"));
}

TEST_F(ModuleOpsTest, RenameThatCannotBeDoneChangesNothing) {
    // A null report means that the call must fail without any message box.
    struct Case { const char* what; const char* from; std::string to; const char* report; };
    const Case cases[] = {
        {"same name", "M", "M", nullptr},
        {"empty name", "M", "", nullptr},
        {"longer than the host holds", "M", std::string(256, 'n'), "The module name is too long!"},
        {"module the contact does not hold", "Absent", "New", "Error Loading Setting List"},
    };
    HostContact contact = Named("c");
    WriteEveryType(contact);
    std::vector<std::string> before = Contents(contact, "M");
    // Compared in every case, so a refused rename may not leave an empty or partly written module
    // behind.
    std::vector<std::string> modules = hostcall::ModuleNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalAnswerer answerer;
        EXPECT_FALSE(RenameModule(c.from, c.to.c_str(), contact));
        EXPECT_EQ(answerer.texts(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
        EXPECT_EQ(Contents(contact, "M"), before);
        EXPECT_EQ(hostcall::ModuleNames(), modules);
    }
    // The longest name the host holds is fine.
    std::string longest(255, 'n');
    // The failed attempts left "M" as it was, so it can still be renamed here, to a name of
    // exactly 255 characters.
    EXPECT_TRUE(RenameModule("M", longest.c_str(), contact));
    EXPECT_EQ(Contents(contact, longest.c_str()), before);
}

namespace {

// Switches the host's writes off once the first one went through.
int RefuseLaterWrites(HostWParam, HostLParam write) {
    // Deletions raise this event too and must not switch the service off, since only a stored
    // value shows that a write went through.
    if (reinterpret_cast<const SettingWrite*>(write)->value.type != kTypeDeleted)
        host::SetServiceEnabled("DB/Contact/WriteSetting", false);
    return 0;
}

}  // namespace

TEST_F(ModuleOpsTest, RenameDeletesNoSettingTheHostDidNotStoreUnderTheNewName) {
    HostContact contact = Named("c");
    WriteEveryType(contact);
    std::vector<std::string> before = Contents(contact, "M");
    ModalAnswerer answerer;     // a rename that went wrong may report an empty module

    // In the first part no write succeeds, so the rename returns false and the old module has to
    // keep all its settings.
    host::SetServiceEnabled("DB/Contact/WriteSetting", false);
    EXPECT_FALSE(RenameModule("M", "New", contact));
    host::SetServiceEnabled("DB/Contact/WriteSetting", true);
    EXPECT_EQ(Contents(contact, "M"), before);
    EXPECT_FALSE(Holds(contact, "New"));

    // In the second part the first write is stored and the hook then refuses the others, which
    // leaves the module split between both names.
    HostHandle hook = host::HookEvent("DB/Contact/SettingChanged", RefuseLaterWrites);
    // The result is true although only one setting was moved, so it does not tell a caller that
    // the old module is gone.
    EXPECT_TRUE(RenameModule("M", "New", contact));
    host::UnhookEvent(hook);
    // The hook left the service off, so it has to be switched on again by hand.
    host::SetServiceEnabled("DB/Contact/WriteSetting", true);
    // Settings are moved in the order they are listed, so the one stored is the first line of the
    // old content.
    EXPECT_EQ(Contents(contact, "New"), std::vector<std::string>{before[0]});
    // The other four were not stored under the new name, so they must still be in "M"; together
    // both modules hold the five settings without loss.
    std::vector<std::string> rest(before.begin() + 1, before.end());
    EXPECT_EQ(Contents(contact, "M"), rest);
}

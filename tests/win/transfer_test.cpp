// Export and import as a user meets them: the save and open dialogs answered
// by a hook, the files they name, the paste dialog filled and pressed, the
// main menu's commands, and the tree rebuilt after an import.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/known_modules.h"
#include "plugin/state.h"
#include "tests/support/file_dialog.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "transfer/export.h"
#include "transfer/import_dialog.h"
#include "transfer/import_file.h"


namespace {

// The paste dialog is looked up and counted by this caption, so the tests that use it add no
// translation for the text.
const char kImportCaption[] = "Import Module/Settings";

// The plug-in's code runs in this program, started by the host as the DLL is.
class TransferTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        // The base starts the host first. The folder is then asked for by the running test's name,
        // because several tests would otherwise use the same short file names.
        PluginInProcessTest::SetUp();
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // Paste dialogs have no owner and stay open when the main window closes, so they are
        // closed here, before the base takes down what they run on.
        CloseImportTextDialogs();
        PluginInProcessTest::TearDown();
    }

    std::string Path(const char* name) const { return folder_ + "\\" + name; }

    // The paste dialog opened for the contact, found as the user sees it.
    static HWND OpenPasteDialog(HostContact contact) {
        OpenImportTextDialog(contact);
        return FindDialog(kImportCaption);
    }

    // Puts text into the dialog's box the way a paste does (the box's limit
    // applies), without the clipboard, which other test programs share.
    static void Paste(HWND dialog, const std::string& text) {
        // The message inserts at the caret, as typing would. Setting the window text instead is
        // not held to the box's limit, so the long paste test would prove nothing.
        SendDlgItemMessageA(dialog, IDC_IMPORT_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // The click is sent, not posted: the button's handler has run by the time this returns, and
    // callers check the outcome at once.
    static void Press(HWND dialog, int button) { SendDlgItemMessageA(dialog, button, BM_CLICK, 0, 0); }
    // Escape typed into a control, handed to the dialog as the host's message
    // loop hands it; the foreground, which other test programs share, plays no part.
    static void PressEscapeIn(HWND dialog, HWND control) {
        // IsDialogMessage turns the key-down into a Cancel command, which may destroy the dialog
        // before the other two messages. That is why the window is checked again before each one.
        for (UINT message : {WM_KEYDOWN, WM_CHAR, WM_KEYUP}) {
            // The low word is the repeat count 1 and the next byte the scan code 1 of Escape. The
            // key-up also sets the top two bits: the key was down before and is now being
            // released.
            MSG key = {control, message, VK_ESCAPE, static_cast<LPARAM>(message == WM_KEYUP ? 0xC0010001u : 0x00010001u), 0, {0, 0}};
            if (IsWindow(dialog) && !IsDialogMessageA(dialog, &key)) DispatchMessageA(&key);
        }
    }

    // Waits for the tree's fill to end and gives the labels under a top item.
    static std::vector<std::string> TreeLabelsUnder(HWND window, const char* top) {
        HWND tree = GetDlgItem(window, IDC_TREE);
        // No running thread is not enough, as the tree may still be empty, so a root item is
        // required too. This is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value; after a timeout the labels are read anyway.
        EXPECT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0 && TreeView_GetRoot(tree); }, kWait));
        // A thread that has ended may have left messages in the queue; they are handled before the
        // labels are read.
        host::PumpPending();
        return Labels(Children(tree, ChildNamed(tree, TVI_ROOT, top).handle));
    }

    static bool Holds(const std::vector<std::string>& labels, const std::string& label) {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    std::string folder_;
};

}  // namespace

TEST_F(TransferTest, ExportAsksForAFileAndWritesTheModuleThere) {
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteString(0, "M", "s", "two\r\nlines");
    host::AddTranslation("Export to file", "Exporter vers un fichier");
    std::string path = Path("module.txt");
    FileDialogAnswerer answerer(path);
    ExportSettings(0, "M");
    ASSERT_EQ(answerer.dialogs().size(), 1u);
    EXPECT_EQ(answerer.dialogs()[0].title, "Exporter vers un fichier");
    EXPECT_EQ(answerer.dialogs()[0].types, std::vector<std::string>{"All Files"});
    EXPECT_FALSE(answerer.dialogs()[0].readOnlyShown);
    // A value is written as its type letter and then its data: the byte 200 of setting b becomes
    // "b=b200". A line break inside a string would end the line, so CR and LF are written as the
    // bytes 02 and 03: "two\r\nlines" becomes "stwo\x02\x03lines".
    EXPECT_EQ(ReadFileBytes(path), "CONTACT: Settings\r\n[M]\r\nb=b200\r\ns=stwo\x02\x03lines\r\n\r\n\r\n");
}

TEST_F(TransferTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysYes) {
    hostcall::WriteByte(0, "M", "b", 1);
    struct Case { int answer; const char* content; };
    const Case cases[] = {
        {IDNO, "old"},
        {IDYES, "CONTACT: Settings\r\n[M]\r\nb=b1\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
        std::string path = Path("existing.txt");
        // Written anew for each case, so that both answers meet the same old content.
        WriteFileBytes(path, "old");
        FileDialogAnswerer files(std::vector<std::string>{path});     // after a no: Cancel
        ModalAnswerer boxes(c.answer);
        ExportSettings(0, "M");
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(ReadFileBytes(path), c.content);
    }
}

TEST_F(TransferTest, CancelledSaveDialogWritesNothing) {
    hostcall::WriteByte(0, "M", "b", 1);
    FileDialogAnswerer answerer("");
    ModalAnswerer boxes;
    ExportSettings(0, nullptr);
    EXPECT_EQ(answerer.dialogs().size(), 1u);
    // Cancelling is the user's choice and not a failure, so no box may report it.
    EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(TransferTest, ExportFailuresAreReportedInABox) {
    hostcall::WriteByte(0, "M", "b", 1);
    std::string locked = Path("locked.txt");
    WriteFileBytes(locked, "kept");
    // Held without sharing, as another program may hold a file: it cannot be opened for writing.
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    {
        FileDialogAnswerer files(locked);
        ModalAnswerer boxes(IDYES);     // yes to replacing the file, then OK to the report
        ExportSettings(0, "M");
        ASSERT_FALSE(boxes.boxes().empty());
        // The first box asks about replacing the file, so the report is looked for in the last
        // one.
        EXPECT_EQ(boxes.boxes().back().caption, "Korvane");
        EXPECT_EQ(boxes.boxes().back().text, "Couldn't open file for writing");
    }
    // The handle shares nothing, so the file cannot be read back until it is closed.
    CloseHandle(holder);
    EXPECT_EQ(ReadFileBytes(locked), "kept");

    // With the module list unavailable the export ends before it asks for a file: the answerer
    // must see no dialog, and the one box is the report.
    host::SetServiceEnabled("DB/Modules/Enum", false);
    FileDialogAnswerer files(Path("never.txt"));
    ModalAnswerer boxes;
    ExportSettings(0, nullptr);
    EXPECT_TRUE(files.dialogs().empty());
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Error Loading Module List"});
}

TEST_F(TransferTest, MainMenuExportsTheEntireDatabase) {
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    hostcall::WriteDword(0, "M", "d", 0xFFFFFFFFu);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    // What the window itself keeps in the database is not this test's concern.
    for (const std::string& setting : hostcall::SettingNames(0, "Korvane")) hostcall::Delete(0, "Korvane", setting.c_str());
    std::string path = Path("database.txt");
    FileDialogAnswerer answerer(path);
    PostCommandAndPump(window, ID_MAIN_EXPORT_DATABASE);
    ASSERT_EQ(answerer.dialogs().size(), 1u);
    // The DWORD 0xFFFFFFFF is written as a signed number, hence "d=d-1": setting d, type letter d,
    // value -1. The global settings come first under a bare "Settings" line, and each contact
    // under a "CONTACT:" line.
    EXPECT_EQ(ReadFileBytes(path),
              "Settings\r\n[M]\r\nd=d-1\r\n\r\n\r\n"
              "CONTACT: Bob (Unloaded)\r\n[CList]\r\nMyHandle=sBob\r\n\r\n\r\n");
}

TEST_F(TransferTest, ImportFromFileReadsTheFileAsBytes) {
    std::string many = "[Many]\r\n";
    // The lines take 7, 9 or 11 bytes for one, two or three digits: 8 + 70 + 810 + 9900 = 10788
    // bytes in all.
    for (int i = 0; i < 1000; ++i) many += "s" + std::to_string(i) + "=w" + std::to_string(i) + "\r\n";
    struct Case { const char* label; std::string bytes; const char* module; std::vector<std::string> names; };
    // Reading in text mode would stop at the byte 1A, while here it becomes the first character of
    // the next setting's name. The literals are split before the "B" because it is a hex digit and
    // would be taken into the escape \x03. An empty name list means that the settings are counted
    // instead.
    const Case cases[] = {
        {"CR LF lines", "[M]\r\nx=b1\r\ny=sA\x02\x03" "B\r\n", "M", {"x", "y"}},
        {"LF lines", "[M]\nx=b1\ny=sA\x02\x03" "B\n", "M", {"x", "y"}},
        {"1A ends nothing", "[M]\r\nx=b1\r\ny=sA\x02\x03" "B\r\n\x1Az=b2\r\n", "M", {"x", "y", "\x1Az"}},
        {"longer than the first buffer", many, "Many", {}},
    };
    host::AddTranslation("Import from file", "Importer un fichier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new contact for each case, since three cases write to module M and would otherwise see
        // each other's settings.
        HostContact contact = hostcall::AddContact();
        std::string path = Path("import.txt");
        WriteFileBytes(path, c.bytes);
        FileDialogAnswerer answerer(path);
        ImportFromFile(contact);
        ASSERT_EQ(answerer.dialogs().size(), 1u);
        EXPECT_EQ(answerer.dialogs()[0].title, "Importer un fichier");
        EXPECT_EQ(answerer.dialogs()[0].types, std::vector<std::string>{"All Files"});
        EXPECT_FALSE(answerer.dialogs()[0].readOnlyShown);
        std::vector<std::string> names = hostcall::SettingNames(contact, c.module);
        if (c.names.empty()) {
            EXPECT_EQ(names.size(), 1000u);
            EXPECT_EQ(hostcall::Get(contact, "Many", "s999").number, 999u);
        } else {
            EXPECT_EQ(names, c.names);
            EXPECT_EQ(hostcall::Get(contact, c.module, "y").bytes, "A\r\nB");
        }
    }
}

TEST_F(TransferTest, ImportFromFileWithoutAFileImportsNothingAndSaysNothing) {
    // Comparing the count before and after catches an import into a module of whatever name.
    size_t modules = hostcall::ModuleNames().size();
    for (std::string name : {std::string(), Path("missing.txt")}) {
        SCOPED_TRACE(name.empty() ? "cancelled" : "no such file");
        FileDialogAnswerer answerer(name);
        ModalAnswerer boxes;
        ImportFromFile(0);
        EXPECT_EQ(answerer.dialogs().size(), 1u);
        EXPECT_TRUE(boxes.texts().empty());
    }
    EXPECT_EQ(hostcall::ModuleNames().size(), modules);
}

TEST_F(TransferTest, PasteDialogShowsItsTemplateWithoutOwner) {
    HWND dialog = OpenPasteDialog(5);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_STYLE) & WS_SYSMENU);
    char text[64] = "";
    GetDlgItemTextA(dialog, IDOK, text, sizeof text);
    EXPECT_STREQ(text, "Import");
    GetDlgItemTextA(dialog, IDCANCEL, text, sizeof text);
    EXPECT_STREQ(text, "Cancel");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_IMPORT_TEXT), GWL_STYLE) & ES_MULTILINE);
    // With this style Enter starts a new line in the box; without it, it would press the default
    // button in the middle of typing.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, IDC_IMPORT_TEXT), GWL_STYLE) & ES_WANTRETURN);
}

TEST_F(TransferTest, PastedTextGoesIntoTheDialogsContact) {
    struct Case { const char* text; uint8_t type; uint32_t number; };
    // Numbers too large for their type keep their low bits: 300 - 256 = 44 for a byte. -1 sets
    // every bit, giving 65535 for a word. None of the texts ends with a line break, so the last
    // line must count without one.
    const Case cases[] = {
        {"[M]\r\nx=b300", kTypeByte, 44},
        {"[M]\r\nx=w-1", kTypeWord, 65535},
        {"[M]\r\nx=d-1", kTypeDword, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostContact contact = hostcall::AddContact();
        HWND dialog = OpenPasteDialog(contact);
        ASSERT_NE(dialog, nullptr);
        Paste(dialog, c.text);
        Press(dialog, IDOK);
        EXPECT_FALSE(IsWindow(dialog));
        hostcall::Copy stored = hostcall::Get(contact, "M", "x");
        EXPECT_EQ(stored.type, c.type);
        EXPECT_EQ(stored.number, c.number);
    }
}

TEST_F(TransferTest, PasteDialogClosesWithoutImportingEveryOtherWay) {
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    struct Case { const char* label; bool empty; void (*close)(HWND dialog); };
    const Case cases[] = {
        {"Import with an empty box", true, [](HWND d) { Press(d, IDOK); }},
        {"Cancel", false, [](HWND d) { Press(d, IDCANCEL); }},
        {"close box", false, [](HWND d) { SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Escape", false, [](HWND d) { PressEscapeIn(d, GetDlgItem(d, IDC_IMPORT_TEXT)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HWND dialog = OpenPasteDialog(0);
        ASSERT_NE(dialog, nullptr);
        if (!c.empty) Paste(dialog, "[Closed]\r\nx=b1\r\n");
        c.close(dialog);
        // Not every way of closing need be finished when its message returns, so the messages are
        // pumped until the window is gone.
        EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(dialog); }, kWait));
        EXPECT_TRUE(hostcall::SettingNames(0, "Closed").empty());
    }
}

TEST_F(TransferTest, APasteLongerThanTheBoxsDefaultLimitIsImportedWhole) {
    std::string text = "[Long]\r\n";
    // A multi-line edit box takes about 32,000 characters unless told otherwise, so 40,000 goes
    // beyond that. A paste cut short loses its end, which is why checking the last setting is
    // enough.
    for (int i = 0; text.size() < 40000; ++i) text += "setting" + std::to_string(i) + "=d" + std::to_string(i) + "\r\n";
    text += "last=sthe end";
    HWND dialog = OpenPasteDialog(0);
    ASSERT_NE(dialog, nullptr);
    Paste(dialog, text);
    Press(dialog, IDOK);
    EXPECT_EQ(hostcall::Get(0, "Long", "last").bytes, "the end");
}

TEST_F(TransferTest, MainMenuImportsGoToGlobalSettingsAndRebuildTheTree) {
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TreeLabelsUnder(window, "Contacts"), std::vector<std::string>{"Bob"});

    PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_TEXT);
    HWND dialog = FindDialog(kImportCaption);
    ASSERT_NE(dialog, nullptr);
    // The lines before "CONTACT:" go to the global settings, since the menu opens the dialog for
    // them. The "CONTACT: Bob" line does not find the existing Bob but adds a contact, whose
    // handle then reads Carol, so the tree must show both.
    Paste(dialog, "[Pasted]\r\nx=b1\r\nCONTACT: Bob\r\n[CList]\r\nMyHandle=sCarol\r\n");
    Press(dialog, IDOK);
    EXPECT_EQ(hostcall::Get(0, "Pasted", "x").number, 1u);
    EXPECT_EQ(TreeLabelsUnder(window, "Contacts"), (std::vector<std::string>{"Bob", "Carol"}));
    EXPECT_TRUE(Holds(TreeLabelsUnder(window, "Settings"), "Pasted"));

    std::string path = Path("file.txt");
    WriteFileBytes(path, "[FromFile]\r\ny=w2\r\n");
    FileDialogAnswerer answerer(path);
    PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_FILE);
    ASSERT_EQ(answerer.dialogs().size(), 1u);
    EXPECT_EQ(hostcall::Get(0, "FromFile", "y").number, 2u);
    EXPECT_TRUE(Holds(TreeLabelsUnder(window, "Settings"), "FromFile"));
}

TEST_F(TransferTest, OpenPasteDialogsCanAllBeClosedAtOnce) {
    OpenImportTextDialog(0);
    OpenImportTextDialog(7);
    EXPECT_EQ(CountDialogs(kImportCaption), 2);
    CloseImportTextDialogs();
    EXPECT_EQ(CountDialogs(kImportCaption), 0);
}

TEST_F(TransferTest, PasteDialogOutlivesTheMainWindow) {
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_TEXT);
    HWND dialog = FindDialog(kImportCaption);
    ASSERT_NE(dialog, nullptr);
    Close(window);
    ASSERT_TRUE(IsWindow(dialog));
    Paste(dialog, "[After]\r\nx=b1\r\n");
    Press(dialog, IDOK);
    EXPECT_EQ(hostcall::Get(0, "After", "x").number, 1u);
    EXPECT_EQ(host::RunningPluginThreads(), 0);     // no tree to rebuild
}

TEST_F(TransferTest, EntireDatabaseComesBackThroughBothFileDialogs) {
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "CList", "MyHandle", "Bob");
    // The cast gives both elements the same type, without which the braced list has no type to
    // loop over.
    for (HostContact c : {static_cast<HostContact>(0), bob}) {
        hostcall::WriteByte(c, "M", "byte", 200);
        hostcall::WriteWord(c, "M", "word", 65535);
        hostcall::WriteDword(c, "M", "dword", 0xFFFFFFFFu);
        hostcall::WriteString(c, "M", "string", "one\r\ntwo");
        hostcall::WriteBlob(c, "M", "blob", "\x01\x1A");
    }
    std::string path = Path("round trip.txt");
    {
        FileDialogAnswerer answerer(path);
        ExportSettings(kWholeDatabase, nullptr);
    }
    // Deleted so that these values can only come from the file. The global blob stays, so only the
    // new contact's blob is checked below.
    for (const char* setting : {"byte", "word", "dword", "string"}) hostcall::Delete(0, "M", setting);
    {
        FileDialogAnswerer answerer(path);
        // Bob is given as the target, yet the global values must return to contact 0: the headings
        // in the file decide, not the contact passed in.
        ImportFromFile(bob);
    }
    std::vector<HostContact> contacts = hostcall::Contacts();
    // The import adds a second Bob instead of merging into the first, and the new contact is
    // listed after the old one.
    ASSERT_EQ(contacts.size(), 2u);
    for (HostContact c : {static_cast<HostContact>(0), contacts[1]}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(hostcall::Get(c, "M", "byte").number, 200u);
        EXPECT_EQ(hostcall::Get(c, "M", "word").number, 65535u);
        EXPECT_EQ(hostcall::Get(c, "M", "dword").number, 0xFFFFFFFFu);
        EXPECT_EQ(hostcall::Get(c, "M", "string").bytes, "one\r\ntwo");
        EXPECT_EQ(hostcall::Get(c, "M", "string").type, kTypeString);
    }
    EXPECT_EQ(hostcall::Get(contacts[1], "M", "blob").bytes, "\x01\x1A");
    EXPECT_EQ(hostcall::Get(contacts[1], "CList", "MyHandle").bytes, "Bob");
}

// BLOBs and raw bytes through the module copy dialog, the open dialog's
// import, the paste dialog and the export: what each leaves in the database,
// read back whole after every command, and the one message an import shows
// when it refused or skipped something.
#include <windows.h>

#include <string>
#include <vector>

#include "ops/copy_module_dialog.h"
#include "tests/support/file_dialog.h"
#include "tests/support/modal.h"
#include "tests/support/plugin_fixture.h"
#include "transfer/export.h"
#include "transfer/import_dialog.h"
#include "transfer/import_file.h"
#include "transfer/settings_text.h"

namespace {

const char kUtf16Refused[] =
    "This file holds UTF-16 text, which cannot be imported. Save it as ANSI or UTF-8 text and import it again.";
const unsigned kGeneratorWait = 60000;

// Builds an expected database listing. The result is sorted because it is compared whole with
// hostcall::EveryLine, where order counts; the caller's own list is untouched, as lines is a copy.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& added) {
    lines.insert(lines.end(), added.begin(), added.end());
    return Sorted(lines);
}

// The literal's bytes, NULs included.
template <size_t N>
std::string Raw(const char (&bytes)[N]) {
    // The array size counts the literal's closing NUL, hence N - 1. Building the string from a
    // plain pointer would stop at the first NUL inside.
    return std::string(bytes, N - 1);
}

// Gives each test a scratch folder named after itself and the helpers that drive the import and
// copy dialogs. The expected listings throughout read contact/module/setting, type, value, where
// type 1 is a byte, 254 a BLOB and 255 a string.
class BlobTransferTest : public PluginInProcessTest {
protected:
    void SetUp() override {
        PluginInProcessTest::SetUp();
        folder_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override {
        // Import dialogs a failed test left open are closed before the base fixture takes down
        // what it set up.
        CloseImportTextDialogs();
        PluginInProcessTest::TearDown();
    }

    std::string Path(const char* name) const { return folder_ + "\\" + name; }

    // The file's bytes imported through the open dialog into the contact.
    void ImportFile(HostContact contact, const std::string& bytes) {
        std::string path = Path("import.txt");
        WriteFileBytes(path, bytes);
        // The answerer has to exist before the import starts, because the file dialog holds up the
        // call until it is answered.
        FileDialogAnswerer answerer(path);
        ImportFromFile(contact);
        EXPECT_EQ(answerer.dialogs().size(), 1u);
        // Waits until no plug-in thread is running, so that the caller reads the database after
        // the work has ended.
        EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    }

    // The text pasted into the dialog opened for the contact, and Import pressed.
    static void ImportPasted(HostContact contact, const std::string& text) {
        OpenImportTextDialog(contact);
        HWND dialog = FindDialog("Import Module/Settings");
        // A failed assertion returns from this helper only, not from the test that called it.
        ASSERT_NE(dialog, nullptr);
        SendDlgItemMessageA(dialog, IDC_IMPORT_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
        SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindow(dialog));
    }

    static void Choose(HWND dialog, const char* label) {
        HWND list = GetDlgItem(dialog, IDC_COPY_TARGET);
        // Starting at -1 searches the whole list, and the label must match in full, status text
        // included.
        LRESULT row = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(label));
        ASSERT_NE(row, CB_ERR) << label;
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
        // CB_SETCURSEL sends no notification of its own, so the dialog is told of the change as it
        // would be after a user's choice.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_COPY_TARGET, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }

    std::string folder_;
};

}  // namespace

TEST_F(BlobTransferTest, ModuleCopyToOneContactAndToAllCarriesBlobsByteForByte) {
    // These bytes are the ones text handling tends to damage: NUL ends a C string, 1A can end a
    // text-mode read, and CR LF can be rewritten.
    const std::string kBlob = Raw("\x00\xFF\x1A\x0D\x0A");
    struct Case { const char* what; bool toAll; };
    const Case cases[] = {{"to one contact", false}, {"to all", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from an empty database and expects the same numbers again: source is
        // contact 1 and target is contact 2.
        host::DbClear();
        HostContact source = hostcall::AddContact();
        hostcall::WriteString(source, "CList", "MyHandle", "source");
        HostContact target = hostcall::AddContact();
        hostcall::WriteString(target, "CList", "MyHandle", "target");
        hostcall::WriteBlob(source, "M", "blob", kBlob);
        // A BLOB of no bytes must arrive as a BLOB, not be dropped or turned into another type.
        hostcall::WriteBlob(source, "M", "empty", "");
        hostcall::WriteByte(source, "M", "b", 7);
        hostcall::WriteBlob(target, "M", "blob", "old");       // replaced
        std::vector<std::string> before = hostcall::EveryLine();

        HWND dialog = OpenCopyModuleDialog("M", source);
        ASSERT_TRUE(IsWindow(dialog));
        if (c.toAll) SendDlgItemMessageA(dialog, IDC_COPY_ALL, BM_CLICK, 0, 0);
        else Choose(dialog, "target (Unloaded)");
        SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
        EXPECT_FALSE(IsWindow(dialog));
        // The dialog closing does not prove the copy is complete, so the threads are waited for
        // before the database is read.
        EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));

        std::vector<std::string> expected;
        // Only the target's old BLOB line is left out, by a prefix test. The source's lines stay
        // in the expected list, which also proves that the copy did not alter them.
        for (const std::string& line : before)
            if (line.rfind("2/M/blob ", 0) != 0) expected.push_back(line);
        std::vector<std::string> copied = {"2/M/blob 254 " + kBlob, "2/M/empty 254 ", "2/M/b 1 7"};
        // Copying to all reaches the null contact 0 as well, so three more lines are expected
        // there.
        if (c.toAll) copied.insert(copied.end(), {"0/M/blob 254 " + kBlob, "0/M/empty 254 ", "0/M/b 1 7"});
        EXPECT_EQ(hostcall::EveryLine(), With(expected, copied));
        EXPECT_EQ(hostcall::Get(target, "M", "empty").type, kTypeBlob);
    }
}

TEST_F(BlobTransferTest, ImportedFilesKeepEveryByteOfTheirValues) {
    struct Case { const char* what; std::string bytes; std::vector<std::string> settings; };
    // The first letter of a value gives its type: s string, b byte, B BLOB in hex pairs, so "Bab"
    // is the single byte AB. The CONTACT line starts a second contact, hence 2/N/n. The string
    // with a NUL is expected to end there as "ab", with the line after it still read. The literal
    // is split after \x1A because the b that follows would otherwise count as another hex digit.
    const Case cases[] = {
        {"a 1A byte inside a value", "[M]\r\ns=sa\x1A" "b\r\nafter=b2\r\nCONTACT: x\r\n[N]\r\nn=b1\r\n",
         {"1/M/after 1 2", "1/M/s 255 a\x1A" "b", "2/N/n 1 1"}},
        {"a NUL byte inside a value", Raw("[M]\r\ns=sab\0cd\r\nafter=b2\r\n"), {"1/M/after 1 2", "1/M/s 255 ab"}},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF[M]\r\nfirst=b1\r\n", {"1/M/first 1 1"}},
        {"BLOB lines of every form",
         "[M]\r\nexported=B01 0A FF \r\nbare=B01 0A FF\r\nempty=B\r\nlower=Bab\r\n",
         {"1/M/bare 254 \x01\x0A\xFF", "1/M/empty 254 ", "1/M/exported 254 \x01\x0A\xFF", "1/M/lower 254 \xAB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        HostContact contact = hostcall::AddContact();
        // A setting outside the imported modules shows that the import leaves existing data alone.
        hostcall::WriteByte(contact, "Kept", "k", 1);
        std::vector<std::string> before = hostcall::EveryLine();
        ModalAnswerer boxes;
        ImportFile(contact, c.bytes);
        // The answerer is in place although no box is expected: an unexpected one is then reported
        // as text in this comparison.
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{}) << "nothing skipped, nothing said";
        EXPECT_EQ(hostcall::EveryLine(), With(before, c.settings));
    }
}

TEST_F(BlobTransferTest, Utf16FilesAreRefusedWithAMessageAndNothingWritten) {
    // The same two lines, "[M]" and "x=b1", first with the low byte leading and then with the high
    // byte leading, each behind its byte-order mark. The split before "1" keeps \0 from being read
    // as the longer octal escape \01.
    const std::string kFiles[] = {
        Raw("\xFF\xFE[\0M\0]\0\r\0\n\0x\0=\0b\0" "1\0"),
        Raw("\xFE\xFF\0[\0M\0]\0\r\0\n\0x\0=\0b\0" "1"),
    };
    // With a translation registered for the exact English text, the box shows the French only if
    // the message was looked up before being displayed.
    host::AddTranslation(kUtf16Refused, "Texte UTF-16 refus\xE9");
    for (const std::string& bytes : kFiles) {
        // The cast through unsigned char makes the trace read 255 or 254 instead of a negative
        // number.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(bytes[0])));
        host::DbClear();
        HostContact contact = hostcall::AddContact();
        hostcall::WriteByte(contact, "Kept", "k", 1);
        std::vector<std::string> before = hostcall::EveryLine();
        ModalAnswerer boxes;
        ImportFile(contact, bytes);
        // This must be an assertion, since the next lines index the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, "Texte UTF-16 refus\xE9");
        EXPECT_EQ(boxes.boxes()[0].caption, "Korvane");
        EXPECT_EQ(hostcall::EveryLine(), before);
        // No contact may have been created before the file was refused.
        EXPECT_EQ(hostcall::Contacts().size(), 1u);
    }
}

TEST_F(BlobTransferTest, AnImportThatSkipsLinesSaysHowManyAndWhichCameFirst) {
    const std::string kText =
        "Settings\r\n"            // 1
        "\r\n"                    // 2
        "[M]\r\n"                 // 3
        "ok=b1\r\n"               // 4
        "bad=B0\r\n"              // 5: not a run of byte pairs
        "num=wabc\r\n"            // 6: no integer
        "blob=B0A \r\n"           // 7
        "hello\r\n"               // 8: no form at all
        "x=q1\r\n";               // 9: no such type
    const char kReport[] =
        "Some lines could not be imported and were skipped.\nSettings imported: 2\nLines skipped: 4\n"
        "First skipped line: 5";
    // Both ways in must give the same report and the same database, line numbers included.
    for (bool pasted : {false, true}) {
        SCOPED_TRACE(pasted ? "pasted" : "from a file");
        host::DbClear();
        hostcall::WriteByte(0, "Kept", "k", 1);
        std::vector<std::string> before = hostcall::EveryLine();
        ModalAnswerer boxes;
        if (pasted) ImportPasted(0, kText);
        else ImportFile(0, kText);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, kReport);
        EXPECT_EQ(boxes.boxes()[0].caption, "Korvane");
        EXPECT_EQ(hostcall::EveryLine(), With(before, {"0/M/ok 1 1", "0/M/blob 254 \x0A"}));
    }
}

TEST_F(BlobTransferTest, TheBenchDatabaseComesBackWholeThroughExportAndImport) {
    std::string database = Path("big.dat");
    std::string line = "\"" + BesideTests("korvane-make-big-db.exe") + "\" \"" + database + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    DWORD waited = WaitForSingleObject(process.hProcess, kGeneratorWait);
    // A generator that overruns is stopped here, but the failure is asserted only after both
    // handles are closed, because an assertion returns at once.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0);
    ASSERT_EQ(code, 0u);
    std::string error;
    ASSERT_TRUE(host::DbLoadFile(database, &error)) << error;
    std::vector<std::string> before = hostcall::EveryLine();
    // Guards the comparison below: a generator that made little or nothing would otherwise let the
    // round trip pass without proving much.
    ASSERT_GT(before.size(), 300000u);
    size_t blobs = 0;
    // Each comparison adds 0 or 1. Since it searches the whole line, a string value holding " 254
    // " would count too, so the number is a lower-bound check and not an exact tally.
    for (const std::string& setting : before) blobs += setting.find(" 254 ") != std::string::npos;
    EXPECT_GT(blobs, 40000u);

    std::string exported = Path("whole.txt");
    {
        // The braces end this answerer before the import creates its own, so each answers just one
        // dialog.
        FileDialogAnswerer answerer(exported);
        ExportSettings(kWholeDatabase, nullptr);
    }
    // With the database emptied, whatever is read back must have come from the exported file.
    host::DbClear();
    ModalAnswerer boxes;
    {
        FileDialogAnswerer answerer(exported);
        ImportFromFile(0);
    }
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
    std::vector<std::string> after = hostcall::EveryLine();
    // Equal sizes are asserted first because the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    // Counts every difference but prints only the first five, so one shifted line does not flood
    // the output with hundreds of thousands of failures.
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (after[i] != before[i] && differing++ < 5) ADD_FAILURE() << before[i] << " came back as " << after[i];
    EXPECT_EQ(differing, 0u);
}

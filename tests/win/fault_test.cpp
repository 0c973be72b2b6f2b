// Host services that fail, and host copies that run out of memory, under the
// plug-in's operations: each operation reports what it should, writes nothing
// half, loses no setting, and hands back every value the host gave it.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/icons.h"
#include "config/known_modules.h"
#include "db/names.h"
#include "host/app.h"
#include "ops/copy_module.h"
#include "ops/delete_module.h"
#include "ops/rename_module.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "search/replace.h"
#include "search/search_walk.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"
#include "tests/support/win_host.h"
#include "transfer/export.h"
#include "transfer/settings_text.h"
#include "ui/edit/convert.h"
#include "ui/edit/edit_dialog.h"
#include "ui/edit/in_place_edit.h"
#include "ui/main/settings_list.h"
#include "watch/popup.h"
#include "watch/watch_list.h"

namespace {

const char kGet[] = "DB/Contact/GetSetting";
const char kEnumSettings[] = "DB/Contact/EnumSettings";
const char kWrite[] = "DB/Contact/WriteSetting";
const char kDelete[] = "DB/Contact/DeleteSetting";
const char kEnumModules[] = "DB/Modules/Enum";
const char kAdd[] = "DB/Contact/Add";

using hostcall::Contents;

// Merges two modules' contents for comparison as one set. Duplicates are kept, so a setting
// present in both appears twice and the comparison with the original four fails.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return Sorted(a);
}

// "a" BYTE, "b" STRING, "c" DWORD, "d" BLOB in module "M", in that order.
void WriteFour(HostContact contact) {
    // Two numbers and two values that the host must copy to hand out: a failing copy hits "b" and
    // "d", while "a" and "c" stay readable. Many expected results below rest on that split and on
    // the order of these writes.
    hostcall::WriteByte(contact, "M", "a", 7);
    hostcall::WriteString(contact, "M", "b", "text");
    hostcall::WriteDword(contact, "M", "c", 0x12345678);
    hostcall::WriteBlob(contact, "M", "d", std::string("\x01\xAB", 2));
}

// Each entry is "name type value", with 1 for BYTE, 255 STRING, 4 DWORD and 254 BLOB; 0x12345678
// is 305419896 in decimal. The list is in sorted order as well as in written order, so it can be
// compared with sorted and unsorted contents alike.
const std::vector<std::string> kFour = {"a 1 7", "b 255 text", "c 4 305419896", "d 254 \x01\xAB"};

class FaultTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        gPlugin.instance = GetModuleHandleA(nullptr);   // this program carries the resources
        // Cleared so that the operations find no window left over from an earlier test.
        gPlugin.mainWindow = nullptr;
        gPlugin.watchWindow = nullptr;
        // A baseline taken after the base set-up. The checks compare with this count, not with
        // zero.
        unreleased_ = host::DbUnreleasedValues();
    }
    void TearDown() override {
        // Checked for each test, also those that never call ExpectNoLeak, and before the base
        // class takes its fixture down.
        EXPECT_EQ(host::DbUnreleasedValues(), unreleased_) << "values the host handed out were not freed";
        HostCoreTest::TearDown();
    }

    // The service fails from its first-th call on, or at that call only.
    static void Fail(const char* service, long first = 1, bool once = false) {
        host::FailDatabaseService(service, first, once);
    }
    // The fault was met: the test saw the failure it meant to cause.
    static void ExpectFailed(const char* service) {
        // Guards against a test that passes because the faulty service was never reached and the
        // operation simply did nothing.
        EXPECT_GT(host::ServiceFailures(service), 0) << service << " never failed";
    }
    // For use inside loops, where it ties a leak to the case that caused it; TearDown alone would
    // report only the total.
    void ExpectNoLeak() const { EXPECT_EQ(host::DbUnreleasedValues(), unreleased_); }

    long unreleased_ = 0;
};

// A list control like the main window's settings list.
class FaultListTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        // The control sorts its rows by text, so a row's index says nothing about when it was
        // added. The tests look rows up by name for that reason.
        list_ = CreateWindowA(WC_LISTVIEWA, "", WS_POPUP | WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING, 0, 0, 600,
                              300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(list_, nullptr);
        SetupSettingsColumns(list_);
    }
    void TearDown() override {
        // Faults go first, so that clearing and destroying the list runs against a working host.
        // The list is cleared while its window still exists, and the base class counts unreleased
        // values only after that.
        host::ClearHostFaults();
        ClearSettingsList(list_);
        DestroyWindow(list_);
        FaultTest::TearDown();
    }

    int Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
    std::string Cell(int row, int column) const { return ListCell(list_, row, column); }
    std::string Names() const {
        std::string names;
        // In display order with a closing semicolon each, so one string shows which rows exist and
        // how they are arranged: "a;b;c;d;".
        for (int i = 0; i < Rows(); ++i) names += Cell(i, 0) + ";";
        return names;
    }
    int Row(const char* name) const { return FindListRow(list_, name); }
    // Null both when the list carries no data and when no edit is under way.
    HWND Editor() const { return GetSettingsListData(list_) ? GetSettingsListData(list_)->inPlaceEditor : nullptr; }

    HWND list_ = nullptr;
};

}  // namespace

// ---- the switch itself ----

TEST_F(FaultTest, ServiceFailsFromItsNthCallOnOrAtThatCallOnly) {
    hostcall::WriteByte(0, "M", "a", 1);
    struct Case { long first; bool once; std::vector<int> results; };
    // Three reads per case. Failing from call 2 on gives 0, 1, 1; failing at call 2 only gives 0,
    // 1, 0; failing from call 1 on gives 1, 1, 1. The second case works only because each Fail
    // starts counting calls afresh, and the failure counts 2, 1 and 3 likewise belong to one case
    // each.
    const Case cases[] = {{2, false, {0, 1, 1}}, {2, true, {0, 1, 0}}, {1, false, {1, 1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + (c.once ? " once" : " on"));
        Fail(kGet, c.first, c.once);
        std::vector<int> results;
        for (int i = 0; i < 3; ++i) results.push_back(hostcall::Get(0, "M", "a").result);
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(host::ServiceFailures(kGet), std::count(c.results.begin(), c.results.end(), 1));
    }
    host::ClearHostFaults();
    EXPECT_EQ(hostcall::Get(0, "M", "a").result, 0);
}

TEST_F(FaultTest, FailingServiceDoesNoneOfItsWork) {
    int changes = 0;
    // The hook is a plain function pointer, so its lambda cannot capture. It reaches the local
    // counter through this static pointer.
    static int* counter = nullptr;
    counter = &changes;
    // Counts the change and returns 0 through the comma operator.
    host::HookEvent("DB/Contact/SettingChanged", [](HostWParam, HostLParam) { return ++*counter, 0; });
    hostcall::WriteByte(0, "M", "a", 1);
    Fail(kWrite);
    Fail(kDelete);
    Fail(kAdd);
    EXPECT_EQ(hostcall::WriteByte(0, "M", "a", 2), 1);
    EXPECT_EQ(hostcall::Delete(0, "M", "a"), 1);
    // The failed call returns 0, which is also the handle of the NULL contact. A caller that used
    // the result unchecked would write there.
    EXPECT_EQ(CallHostService(kAdd, 0, 0), 0);
    EXPECT_EQ(Contents(0, "M"), std::vector<std::string>{"a 1 1"});
    EXPECT_TRUE(hostcall::Contacts().empty());
    // Only the first write raised the event; the failed write and the failed deletion must stay
    // silent.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(host::ServiceExists(kWrite)) << "a failing service is still there";
}

TEST_F(FaultTest, FailedValueCopyHandsOutNothing) {
    hostcall::WriteString(0, "M", "s", "text");
    hostcall::WriteBlob(0, "M", "b", "xy");
    hostcall::WriteDword(0, "M", "d", 5);
    // Fails the second copy alone. The string takes the first, the blob fails on the second, the
    // number needs none, and the blob read again succeeds.
    host::DbFailValueCopies(2, true);
    EXPECT_EQ(hostcall::Get(0, "M", "s").result, 0);
    hostcall::Copy failed = hostcall::Get(0, "M", "b");
    EXPECT_NE(failed.result, 0);
    // A failed read must leave the value marked as deleted, so nothing in it looks like a string
    // or blob to be freed.
    EXPECT_EQ(failed.type, kTypeDeleted);
    EXPECT_EQ(hostcall::Get(0, "M", "d").result, 0) << "numbers need no copy";
    EXPECT_EQ(hostcall::Get(0, "M", "b").bytes, "xy");
    EXPECT_EQ(host::DbValueCopyFailures(), 1);
    ExpectNoLeak();
}

// ---- module and setting listing ----

TEST_F(FaultTest, ListingsReportTheirServicesFailure) {
    WriteFour(0);
    // A recognisable text, to show later that a failed read did not write to the caller's buffer.
    char buffer[16] = "untouched";
    // Plain function pointers, so the lambdas capture nothing and are handed the buffer. The two
    // listing cases return true if the call claims success or leaves names behind; the single
    // expectation of false thus demands both a reported failure and an empty list.
    struct Case { const char* service; bool (*run)(char* buffer); };
    const Case cases[] = {
        {kEnumModules, [](char*) { NameList l; bool ok = ListModules(&l); bool empty = !l.head; FreeNameList(&l); return ok || !empty; }},
        {kEnumSettings, [](char*) { NameList l; bool ok = ListSettings(0, "M", &l); bool empty = !l.head; FreeNameList(&l); return ok || !empty; }},
        {kGet, [](char* b) { return ReadStringSetting(0, "M", "b", b, 16); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        Fail(c.service);
        EXPECT_FALSE(c.run(buffer));
        ExpectFailed(c.service);
        host::ClearHostFaults();
    }
    // Here the read fails at copying the text, not at the service call, and the buffer must stay
    // as it was all the same.
    host::DbFailValueCopies();
    EXPECT_FALSE(ReadStringSetting(0, "M", "b", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "untouched");
    ExpectNoLeak();
}

// ---- the settings list ----

TEST_F(FaultListTest, FailedListingKeepsTheRowsShownAndSaysSo) {
    WriteFour(0);
    // Fills the list while the host still works, so that there are rows for the failed fill to
    // keep.
    FillSettingsList(list_, 0, "M");
    ModalAnswerer answerer;
    Fail(kEnumSettings, 1);
    FillSettingsList(list_, 0, "M");
    ExpectFailed(kEnumSettings);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Setting List"});
    // The old rows survive only if the new listing is obtained before anything is cleared.
    EXPECT_EQ(Names(), "a;b;c;d;");
}

TEST_F(FaultListTest, SettingUnreadableDuringTheFillGetsNoRow) {
    WriteFour(0);
    // The fill reads the names in the host's order: the first read is "a"'s.
    Fail(kGet, 1, true);
    FillSettingsList(list_, 0, "M");
    ExpectFailed(kGet);
    EXPECT_EQ(Names(), "b;c;d;");
    host::ClearHostFaults();
    // A STRING or BLOB the host cannot copy is unreadable as well.
    host::DbFailValueCopies();
    FillSettingsList(list_, 0, "M");
    // "a" is back because each fill reads everything again. "b" and "d" are the two that need a
    // copy.
    EXPECT_EQ(Names(), "a;c;");
    ExpectNoLeak();
}

TEST_F(FaultListTest, RowUnreadableOnUpdateKeepsItsTexts) {
    WriteFour(0);
    FillSettingsList(list_, 0, "M");
    std::vector<std::string> before;
    // All four columns are recorded, so an update that changes one text before noticing the
    // failure is caught as well.
    for (int column = 0; column < 4; ++column) before.push_back(Cell(Row("b"), column));
    host::DbFailValueCopies();
    // The database now holds "changed" while the row still shows the old text, so a successful
    // refresh would be visible.
    hostcall::WriteString(0, "M", "b", "changed");
    UpdateSettingRow(list_, 0, "M", "b");
    std::vector<std::string> after;
    for (int column = 0; column < 4; ++column) after.push_back(Cell(Row("b"), column));
    EXPECT_EQ(after, before);
    // Confirms that the update did try to read the value and was refused, and did not merely skip
    // the row.
    EXPECT_GT(host::DbValueCopyFailures(), 0);
}

// ---- the edit dialog ----

TEST_F(FaultTest, EditDialogOfAnUnreadableSettingOpensNothing) {
    hostcall::WriteString(0, "M", "s", "text");
    hostcall::WriteByte(0, "M", "b", 1);
    // The failing copy is tried on the STRING, because a BYTE is read without one and would open
    // its dialog normally.
    for (bool copyFault : {false, true}) {
        SCOPED_TRACE(copyFault ? "value copy" : "get");
        if (copyFault) host::DbFailValueCopies(); else Fail(kGet);
        // The result is nonzero although no dialog exists. Elsewhere it is cast to a window
        // handle, so a caller must not take nonzero alone as proof of a window; the searches by
        // title below settle it.
        EXPECT_NE(OpenEditSettingDialog(0, "M", copyFault ? "s" : "b"), 0u);
        EXPECT_EQ(FindWindowA(nullptr, "Edit BYTE value"), nullptr);
        EXPECT_EQ(FindWindowA(nullptr, "Edit STRING value"), nullptr);
        host::ClearHostFaults();
    }
    ExpectNoLeak();
}

TEST_F(FaultTest, EditDialogWhoseWriteFailsLeavesTheSettingsAsTheyWereAndSaysSo) {
    const char kNotWritten[] = "The setting could not be written: it was left as it was.";
    struct Case {
        const char* what;
        const char* opened;
        const char* name;           // typed over the opened one's
        bool asByte;                // the Byte button chosen
        bool replaces;              // the name is another setting's: asked first, answered Yes
    };
    // Three routes to the write: a new name, a new type under the same name, and both at once onto
    // a name already taken. The value 200 fits into a BYTE, so the type change can fail only at
    // the write.
    const Case cases[] = {
        {"rename", "s", "renamed", false, false},
        {"type change of a number", "n", "n", true, false},
        {"rename of a number onto another, with a type change", "n2", "n", true, true},
    };
    const char kReplace[] = "A setting named \"n\" already exists in this module. Replace it?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same three settings, whatever the one before it left.
        host::DbClear();
        hostcall::WriteString(0, "M", "s", "text");
        hostcall::WriteDword(0, "M", "n", 200);
        hostcall::WriteWord(0, "M", "n2", 9);
        HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, "M", c.opened));
        ASSERT_TRUE(IsWindow(dialog));
        SetDlgItemTextA(dialog, IDC_EDIT_NAME, c.name);
        if (c.asByte) SendDlgItemMessageA(dialog, IDC_EDIT_TYPE_BYTE, BM_SETCHECK, BST_CHECKED, 0);
        // The answer is the same for all boxes of a case. Yes is needed where the question about
        // replacing comes first; the error box afterwards is dismissed by it too.
        ModalAnswerer answerer(c.replaces ? IDYES : IDOK);
        // Fails one write only, so that if the old setting was deleted beforehand, the write that
        // puts it back can still succeed.
        Fail(kWrite, 1, true);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        ExpectFailed(kWrite);
        host::ClearHostFaults();
        std::vector<std::string> boxes = {kNotWritten};
        // The question must come before the error: nothing is attempted until the user has agreed
        // to replace "n".
        if (c.replaces) boxes.insert(boxes.begin(), kReplace);
        EXPECT_EQ(answerer.texts(), boxes);
        EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open with what was typed";
        // In the third case both settings have to survive, the one being renamed and the one it
        // would have replaced. Sorting allows for a setting that was put back at the end.
        EXPECT_EQ(Sorted(Contents(0, "M")), (std::vector<std::string>{"n 4 200", "n2 2 9", "s 255 text"}));
        DestroyWindow(dialog);
        ExpectNoLeak();
    }
}

// ---- editing in place ----

TEST_F(FaultListTest, InPlaceRenameWhoseWriteFailsKeepsTheSetting) {
    WriteFour(0);
    FillSettingsList(list_, 0, "M");
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        BeginInPlaceEdit(list_, Row(name), 0);
        HWND editor = Editor();
        ASSERT_NE(editor, nullptr);
        // Set once the editor is open, and for every write from then on, so a put-back would fail
        // too. The setting can survive only if the new name is written before the old one is
        // deleted.
        Fail(kWrite);
        SetWindowTextA(editor, "renamed");
        // Releasing Enter is what commits the edit.
        SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
        ExpectFailed(kWrite);
        host::ClearHostFaults();
        // The editor closes even though the rename failed.
        EXPECT_EQ(Editor(), nullptr);
    }
    // Compared unsorted: a setting that had been deleted and written again would stand at the end
    // of the module and show up here.
    EXPECT_EQ(Contents(0, "M"), kFour);
}

TEST_F(FaultListTest, InPlaceValueThatChangesTheTypeAndIsNotStoredKeepsTheOldValue) {
    WriteFour(0);
    FillSettingsList(list_, 0, "M");
    ModalAnswerer answerer;
    // "a" (BYTE) to a STRING, "b" (STRING) to a DWORD: each deletes first.
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        BeginInPlaceEdit(list_, Row(name), 1);
        HWND editor = Editor();
        ASSERT_NE(editor, nullptr);
        // The typed form chooses the type: quotes make the value a STRING, the prefix D makes it a
        // DWORD.
        SetWindowTextA(editor, std::string(name) == "a" ? "\"words\"" : "D0x10");
        // Fails only the write of the new value; the next write, which restores the old one, goes
        // through.
        Fail(kWrite, 1, true);
        SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
        ExpectFailed(kWrite);
        host::ClearHostFaults();
    }
    // One message for each of the two edits that failed.
    EXPECT_EQ(answerer.texts().size(), 2u);
    EXPECT_EQ(Sorted(Contents(0, "M")), kFour) << "both are back, after the others";
    ExpectNoLeak();
}

TEST_F(FaultListTest, InPlaceEditOfAnUnreadableSettingNeitherOpensNorWrites) {
    WriteFour(0);
    FillSettingsList(list_, 0, "M");
    // The value is read when the editor opens, so this failure must stop it from appearing at all.
    Fail(kGet);
    BeginInPlaceEdit(list_, Row("a"), 1);
    ExpectFailed(kGet);
    EXPECT_EQ(Editor(), nullptr);
    host::ClearHostFaults();
    // The setting "vanishes" between the opening and the commit.
    BeginInPlaceEdit(list_, Row("b"), 1);
    HWND editor = Editor();
    ASSERT_NE(editor, nullptr);
    // Counted after opening, so that the comparison covers the commit alone.
    long writes = host::ServiceCallCount(kWrite);
    host::DbFailValueCopies();
    // A valid new text, so the unreadable old value is the only reason for not writing it.
    SetWindowTextA(editor, "\"new");
    SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(Editor(), nullptr);
    // The commit reads the setting again and gives up without even trying a write; contents that
    // are merely unchanged would not prove that.
    EXPECT_EQ(host::ServiceCallCount(kWrite), writes);
    host::ClearHostFaults();
    EXPECT_EQ(Contents(0, "M"), kFour);
}

// ---- type conversion ----

TEST_F(FaultTest, ConversionOfAnUnreadableSettingWritesNothingAndSaysNothing) {
    WriteFour(0);
    ModalAnswerer answerer;
    // Attempts are counted as well as results, because a deletion followed by a successful
    // put-back would leave contents that look much the same.
    long writes = host::ServiceCallCount(kWrite);
    long deletes = host::ServiceCallCount(kDelete);
    Fail(kGet);
    ConvertSetting(0, "M", "a", kToString);
    ExpectFailed(kGet);
    host::ClearHostFaults();
    host::DbFailValueCopies();
    ConvertSetting(0, "M", "b", kToByte);    // a readable STRING would say "Cannot Convert from a string!"
    EXPECT_EQ(host::ServiceCallCount(kWrite), writes);
    EXPECT_EQ(host::ServiceCallCount(kDelete), deletes);
    EXPECT_TRUE(answerer.texts().empty());
    host::ClearHostFaults();
    EXPECT_EQ(Contents(0, "M"), kFour);
}

TEST_F(FaultTest, ConversionWhoseWriteFailsKeepsTheSettingAndSaysSo) {
    hostcall::WriteDword(0, "M", "c", 5);
    ModalAnswerer answerer;
    Fail(kWrite, 1, true);
    ConvertSetting(0, "M", "c", kToByte);       // a plain write over the setting: nothing was deleted
    ExpectFailed(kWrite);
    // This failure is passed over silently: the old value was never removed, so there is nothing
    // to put back.
    EXPECT_TRUE(answerer.texts().empty());
    host::ClearHostFaults();
    // The fault is set again because it was spent on the first conversion. This time the setting
    // is deleted, the STRING write fails, and the second write restores the DWORD.
    Fail(kWrite, 1, true);
    ConvertSetting(0, "M", "c", kToString);     // deleted first, then put back
    host::ClearHostFaults();
    // A single box for two failed conversions, raised by the one that had to delete first.
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"The setting could not be written: it was left as it was."});
    EXPECT_EQ(Contents(0, "M"), std::vector<std::string>{"c 4 5"});
    ExpectNoLeak();
}

// ---- module copy, rename and delete ----

TEST_F(FaultTest, CopyPassesOverWhatFailsAndNeverTouchesTheSource) {
    struct Case { const char* service; long first; bool once; std::vector<std::string> copied; };
    // Calls are counted from Fail on, so the writes that set up the module do not count. The copy
    // reads and writes in listing order, so call 2 concerns "b": one failed read leaves out "b"
    // alone, while writes failing from there on leave only "a". A failed listing copies nothing.
    const Case cases[] = {
        {kGet, 2, true, {"a 1 7", "c 4 305419896", "d 254 \x01\xAB"}},      // "b" unreadable
        {kWrite, 2, false, {"a 1 7"}},
        {kEnumSettings, 1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        host::DbClear();
        WriteFour(0);
        HostContact target = hostcall::AddContact();
        Fail(c.service, c.first, c.once);
        CopyModule("M", 0, target);
        ExpectFailed(c.service);
        host::ClearHostFaults();
        // Unsorted, so the copy must also keep the source's order.
        EXPECT_EQ(Contents(target, "M"), c.copied);
        EXPECT_EQ(Contents(0, "M"), kFour);
        ExpectNoLeak();
    }
}

TEST_F(FaultTest, RenameHalfDoneLosesNoSetting) {
    struct Case { const char* service; long first; bool once; };
    // The deletion case differs from the rest: there the module ends up complete under both names,
    // while in the others a setting that could not be moved keeps its old name.
    const Case cases[] = {
        {kWrite, 2, false},     // the first setting moves, the rest stay
        {kWrite, 3, true},      // one setting stays behind
        {kGet, 2, true},
        {kDelete, 1, false},    // every setting is copied, none removed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " from " + std::to_string(c.first));
        host::DbClear();
        WriteFour(0);
        Fail(c.service, c.first, c.once);
        RenameModule("M", "N", 0);
        ExpectFailed(c.service);
        host::ClearHostFaults();
        std::vector<std::string> old = Contents(0, "M");
        std::vector<std::string> moved = Contents(0, "N");
        // At least one setting must have reached the new name, so a rename that gave up at the
        // first sign of trouble fails here.
        EXPECT_FALSE(moved.empty());
        if (std::string(c.service) == kDelete) {
            EXPECT_EQ(Sorted(old), kFour);
            EXPECT_EQ(Sorted(moved), kFour);
        } else {
            EXPECT_FALSE(old.empty());
            // Old and new together must give exactly the four settings. A missing one was lost,
            // and one that was copied but not removed would appear twice.
            EXPECT_EQ(Joined(old, moved), kFour) << "each setting stands under exactly one name";
        }
        ExpectNoLeak();
    }
    host::DbClear();
    WriteFour(0);
    // Every STRING and BLOB is unreadable now, so "a" and "c" move and "b" and "d" stay behind.
    host::DbFailValueCopies();
    RenameModule("M", "N", 0);
    host::ClearHostFaults();
    EXPECT_EQ(Joined(Contents(0, "M"), Contents(0, "N")), kFour);
    EXPECT_EQ(Sorted(Contents(0, "M")), (std::vector<std::string>{"b 255 text", "d 254 \x01\xAB"}));
}

TEST_F(FaultTest, RenameOfAnUnlistableModuleSaysSoAndChangesNothing) {
    WriteFour(0);
    ModalAnswerer answerer;
    // The result matters: 1 stands for a listing that breaks off, whereas -1 is what the host
    // gives for a module without settings and would be taken as nothing to rename.
    host::FailService(kEnumSettings, 1);    // a listing that breaks off, not an empty module
    EXPECT_FALSE(RenameModule("M", "N", 0));
    ExpectFailed(kEnumSettings);
    host::ClearHostFaults();
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Setting List"});
    EXPECT_EQ(Contents(0, "M"), kFour);
    EXPECT_TRUE(Contents(0, "N").empty());
}

TEST_F(FaultTest, DeleteOfAModuleThatCannotBeListedDeletesNothing) {
    WriteFour(0);
    // Answers Yes, so that if a question did appear the deletion would go ahead and show in the
    // contents.
    ModalAnswerer answerer(IDYES);
    struct Case { const char* service; HostResult result; long first; bool expected; };
    const Case cases[] = {
        {kEnumSettings, -1, 1, false},  // seen as empty: nothing asked, nothing deleted
        {kEnumSettings, 1, 2, false},   // the listing after the question breaks off
        {kDelete, 1, 1, true},          // the deletes fail unnoticed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.service) + " " + std::to_string(c.result));
        host::FailService(c.service, c.result, c.first);
        // The result tells whether the listing worked, not whether the settings are gone: it is
        // true in the last case although each deletion failed.
        EXPECT_EQ(DeleteModule("M", 0, true), c.expected);
        ExpectFailed(c.service);
        host::ClearHostFaults();
        EXPECT_EQ(Contents(0, "M"), kFour);
    }
    // None of the three cases may put up a box, neither a question nor an error.
    EXPECT_TRUE(answerer.texts().empty());
}

// ---- export and import ----

TEST_F(FaultTest, ExportLeavesOutWhatCannotBeRead) {
    WriteFour(0);
    // A second module, to show that the export goes on after a setting it could not read.
    hostcall::WriteByte(0, "N", "x", 1);
    std::string path = ScratchFolder("fault-export") + "\\out.txt";
    NameList modules;
    // Taken before any fault is set and shared by both cases, so the failures below can only come
    // from reading values.
    ASSERT_TRUE(ListModules(&modules));
    struct Case { const char* what; void (*fail)(); const char* expected; };
    // The failed first read drops "a" alone, while failing copies drop "b" and "d". What is left
    // out leaves no empty line or half entry, and module N is written in full both times.
    const Case cases[] = {
        {"first get", [] { host::FailDatabaseService(kGet, 1, true); },
         "CONTACT: Settings\r\n[M]\r\nb=stext\r\nc=d305419896\r\nd=B01 AB \r\n\r\n[N]\r\nx=b1\r\n\r\n\r\n"},
        {"value copies", [] { host::DbFailValueCopies(); },
         "CONTACT: Settings\r\n[M]\r\na=b7\r\nc=d305419896\r\n\r\n[N]\r\nx=b1\r\n\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        // The export still counts as written; the result does not tell that settings were left
        // out.
        EXPECT_EQ(ExportToFile(path.c_str(), 0, nullptr, modules), kExportWritten);
        host::ClearHostFaults();
        EXPECT_EQ(ReadFileBytes(path), c.expected);
        ExpectNoLeak();
    }
    FreeNameList(&modules);
}

TEST_F(FaultTest, ExportWithoutAModuleListSaysSoAndAsksForNoFile) {
    hostcall::WriteByte(0, "M", "a", 1);
    ModalAnswerer answerer;
    Fail(kEnumModules);
    ExportSettings(0, nullptr);
    ExpectFailed(kEnumModules);
    // Exactly one box: had the export gone on to ask for a file name, there would be more to
    // answer than the error.
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Error Loading Module List"});
}

TEST_F(FaultTest, ImportGoesOnPastFailedWritesAndContacts) {
    HostContact existing = hostcall::AddContact();
    char text[] = "[M]\r\na=b1\r\nb=b2\r\nCONTACT: x\r\n[M]\r\nc=b3\r\n";
    // The write of "a" is the first, that of "b" the second and fails, and that of "c" the third
    // and succeeds. Before "c" the CONTACT line asks for a new contact, which is refused, so the
    // import stays with the contact it was given and "c" lands there.
    Fail(kWrite, 2, true);
    Fail(kAdd);
    ImportSettingsText(existing, text);
    ExpectFailed(kWrite);
    ExpectFailed(kAdd);
    host::ClearHostFaults();
    EXPECT_EQ(Contents(existing, "M"), (std::vector<std::string>{"a 1 1", "c 1 3"}));
    // The refused contact must not appear in the list either.
    EXPECT_EQ(hostcall::Contacts(), std::vector<HostContact>{existing});
    EXPECT_TRUE(Contents(0, "M").empty()) << "a failed contact never sends settings to the NULL contact";
}

// ---- search and replace ----

namespace {

struct Hits {
    std::vector<std::string> found;
};

// This callback and the next answer opposite questions, so true here and false there both mean
// that the search runs on to its end.
bool KeepOn(void*) { return true; }
bool NotAbandoned(void*) { return false; }
// The first parameter is the pointer stored in the sink, here the Hits of the current search. A
// hit reads "module/setting/kind".
void Found(void* user, HostContact, const char* module, const char* setting, int32_t kind) {
    static_cast<Hits*>(user)->found.push_back(std::string(module) + "/" + setting + "/" + std::to_string(kind));
}
void ContactDone(void*, HostContact) {}

SearchOutcome Search(const char* text, std::vector<std::string>* found, int* count) {
    Hits hits;
    SearchPattern pattern;
    MakeSearchPattern(text, kSearchInAny, &pattern);
    // The members are filled by position: the user pointer first, then the callbacks. The pointer
    // refers to a local, which is sound because the search is over before this function returns.
    SearchSink sink = {&hits, KeepOn, NotAbandoned, Found, ContactDone};
    SearchOutcome outcome = SearchDatabase(pattern, sink, count);
    *found = hits.found;
    // The caller's vector was overwritten, not added to, so hits from an earlier search do not
    // carry over.
    return outcome;
}

}  // namespace

TEST_F(FaultTest, SearchEndsAtAListingThatBreaksOffAndPassesOverUnreadableValues) {
    hostcall::WriteString(0, "M", "x", "x");
    hostcall::WriteString(0, "M", "y", "x");
    std::vector<std::string> found;
    int count = 0;
    host::FailService(kEnumModules, 1);
    EXPECT_EQ(Search("x", &found, &count), kSearchNoModuleList);
    host::ClearHostFaults();
    // The emptiness test passes, the listing breaks off.
    host::FailService(kEnumSettings, 1, 2);
    // A different outcome from the missing module list above, so a caller can tell which listing
    // broke off.
    EXPECT_EQ(Search("x", &found, &count), kSearchNoSettingList);
    ExpectFailed(kEnumSettings);
    host::ClearHostFaults();
    host::DbFailValueCopies(1, true);
    EXPECT_EQ(Search("x", &found, &count), kSearchEnded);
    // The value of "x" is the copy that failed, yet the setting is found by its name, which is
    // kind 1. "y" is found by its value, kind 2, which shows that the search went on past the
    // unreadable one.
    EXPECT_EQ(found, (std::vector<std::string>{"M/x/1", "M/y/2"}));
    ExpectNoLeak();
}

TEST_F(FaultTest, ReplacePassesOverUnreadableValuesAndKeepsWhatItWrote) {
    struct Case { const char* what; void (*fail)(); int count; std::vector<std::string> values; };
    // The number is how many settings were stored, not how many letters were replaced: "aa" to
    // "bb" twice counts 2, not 4. With writes failing from the second on, s1 is stored and s2 and
    // s3 keep "aa", so the count is 1.
    const Case cases[] = {
        {"first read", [] { host::FailDatabaseService(kGet, 1, true); }, 2, {"s1 255 aa", "s2 255 bb", "s3 255 bb"}},
        {"second copy", [] { host::DbFailValueCopies(2, true); }, 2, {"s1 255 bb", "s2 255 aa", "s3 255 bb"}},
        // Only what the host stored counts.
        {"writes", [] { host::FailDatabaseService(kWrite, 2); }, 1, {"s1 255 bb", "s2 255 aa", "s3 255 aa"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DbClear();
        for (const char* name : {"s1", "s2", "s3"}) hostcall::WriteString(0, "M", name, "aa");
        c.fail();
        EXPECT_EQ(ReplaceInStringValues("a", "b"), c.count);
        host::ClearHostFaults();
        EXPECT_EQ(Contents(0, "M"), c.values);
        ExpectNoLeak();
    }
    Fail(kEnumModules);
    // A result of its own, so that a missing module list is not mistaken for a search that found
    // nothing to replace.
    EXPECT_EQ(ReplaceInStringValues("a", "b"), kReplaceNoModuleList);
}

// ---- watches and pop-ups ----

TEST_F(FaultTest, WatchOfAnUnreadableSettingIsNotAdded) {
    // The watch list outlives a single test, so leftovers are removed before anything is looked
    // up.
    RemoveAllWatches();
    hostcall::WriteString(0, "M", "s", "text");
    hostcall::WriteByte(0, "M", "b", 1);
    Fail(kGet);
    EXPECT_EQ(AddWatch(0, "M", "b"), 0);
    host::ClearHostFaults();
    host::DbFailValueCopies();
    EXPECT_EQ(AddWatch(0, "M", "s"), 0);
    EXPECT_EQ(AddWatch(0, "M", nullptr), 1) << "a whole module reads nothing";
    // The watch on the whole module does not answer for "s": the lookup finds only an entry for
    // that very setting, and the refused one left none.
    EXPECT_EQ(FindWatch(0, "M", "s"), kNoWatch);
    RemoveAllWatches();
    ExpectNoLeak();
}

TEST_F(FaultTest, ChangeThatCannotBeReadRaisesNoPopup) {
    static int popups = 0;
    // A static keeps its value when the test is repeated in one process, so it is reset here. It
    // is static because the service below cannot capture.
    popups = 0;
    host::MakeService("PopUp/AddPopUpEx", [](HostWParam, HostLParam) -> HostResult { return ++popups, 0; });
    hostcall::WriteString(0, "M", "s", "text");
    ShowChangePopup(0, "M", "s");
    // Shows that a readable change does reach the pop-up service; otherwise an unchanged count
    // afterwards would prove nothing.
    ASSERT_EQ(popups, 1);
    host::DbFailValueCopies();
    ShowChangePopup(0, "M", "s");
    EXPECT_EQ(popups, 1);
    ExpectNoLeak();
}

// ---- known modules and icons ----

TEST_F(FaultTest, UnreadableKnownModulesListIsPassedOver) {
    // The table is shared by the whole program, so it is emptied before the lists are read and
    // again at the end.
    FreeKnownModules();
    hostcall::WriteString(0, "KnownModules", "First", "ModA");
    hostcall::WriteString(0, "KnownModules", "Second", "ModB");
    host::DbFailValueCopies(1, true);
    ReadKnownModulesLists();
    EXPECT_EQ(host::DbValueCopyFailures(), 1);
    // The list in "First" took the one failing copy, so its module stays unknown, while "Second"
    // must still be read.
    EXPECT_FALSE(IsKnownModule("ModA"));
    EXPECT_TRUE(IsKnownModule("ModB"));
    FreeKnownModules();
    ExpectNoLeak();
}

TEST_F(FaultTest, IconsFallBackWhenTheLibraryRefuses) {
    host::RegisterIconLibraryServices();
    // Saved and put back at the end, because this global decides for later tests as well whether
    // icons come from the library.
    bool present = IconLibraryPresent;
    IconLibraryPresent = true;
    host::FailService("Skin2/Icons/AddIcon", 1);
    RegisterIcons("korvane.dll");
    EXPECT_GT(host::ServiceFailures("Skin2/Icons/AddIcon"), 0);
    EXPECT_EQ(host::LibraryIconCount(), 0);
    // The library holds no icon now, so one has to come from the program's own resources.
    EXPECT_NE(GetPluginIcon(IDI_KNOWN_CONTACT), nullptr);
    // The second way to be refused: the service answers, but with 0 where an icon handle is
    // expected.
    host::FailService("Skin2/Icons/GetIcon", 0);
    EXPECT_NE(GetPluginIcon(IDI_KNOWN_CONTACT), nullptr);
    IconLibraryPresent = present;
}

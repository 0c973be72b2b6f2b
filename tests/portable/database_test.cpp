// The host's database as plug-ins see it: its services, the setting-changed
// event, the contact walk, and the smaller services beside it (string coding,
// contact names and protocols, the thread registry, translation).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/host_fixture.h"

namespace {

using hostcall::Copy;

// Drives the host's services by name, as a plug-in does, and checks the results and the state they
// leave behind. Call() reaches a service directly, while the hostcall helpers cover the usual
// reads, writes and listings; for the setting services 0 means success. Hooks and enumeration
// callbacks are plain functions, so they report through file-level variables or through the user
// value handed to them. The file-level ones outlive a test and must be reset before the step that
// is to be observed. A value obtained straight from GetSetting is the caller's and goes back
// through FreeVariant.
HostResult Call(const char* service, HostWParam wParam, HostLParam lParam) {
    return host::CallService(service, wParam, lParam);
}

// The zero byte comes first, so code that treated a blob as zero-terminated text would bring back
// nothing at all.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// ---- Values ---------------------------------------------------------------

class DatabaseTest : public HostCoreTest {};

TEST_F(DatabaseTest, EveryTypeRoundTrips) {
    std::string highText = "\x80\xA0\xFF caf\xE9 \x01";
    std::string allBytes = AllByteValues();
    // A blob of exactly the maximum length must still be accepted.
    std::string longest(kMaxBlobLength, '\0');
    // The pattern runs 3, 10, 17 and so on; since 7 is odd, it passes through all 256 byte values
    // before it repeats. A piece that is cut off or shifted therefore shows up.
    for (size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<char>((i * 7 + 3) & 0xFF);

    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "byte", 0xFF));
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "byte0", 0));
    ASSERT_EQ(0, hostcall::WriteWord(0, "M", "word", 0xFFFE));
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "dword", 0xFFFFFFFDu));
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "text", "plain"));
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "high", highText.c_str()));
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "empty", ""));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob", allBytes));
    // An empty blob is a value in its own right: the write succeeds, and the read gives the blob
    // type with length 0.
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob0", ""));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "longest", longest));

    // Numbers are expected in number and texts and blobs in bytes; the field that a type does not
    // use must come back as zero or empty.
    struct Case {
        const char* setting;
        uint8_t type;
        uint32_t number;
        std::string bytes;
    } cases[] = {
        {"byte", kTypeByte, 0xFF, ""},
        {"byte0", kTypeByte, 0, ""},
        {"word", kTypeWord, 0xFFFE, ""},
        {"dword", kTypeDword, 0xFFFFFFFDu, ""},
        {"text", kTypeString, 0, "plain"},
        {"high", kTypeString, 0, highText},
        {"empty", kTypeString, 0, ""},
        {"blob", kTypeBlob, 0, allBytes},
        {"blob0", kTypeBlob, 0, ""},
        {"longest", kTypeBlob, 0, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        Copy got = hostcall::Get(0, "M", c.setting);
        EXPECT_EQ(0, got.result);
        EXPECT_EQ(c.type, got.type);
        EXPECT_EQ(c.number, got.number);
        EXPECT_EQ(c.bytes.size(), got.bytes.size());
        // On failure EXPECT_TRUE prints just the expression, where EXPECT_EQ would print the
        // longest blob in full.
        EXPECT_TRUE(c.bytes == got.bytes);
    }
}

TEST_F(DatabaseTest, RewriteReplacesValueAndType) {
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "s", "a long text value"));
    // The same name goes from text to byte to blob, so the type must be replaced with the value
    // and nothing of the longer text may remain.
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "s", 9));
    Copy got = hostcall::Get(0, "M", "s");
    EXPECT_EQ(kTypeByte, got.type);
    EXPECT_EQ(9u, got.number);
    // The length is given explicitly because the literal begins with a zero byte and would
    // otherwise make an empty string.
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "s", std::string("\0\1", 2)));
    got = hostcall::Get(0, "M", "s");
    EXPECT_EQ(kTypeBlob, got.type);
    EXPECT_EQ(std::string("\0\1", 2), got.bytes);
}

TEST_F(DatabaseTest, GetHandsOutCopiesAndWriteKeepsItsOwn) {
    // This is an array, so that it can be overwritten after the write. The replacement has eight
    // letters as well, which leaves the terminator in place.
    char text[] = "original";
    std::string blob = "blob-bytes";
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "s", text));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "b", blob));
    // The caller's buffers change after the write; the stored values must not.
    memcpy(text, "CHANGED!", 8);
    blob[0] = 'X';

    // Both values are held at the same time, so the second get must not reuse the memory of the
    // first.
    SettingValue first{}, second{};
    SettingQuery q1{"M", "s", &first};
    SettingQuery q2{"M", "s", &second};
    ASSERT_EQ(0, Call("DB/Contact/GetSetting", 0, reinterpret_cast<HostLParam>(&q1)));
    ASSERT_EQ(0, Call("DB/Contact/GetSetting", 0, reinterpret_cast<HostLParam>(&q2)));
    ASSERT_EQ(kTypeString, first.type);
    EXPECT_STREQ("original", first.text);
    EXPECT_NE(first.text, second.text) << "every get hands out its own copy";
    first.text[0] = 'Z';   // the copy is the caller's to change
    EXPECT_STREQ("original", second.text);
    // The two copies are freed separately, and not before the last check that reads their text.
    Call("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&first));
    Call("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&second));

    EXPECT_EQ("original", hostcall::Get(0, "M", "s").bytes);
    EXPECT_EQ("blob-bytes", hostcall::Get(0, "M", "b").bytes);
}

TEST_F(DatabaseTest, FailedGetLeavesTypeZero) {
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "present", 1));
    // This contact has no settings, so the third case shows that a lookup does not fall back to
    // the NULL contact's setting of the same name.
    HostContact contact = hostcall::AddContact();
    struct Case {
        HostContact contact;
        const char* module;
        const char* setting;
    } cases[] = {
        {0, "M", "absent"},
        {0, "Nowhere", "present"},
        {contact, "M", "present"},   // another contact's setting
        {contact + 100, "M", "present"},
        {0, nullptr, "present"},
        {0, "M", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module ? c.module : "(null)") + "/" + (c.setting ? c.setting : "(null)"));
        SettingValue value{};
        SettingQuery query{c.module, c.setting, &value};
        EXPECT_NE(0, Call("DB/Contact/GetSetting", c.contact, reinterpret_cast<HostLParam>(&query)));
        // The value began as zero and must still have type zero, so a caller can tell from the
        // type alone that there is nothing in it.
        EXPECT_EQ(kTypeDeleted, value.type);
        // The value is freed even though the get failed, so FreeVariant has to accept one of type
        // zero.
        Call("DB/Contact/FreeVariant", 0, reinterpret_cast<HostLParam>(&value));
    }
}

// The hook has no parameter for a counter of the test's own, so the count is kept at file level.
int gChangeCount = 0;
int CountChange(HostWParam, HostLParam) {
    ++gChangeCount;
    return 0;
}

TEST_F(DatabaseTest, WriteIsRefusedForBadRequests) {
    // The limit itself is allowed: a name of kMaxNameLength characters is accepted, and one
    // character more is refused.
    const std::string longest(host::kMaxNameLength, 'n');
    const std::string tooLong(host::kMaxNameLength + 1, 'n');
    SettingValue byteValue{};
    byteValue.type = kTypeByte;
    SettingValue unknownType{};
    unknownType.type = 3;
    SettingValue deletedType{};
    deletedType.type = kTypeDeleted;
    SettingValue nullText{};
    nullText.type = kTypeString;
    SettingValue nullBlob{};
    nullBlob.type = kTypeBlob;
    // The length claims four bytes while the pointer is null, so the write must look at the
    // pointer and not trust the length.
    nullBlob.blob.length = 4;

    struct Case {
        const char* label;
        HostContact contact;
        const char* module;
        const char* setting;
        SettingValue value;
    } cases[] = {
        {"no contact", 77, "M", "s", byteValue},
        {"null module", 0, nullptr, "s", byteValue},
        {"empty module", 0, "", "s", byteValue},
        {"module too long", 0, tooLong.c_str(), "s", byteValue},
        {"null setting", 0, "M", nullptr, byteValue},
        {"empty setting", 0, "M", "", byteValue},
        {"setting too long", 0, "M", tooLong.c_str(), byteValue},
        {"unknown type", 0, "M", "s", unknownType},
        {"type none", 0, "M", "s", deletedType},
        {"string without text", 0, "M", "s", nullText},
        {"blob without bytes", 0, "M", "s", nullBlob},
    };
    // Zeroed before the hook is set, so that the count covers the refused writes below and nothing
    // else.
    gChangeCount = 0;
    ASSERT_NE(nullptr, host::HookEvent("DB/Contact/SettingChanged", CountChange));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NE(0, hostcall::Write(c.contact, c.module, c.setting, c.value));
    }
    EXPECT_EQ(0, gChangeCount) << "a refused write raises no event";
    // Nothing has been written successfully up to this point, so a single name in the list would
    // come from a refused write.
    EXPECT_TRUE(hostcall::ModuleNames().empty()) << "a refused write leaves no module behind";
    EXPECT_NE(0, hostcall::Get(0, "M", "s").result);

    // The longest names are still fine.
    EXPECT_EQ(0, hostcall::WriteByte(0, longest.c_str(), longest.c_str(), 1));
    EXPECT_EQ(1u, hostcall::Get(0, longest.c_str(), longest.c_str()).number);
}

TEST_F(DatabaseTest, DeleteRemovesOnlyThatSetting) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "a", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "b", 2));
    // The same module and setting under another contact, next to a second setting in the same
    // module: a delete that matched on too little would take one of them as well.
    ASSERT_EQ(0, hostcall::WriteByte(contact, "M", "a", 3));

    EXPECT_EQ(0, hostcall::Delete(0, "M", "a"));
    EXPECT_NE(0, hostcall::Get(0, "M", "a").result);
    EXPECT_EQ(2u, hostcall::Get(0, "M", "b").number);
    EXPECT_EQ(3u, hostcall::Get(contact, "M", "a").number);

    EXPECT_NE(0, hostcall::Delete(0, "M", "a")) << "nothing left to delete";
    EXPECT_NE(0, hostcall::Delete(0, "Nowhere", "a"));
    EXPECT_NE(0, hostcall::Delete(contact + 50, "M", "a"));
}

// ---- Listing --------------------------------------------------------------

int StopAtSecond(const char* name, HostLParam user) {
    // The enumeration passes the user value through unchanged; here it carries the address of the
    // test's vector.
    auto* names = reinterpret_cast<std::vector<std::string>*>(user);
    names->push_back(name);
    // A nonzero answer ends the enumeration. The 7 has no meaning of its own and is there to be
    // recognised as the result of the service call.
    return names->size() == 2 ? 7 : 0;
}

TEST_F(DatabaseTest, EnumSettingsIsNegativeWhenTheContactHoldsNothingInTheModule) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(contact, "OnlyOther", "x", 1));
    // "Emptied" gets two settings and loses both, so the module is known but holds nothing. It
    // must answer like "Unknown", which was never written, and "OnlyOther", which only another
    // contact uses.
    ASSERT_EQ(0, hostcall::WriteByte(0, "Emptied", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Emptied", "y", 1));
    ASSERT_EQ(0, hostcall::Delete(0, "Emptied", "x"));
    ASSERT_EQ(0, hostcall::Delete(0, "Emptied", "y"));

    for (const char* module : {"Unknown", "OnlyOther", "Emptied"}) {
        SCOPED_TRACE(module);
        // Starting at 0 makes sure that the negative number comes from the call.
        int result = 0;
        EXPECT_TRUE(hostcall::SettingNames(0, module, &result).empty());
        EXPECT_LT(result, 0);
    }
    int result = 0;
    EXPECT_EQ((std::vector<std::string>{"x"}), hostcall::SettingNames(contact, "OnlyOther", &result));
    EXPECT_EQ(0, result);
}

TEST_F(DatabaseTest, EnumSettingsGivesFirstWriteOrderAndTheStopValue) {
    for (const char* name : {"zeta", "alpha", "Mid", "beta"})
        ASSERT_EQ(0, hostcall::WriteDword(0, "M", name, 1));
    // This rewrite changes the type and the length too, and the setting must still stay second in
    // the list.
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "alpha", "rewritten keeps its place"));
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "zeta", 2));

    // Starts at -1, so that the 0 expected below has to be set by the call.
    int result = -1;
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha", "Mid", "beta"}),
              hostcall::SettingNames(0, "M", &result));
    EXPECT_EQ(0, result);

    std::vector<std::string> seen;
    SettingEnum request{};
    request.callback = StopAtSecond;
    request.user = reinterpret_cast<HostLParam>(&seen);
    request.module = "M";
    // The result is the callback's own 7, and the vector shows that "Mid" and "beta" were no
    // longer visited.
    EXPECT_EQ(7, Call("DB/Contact/EnumSettings", 0, reinterpret_cast<HostLParam>(&request)));
    EXPECT_EQ((std::vector<std::string>{"zeta", "alpha"}), seen);
}

TEST_F(DatabaseTest, EnumSettingsAfterADeleteInTheMiddle) {
    for (const char* name : {"a", "b", "c", "d"}) ASSERT_EQ(0, hostcall::WriteByte(0, "M", name, 1));
    ASSERT_EQ(0, hostcall::Delete(0, "M", "b"));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), hostcall::SettingNames(0, "M"));
    // With b gone, c and d have moved up. If settings were found by an outdated position, this
    // write could land on d, so both values are checked: c must be 5 and d still 1.
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "c", 5));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), hostcall::SettingNames(0, "M"));
    EXPECT_EQ(5u, hostcall::Get(0, "M", "c").number);
    EXPECT_EQ(1u, hostcall::Get(0, "M", "d").number);
}

int StopAtModule(const char* name, uint32_t, HostLParam user) {
    auto* names = reinterpret_cast<std::vector<std::string>*>(user);
    names->push_back(name);
    // A negative stop value must come back unchanged as well.
    return std::string(name) == "B" ? -3 : 0;
}

TEST_F(DatabaseTest, ModuleEnumListsEachModuleOnceInFirstSeenOrder) {
    HostContact first = hostcall::AddContact();
    HostContact second = hostcall::AddContact();
    // The order of the writes gives C, A, B, Gone. C is written under three contacts but listed
    // once, at its first place, although the contact that wrote it was created last.
    ASSERT_EQ(0, hostcall::WriteByte(second, "C", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "A", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(first, "C", "y", 1));
    ASSERT_EQ(0, hostcall::WriteByte(first, "B", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "C", "z", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Gone", "x", 1));
    // Its only setting is deleted, yet the module name stays in the list.
    ASSERT_EQ(0, hostcall::Delete(0, "Gone", "x"));

    EXPECT_EQ((std::vector<std::string>{"C", "A", "B", "Gone"}), hostcall::ModuleNames());

    std::vector<std::string> seen;
    // Assigning to the typed pointer lets the compiler check the callback's signature, which the
    // cast in the call would hide.
    ModuleEnumFn callback = StopAtModule;
    // This service takes the user value in wParam and the callback in lParam, unlike the settings
    // enumeration, which gets both in a structure.
    EXPECT_EQ(-3, Call("DB/Modules/Enum", reinterpret_cast<HostWParam>(&seen),
                       reinterpret_cast<HostLParam>(callback)));
    EXPECT_EQ((std::vector<std::string>{"C", "A", "B"}), seen);
}

// ---- The setting-changed event -----------------------------------------------

struct Change {
    // The thread the hook ran on, to be compared with the one that wrote.
    std::thread::id thread;
    HostContact contact;
    std::string module;
    std::string setting;
    uint8_t type;
    // Filled for dwords alone; for other types it stays 0, just as the text stays empty for
    // anything but strings.
    uint32_t number;
    std::string text;
    // What a get of the same setting returned from inside the hook.
    Copy readBack;
};

// The hook appends without a lock, so a test here writes from one thread at a time and joins that
// thread before it reads the records.
std::vector<Change> gChanges;
// When set, the hook answers a change by writing a setting of its own.
bool gWriteFromHook = false;

int RecordChange(HostWParam wParam, HostLParam lParam) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(lParam);
    Change change{};
    change.thread = std::this_thread::get_id();
    change.contact = static_cast<HostContact>(wParam);
    // The names are copied into strings, so a record does not depend on the event's pointers once
    // the hook has returned.
    change.module = write->module;
    change.setting = write->setting;
    change.type = write->value.type;
    if (write->value.type == kTypeDword) change.number = write->value.dwordValue;
    if (write->value.type == kTypeString) change.text = write->value.text;
    // The database must be free again: read the very setting back.
    change.readBack = hostcall::Get(change.contact, write->module, write->setting);
    // Recorded before the write below, which runs this hook again from within; otherwise the inner
    // change would be listed ahead of the one that caused it.
    gChanges.push_back(change);
    // Leaving out "Echo" ends the recursion: the write of Echo raises an event too, and answering
    // that one would go on without end.
    if (gWriteFromHook && change.setting != "Echo")
        hostcall::WriteString(change.contact, write->module, "Echo", change.setting.c_str());
    return 0;
}

class SettingChangedTest : public HostCoreTest {
protected:
    void SetUp() override {
        // The base class is set up first, and the records are cleared before the hook is set, so a
        // test starts with an empty list whatever the previous one left.
        HostCoreTest::SetUp();
        gChanges.clear();
        gWriteFromHook = false;
        ASSERT_NE(nullptr, host::HookEvent("DB/Contact/SettingChanged", RecordChange));
    }
};

TEST_F(SettingChangedTest, RaisedOnTheWritingThreadWithTheNewValueReadable) {
    HostContact contact = hostcall::AddContact();
    // Set on the writing thread and read here after the join, which makes the access orderly
    // without a lock.
    std::thread::id writer;
    std::thread thread([&] {
        writer = std::this_thread::get_id();
        hostcall::WriteDword(contact, "Mod", "Count", 0xDEADBEEF);
        hostcall::WriteString(contact, "Mod", "Name", "new name");
    });
    thread.join();

    ASSERT_EQ(2u, gChanges.size());
    const Change& dword = gChanges[0];
    EXPECT_EQ(writer, dword.thread);
    // The event must not be handed over to the test's own thread; it runs where the write was
    // made.
    EXPECT_NE(std::this_thread::get_id(), dword.thread);
    EXPECT_EQ(contact, dword.contact);
    EXPECT_EQ("Mod", dword.module);
    EXPECT_EQ("Count", dword.setting);
    EXPECT_EQ(kTypeDword, dword.type);
    EXPECT_EQ(0xDEADBEEFu, dword.number);
    EXPECT_EQ(0, dword.readBack.result);
    EXPECT_EQ(0xDEADBEEFu, dword.readBack.number);

    const Change& text = gChanges[1];
    EXPECT_EQ(writer, text.thread);
    EXPECT_EQ(kTypeString, text.type);
    EXPECT_EQ("new name", text.text);
    EXPECT_EQ("new name", text.readBack.bytes);
}

TEST_F(SettingChangedTest, DeleteIsReportedWithTypeZero) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "Flag", 1));
    // The write above raised an event of its own. Clearing it makes the delete's event the first
    // and only record.
    gChanges.clear();
    ASSERT_EQ(0, hostcall::Delete(0, "Mod", "Flag"));
    ASSERT_EQ(1u, gChanges.size());
    EXPECT_EQ(std::this_thread::get_id(), gChanges[0].thread);
    EXPECT_EQ(0u, gChanges[0].contact);
    EXPECT_EQ("Mod", gChanges[0].module);
    EXPECT_EQ("Flag", gChanges[0].setting);
    EXPECT_EQ(kTypeDeleted, gChanges[0].type);
    EXPECT_NE(0, gChanges[0].readBack.result) << "the setting is already gone when the event comes";
}

TEST_F(SettingChangedTest, NotRaisedForFailedWritesOrMissingDeletes) {
    EXPECT_NE(0, hostcall::WriteByte(12345, "Mod", "x", 1));
    EXPECT_NE(0, hostcall::WriteByte(0, "", "x", 1));
    EXPECT_NE(0, hostcall::Delete(0, "Mod", "missing"));
    EXPECT_TRUE(gChanges.empty());
    // A write that succeeds shows that the hook does record, and it makes the module known. The
    // next delete therefore fails for the missing setting alone, while the one before also had no
    // module.
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "present", 1));
    ASSERT_EQ(1u, gChanges.size());
    gChanges.clear();
    EXPECT_NE(0, hostcall::Delete(0, "Mod", "missing"));
    EXPECT_TRUE(gChanges.empty());
}

TEST_F(SettingChangedTest, HookMayWriteTheDatabase) {
    gWriteFromHook = true;
    ASSERT_EQ(0, hostcall::WriteByte(0, "Mod", "Trigger", 1));
    // The write of Trigger is recorded first; the hook then writes Echo with the text "Trigger",
    // which raises the second event. That one is recorded but not answered, so the count ends at
    // two.
    ASSERT_EQ(2u, gChanges.size());
    EXPECT_EQ("Echo", gChanges[1].setting) << "the hook's own write raises its own event";
    EXPECT_EQ("Trigger", hostcall::Get(0, "Mod", "Echo").bytes);
    EXPECT_EQ((std::vector<std::string>{"Trigger", "Echo"}), hostcall::SettingNames(0, "Mod"));
}

// ---- Contacts -------------------------------------------------------------------

TEST_F(DatabaseTest, ContactWalkVisitsEveryContactInCreationOrder) {
    // A walk ends with 0, which is also the NULL contact's handle, so that contact could not be
    // told from the end.
    EXPECT_EQ(0, Call("DB/Contact/FindFirst", 0, 0)) << "the NULL contact is never walked";
    std::vector<HostContact> made;
    for (int i = 0; i < 5; ++i) made.push_back(hostcall::AddContact());
    // A handle of 0 would end the walk early, so no new contact may get one.
    for (HostContact contact : made) EXPECT_NE(0u, contact);
    EXPECT_EQ(made, hostcall::Contacts());

    // The third of five is removed, so the walk has to pass over the gap, and the contact added
    // next must come last instead of filling it.
    EXPECT_EQ(0, Call("DB/Contact/Delete", made[2], 0));
    made.erase(made.begin() + 2);
    HostContact later = hostcall::AddContact();
    made.push_back(later);
    EXPECT_EQ(made, hostcall::Contacts());
    EXPECT_EQ(0, Call("DB/Contact/FindNext", later, 0));
}

TEST_F(DatabaseTest, DeletingAContactRemovesItsSettings) {
    HostContact doomed = hostcall::AddContact();
    HostContact kept = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteString(doomed, "M", "s", "gone"));
    ASSERT_EQ(0, hostcall::WriteString(kept, "M", "s", "kept"));

    EXPECT_EQ(0, Call("DB/Contact/Delete", doomed, 0));
    EXPECT_NE(0, hostcall::Get(doomed, "M", "s").result);
    // Starts at 0, so the negative result has to come from listing the deleted contact.
    int result = 0;
    hostcall::SettingNames(doomed, "M", &result);
    EXPECT_LT(result, 0);
    EXPECT_EQ("kept", hostcall::Get(kept, "M", "s").bytes);
    EXPECT_NE(0, hostcall::WriteByte(doomed, "M", "s", 1)) << "a deleted contact takes no writes";

    // With a new handle, a plug-in that still holds the old one cannot reach the settings of a
    // different contact by mistake.
    HostContact fresh = hostcall::AddContact();
    EXPECT_NE(doomed, fresh) << "a handle is not handed out twice";
    EXPECT_NE(0, hostcall::Get(fresh, "M", "s").result);
}

TEST_F(DatabaseTest, DeleteRefusesTheNullContactAndUnknownOnes) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "s", 1));
    HostContact contact = hostcall::AddContact();
    EXPECT_NE(0, Call("DB/Contact/Delete", 0, 0));
    EXPECT_EQ(1u, hostcall::Get(0, "M", "s").number) << "the NULL contact keeps its settings";
    // One contact exists, and this handle is far from it, so the refusal is for an unknown contact
    // and not for the NULL one.
    EXPECT_NE(0, Call("DB/Contact/Delete", contact + 1000, 0));
    EXPECT_EQ(0, Call("DB/Contact/Delete", contact, 0));
    EXPECT_NE(0, Call("DB/Contact/Delete", contact, 0)) << "already deleted";
    EXPECT_TRUE(hostcall::Contacts().empty());
}

// ---- String coding -------------------------------------------------------------

TEST_F(DatabaseTest, CryptCodingKeepsLengthAvoidsZeroAndIsUndoneByDecode) {
    // Holds the byte values 1 to 255 and leaves out zero, which would end the text.
    std::string every;
    for (int i = 1; i < 256; ++i) every.push_back(static_cast<char>(i));
    std::vector<char> buffer(every.begin(), every.end());
    buffer.push_back(0);

    // The size given is 256, the terminator included. The length check below thus also shows that
    // the terminator was left as it was.
    Call("DB/Crypt/EncodeString", buffer.size(), reinterpret_cast<HostLParam>(buffer.data()));
    EXPECT_EQ(every.size(), strlen(buffer.data())) << "no zero byte may appear";
    EXPECT_NE(every, std::string(buffer.data())) << "encoding must change the text";

    Call("DB/Crypt/DecodeString", buffer.size(), reinterpret_cast<HostLParam>(buffer.data()));
    EXPECT_EQ(every, std::string(buffer.data()));
}

TEST_F(DatabaseTest, CryptCodingStaysWithinTheGivenSize) {
    char buffer[] = "abcdefgh";
    // The first three letters are coded, with no terminator among them. The size has to set the
    // limit, not the end of the text.
    Call("DB/Crypt/EncodeString", 3, reinterpret_cast<HostLParam>(buffer));
    EXPECT_EQ(8u, strlen(buffer));
    EXPECT_STREQ("defgh", buffer + 3) << "bytes past the size are not touched";
    EXPECT_NE(0, memcmp(buffer, "abc", 3));
    // Decoding takes the same size as encoding did; a different one would leave some bytes coded
    // or change plain ones.
    Call("DB/Crypt/DecodeString", 3, reinterpret_cast<HostLParam>(buffer));
    EXPECT_STREQ("abcdefgh", buffer);

    char empty[] = "";
    // The size is 1, the terminator alone, and it must remain zero.
    Call("DB/Crypt/EncodeString", sizeof empty, reinterpret_cast<HostLParam>(empty));
    EXPECT_EQ(0, empty[0]);
}

// ---- Contact names and protocols --------------------------------------------------

TEST_F(DatabaseTest, DisplayNameRules) {
    // Longer than the 255 characters expected back, so the cut is seen.
    const std::string longName(300, 'L');
    struct Case {
        const char* label;
        const char* myHandle;   // none: not written
        const char* protocol;
        const char* nick;
        // Writes MyHandle as a byte, to show that a handle that is no text is passed over and not
        // converted.
        bool myHandleIsByte;
        std::string expected;
    } cases[] = {
        {"own handle wins", "Handle", "ICQ", "Nick", false, "Handle"},
        {"nick of the protocol", nullptr, "ICQ", "Nick", false, "Nick"},
        {"empty handle falls back", "", "ICQ", "Nick", false, "Nick"},
        {"handle of another type falls back", nullptr, "ICQ", "Nick", true, "Nick"},
        {"nothing known", nullptr, nullptr, nullptr, false, "(Unknown Contact)"},
        {"protocol without a nick", nullptr, "ICQ", nullptr, false, "(Unknown Contact)"},
        {"long handle is cut", longName.c_str(), nullptr, nullptr, false, longName.substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new contact for each case keeps the names written by the earlier cases out of this
        // one.
        HostContact contact = hostcall::AddContact();
        if (c.myHandle) hostcall::WriteString(contact, "CList", "MyHandle", c.myHandle);
        if (c.myHandleIsByte) hostcall::WriteByte(contact, "CList", "MyHandle", 1);
        if (c.protocol) hostcall::WriteString(contact, "Protocol", "p", c.protocol);
        // The nick is stored in a module named after the protocol: with "ICQ" in Protocol/p it is
        // read from ICQ/Nick. A case with a nick therefore needs a protocol too.
        if (c.nick) hostcall::WriteString(contact, c.protocol, "Nick", c.nick);
        const char* name = reinterpret_cast<const char*>(Call("CList/GetContactDisplayName", contact, 0));
        ASSERT_NE(nullptr, name);
        EXPECT_EQ(c.expected, std::string(name));
    }
}

TEST_F(DatabaseTest, BaseProtocolCountsOnlyWhileLoaded) {
    HostContact withProtocol = hostcall::AddContact();
    HostContact without = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteString(withProtocol, "Protocol", "p", "JABBER"));

    EXPECT_EQ(0, Call("Proto/GetContactBaseProto", withProtocol, 0)) << "not loaded yet";
    host::LoadProtocol("JABBER");
    const char* name = reinterpret_cast<const char*>(Call("Proto/GetContactBaseProto", withProtocol, 0));
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("JABBER", name);
    EXPECT_EQ(0, Call("Proto/GetContactBaseProto", without, 0));
    EXPECT_EQ(0, Call("Proto/GetContactBaseProto", 0, 0));
    // By now "JABBER" and "jabber" are both loaded, and the contact's "Jabber" matches neither of
    // them.
    host::LoadProtocol("jabber");
    ASSERT_EQ(0, hostcall::WriteString(without, "Protocol", "p", "Jabber"));
    EXPECT_EQ(0, Call("Proto/GetContactBaseProto", without, 0)) << "protocol names are case-sensitive";

    host::UnloadProtocol("JABBER");
    // The contact still has its protocol setting, but after the unload the service answers as it
    // did before the load.
    EXPECT_EQ(0, Call("Proto/GetContactBaseProto", withProtocol, 0));
    EXPECT_STREQ("JABBER", name) << "a name once handed out stays valid";
}

// ---- Plug-in threads --------------------------------------------------------------

TEST_F(DatabaseTest, ThreadRegistryCountsPushesAndPops) {
    EXPECT_TRUE(host::WaitForPluginThreads(0)) << "nothing running";
    Call("Miranda/Thread/Push", 0, 0);
    Call("Miranda/Thread/Push", 0, 0);
    EXPECT_EQ(2, host::RunningPluginThreads());
    Call("Miranda/Thread/Pop", 0, 0);
    EXPECT_EQ(1, host::RunningPluginThreads());
    // Pushes and pops are also totalled separately, so the two pushes still show after one thread
    // has ended.
    EXPECT_EQ(2, host::PluginThreadPushes());
    EXPECT_EQ(1, host::PluginThreadPops());
    // The wait runs into its 20 milliseconds and reports that as false.
    EXPECT_FALSE(host::WaitForPluginThreads(20)) << "one thread is still registered";

    Call("Miranda/Thread/Pop", 0, 0);
    Call("Miranda/Thread/Pop", 0, 0);   // one pop too many
    EXPECT_EQ(0, host::RunningPluginThreads()) << "the count never goes below zero";
    // The surplus pop is counted in the total of three, although there were two pushes and the
    // running count stops at zero.
    EXPECT_EQ(3, host::PluginThreadPops());
    EXPECT_TRUE(host::WaitForPluginThreads(0));
}

TEST_F(DatabaseTest, WaitReturnsWhenTheLastThreadPops) {
    std::atomic<bool> pushed{false};
    std::thread worker([&] {
        Call("Miranda/Thread/Push", 0, 0);
        pushed = true;
        // Keeps the thread registered for a while, so that the wait below has something to wait
        // for.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Call("Miranda/Thread/Pop", 0, 0);
    });
    // The wait must not start before the push, or it would find no thread registered and return at
    // once. The loop gives the worker up to 1000 times 5 milliseconds, about five seconds.
    for (int i = 0; i < 1000 && !pushed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(pushed.load());
    // The limit of 30 seconds is far above the worker's 30 milliseconds; it matters only if the
    // last pop fails to wake the wait.
    bool ended = host::WaitForPluginThreads(30000);
    worker.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(0, host::RunningPluginThreads());
}

// ---- Translation ------------------------------------------------------------------

TEST_F(DatabaseTest, TranslateStringIsIdentityUntilATranslationIsKnown) {
    const char* text = "Delete module";
    // Compares the pointers: without a translation the caller gets its own text back, not a copy.
    EXPECT_EQ(text, reinterpret_cast<const char*>(Call("LangPack/TranslateString", 0,
                                                       reinterpret_cast<HostLParam>(text))));
    host::AddTranslation("Delete module", "Modul l\xF6schen");
    EXPECT_STREQ("Modul l\xF6schen", reinterpret_cast<const char*>(Call(
                                          "LangPack/TranslateString", 0, reinterpret_cast<HostLParam>(text))));
    EXPECT_STREQ("Modul l\xF6schen", Translate(text)) << "the plug-in's wrapper agrees";
    const char* other = "delete module";
    // The first letter is lower case, so the translation added above must not apply, and the same
    // pointer comes back.
    EXPECT_EQ(other, Translate(other)) << "matching is exact";
}

// ---- Several threads at once --------------------------------------------------------

int CheckReadable(const char* name, HostLParam user) {
    // The counter is atomic because both reader threads add to it.
    auto* failures = reinterpret_cast<std::atomic<int>*>(user);
    // Reads from within the enumeration while writers are busy. A name must not be listed before
    // its value can be read, and the get must not be blocked by the listing it is called from.
    if (hostcall::Get(0, "Shared", name).result != 0) ++*failures;
    return 0;
}

int CountModule(const char*, uint32_t, HostLParam user) {
    // A plain int is enough here, since each reader passes a counter of its own.
    ++*reinterpret_cast<int*>(user);
    return 0;
}

TEST_F(DatabaseTest, ConcurrentWritersAndReadersLoseNothing) {
    const int kWriters = 4;
    const int kEach = 150;
    std::vector<HostContact> contacts;
    // The contacts are all added before a thread starts, so the vector does not change while the
    // writers read it.
    for (int w = 0; w < kWriters; ++w) contacts.push_back(hostcall::AddContact());

    std::atomic<int> writersDone{0};
    std::atomic<int> unreadable{0};
    std::atomic<int> failedWrites{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        // The writer's number is captured by value, because the loop goes on changing w while the
        // thread runs.
        threads.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                // The 150 names are spread over five modules, so each contact ends up with 30
                // settings in each of Mod0 to Mod4.
                std::string module = "Mod" + std::to_string(i % 5);
                // The names carry the writer's number, so the writers share the module but not a
                // setting. If the first write fails the second is not tried, and the pair counts
                // as one failure.
                if (hostcall::WriteDword(0, "Shared", name.c_str(), static_cast<uint32_t>(i)) != 0 ||
                    hostcall::WriteString(contacts[w], module.c_str(), name.c_str(), name.c_str()) != 0)
                    ++failedWrites;
            }
            ++writersDone;
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            // The readers go on until the four writers are done; the limit of 2000 rounds ends
            // them in any case.
            for (int round = 0; round < 2000 && writersDone < kWriters; ++round) {
                SettingEnum request{};
                request.callback = CheckReadable;
                request.user = reinterpret_cast<HostLParam>(&unreadable);
                request.module = "Shared";
                Call("DB/Contact/EnumSettings", 0, reinterpret_cast<HostLParam>(&request));
                int modules = 0;
                ModuleEnumFn callback = CountModule;
                Call("DB/Modules/Enum", reinterpret_cast<HostWParam>(&modules),
                     reinterpret_cast<HostLParam>(callback));
            }
        });
    }
    // The counters and the contents are checked after all threads have ended, so the checks see
    // the final state.
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(0, failedWrites.load());
    EXPECT_EQ(0, unreadable.load()) << "every listed name must be readable";
    // Four writers with 150 names each make 600; a smaller number would mean that writes got lost.
    EXPECT_EQ(static_cast<size_t>(kWriters * kEach), hostcall::SettingNames(0, "Shared").size());
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            std::string module = "Mod" + std::to_string(i % 5);
            ASSERT_EQ(static_cast<uint32_t>(i), hostcall::Get(0, "Shared", name.c_str()).number) << name;
            ASSERT_EQ(name, hostcall::Get(contacts[w], module.c_str(), name.c_str()).bytes) << name;
        }
    }
    // The order is fixed although the threads are not: each writer writes to Shared before its
    // first Mod0, and reaches Mod1 only after its own Mod0, and so on. Whichever writer is ahead,
    // the modules are first seen in this order.
    EXPECT_EQ((std::vector<std::string>{"Shared", "Mod0", "Mod1", "Mod2", "Mod3", "Mod4"}),
              hostcall::ModuleNames());
}

}  // namespace

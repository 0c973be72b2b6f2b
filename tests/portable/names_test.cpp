// The shared database helpers: name lists, the empty-module test, bounded
// string reads, and the small read and write helpers over the host's services.
#include <cstring>
#include <string>
#include <vector>

#include "db/names.h"
#include "db/read_value.h"
#include "tests/support/host_fixture.h"

namespace {

// The walk follows the links from the head and relies on the last node's next being null. The
// texts are copied, so the result does not depend on the list staying allocated.
std::vector<std::string> Texts(const NameList& list) {
    std::vector<std::string> texts;
    for (const NameNode* node = list.head; node; node = node->next) texts.push_back(node->text);
    return texts;
}

// Counts the gets and frees made while it lives.
class GetFreeCounter {
public:
    // The host's running totals are remembered here, and later readings subtract them. Several
    // counters can therefore overlap without disturbing one another.
    GetFreeCounter()
        : gets_(host::ServiceCallCount("DB/Contact/GetSetting")),
          frees_(host::ServiceCallCount("DB/Contact/FreeVariant")) {}
    long Gets() const { return host::ServiceCallCount("DB/Contact/GetSetting") - gets_; }
    long Frees() const { return host::ServiceCallCount("DB/Contact/FreeVariant") - frees_; }

private:
    long gets_;
    long frees_;
};

class NamesTest : public HostCoreTest {};

// Three ways of not holding a module must look the same: its name was never written, another
// contact has it, or its last setting was deleted.
TEST_F(NamesTest, ModuleTheContactDoesNotHold) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(contact, "TheirsOnly", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Emptied", "x", 1));
    ASSERT_EQ(0, hostcall::Delete(0, "Emptied", "x"));
    for (const char* module : {"Unknown", "TheirsOnly", "Emptied"}) {
        SCOPED_TRACE(module);
        NameList list;
        // Address 1 stands in for leftover garbage. ListSettings has to clear both pointers
        // itself, even when it finds nothing, or a caller walking the list would follow them.
        list.head = reinterpret_cast<NameNode*>(1);   // whatever the caller left there
        list.tail = reinterpret_cast<NameNode*>(1);
        EXPECT_FALSE(ListSettings(0, module, &list));
        EXPECT_EQ(nullptr, list.head);
        EXPECT_EQ(nullptr, list.tail);
        EXPECT_TRUE(ModuleIsEmpty(0, module));
    }
    EXPECT_FALSE(ModuleIsEmpty(contact, "TheirsOnly"));
}

// With a single setting, head and tail are the same node and its next is null.
TEST_F(NamesTest, ModuleWithOneSettingIsNotEmpty) {
    ASSERT_EQ(0, hostcall::WriteString(0, "Mine", "only", "x"));
    EXPECT_FALSE(ModuleIsEmpty(0, "Mine"));
    NameList list;
    ASSERT_TRUE(ListSettings(0, "Mine", &list));
    EXPECT_EQ((std::vector<std::string>{"only"}), Texts(list));
    EXPECT_EQ(list.head, list.tail);
    EXPECT_EQ(nullptr, list.tail->next);
    FreeNameList(&list);
}

// The names are in no sorted order, so a sort along the way would show. "Alpha" and "alpha" differ
// just in case and both must appear.
TEST_F(NamesTest, ListSettingsKeepsTheHostsOrder) {
    const std::vector<std::string> order = {"zulu", "Alpha", "mike", "alpha", "Bravo"};
    for (const std::string& name : order) ASSERT_EQ(0, hostcall::WriteByte(0, "M", name.c_str(), 1));
    NameList list;
    ASSERT_TRUE(ListSettings(0, "M", &list));
    EXPECT_EQ(order, Texts(list));
    EXPECT_STREQ("Bravo", list.tail->text);
    // New nodes start with scratch at 0.
    for (NameNode* node = list.head; node; node = node->next) EXPECT_EQ(0, node->scratch);
    FreeNameList(&list);
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
}

// "Yankee" is written for two contacts but is listed once, at the place of its first write.
TEST_F(NamesTest, ListModulesListsEveryModuleOnce) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteByte(contact, "Yankee", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "CList", "x", 1));
    ASSERT_EQ(0, hostcall::WriteByte(0, "Yankee", "y", 1));
    ASSERT_EQ(0, hostcall::WriteByte(contact, "Alpha", "x", 1));
    NameList list;
    ASSERT_TRUE(ListModules(&list));
    EXPECT_EQ((std::vector<std::string>{"Yankee", "CList", "Alpha"}), Texts(list));
    FreeNameList(&list);

    host::DbClear();
    // Unlike ListSettings, which answers false when a contact has nothing in a module, ListModules
    // answers true for an empty result. False is left to mean that the listing failed.
    ASSERT_TRUE(ListModules(&list)) << "an empty database lists fine";
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
}

// The services are switched off before the write, which still succeeds. The failures below thus
// come from the listing and not from a lack of data, and the head is null even then.
TEST_F(NamesTest, ListingFailsWithoutTheHost) {
    host::SetServiceEnabled("DB/Modules/Enum", false);
    host::SetServiceEnabled("DB/Contact/EnumSettings", false);
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "x", 1));
    NameList list;
    EXPECT_FALSE(ListModules(&list));
    EXPECT_EQ(nullptr, list.head);
    EXPECT_FALSE(ListSettings(0, "M", &list));
    EXPECT_EQ(nullptr, list.head);
}

TEST_F(NamesTest, FreeNameListOnAnEmptyList) {
    NameList list = {nullptr, nullptr};
    FreeNameList(&list);
    EXPECT_EQ(nullptr, list.head);
    EXPECT_EQ(nullptr, list.tail);
}

// The list travels as an integer parameter, as a host enumeration callback receives it. Both
// pointers must be null before the first name, since the tail decides where the next node is
// linked.
TEST_F(NamesTest, AppendNameCopiesAndLinksBehindTheTail) {
    NameList list = {nullptr, nullptr};
    char name[] = "first";
    EXPECT_EQ(0, AppendName(name, 123, reinterpret_cast<HostLParam>(&list)));
    name[0] = 'F';   // the list holds its own copy
    EXPECT_EQ(0, AppendName("second", 0, reinterpret_cast<HostLParam>(&list)));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), Texts(list));
    EXPECT_STREQ("second", list.tail->text);
    FreeNameList(&list);
}

// A value that is too long is cut and still counts as read: 100 characters into 64 bytes give 63
// and the ending zero.
TEST_F(NamesTest, ReadStringSettingIsBoundedByTheBuffer) {
    struct Case {
        size_t valueLength;
        size_t size;
        size_t expectedLength;
    } cases[] = {
        {100, 64, 63},   // cut to size - 1 and ended
        {63, 64, 63},    // exactly fits with its zero
        {64, 64, 63},    // one too many
        {10, 64, 10},
        {0, 64, 0},
        {5, 1, 0},       // room for the zero only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.valueLength) + " into " + std::to_string(c.size));
        std::string value;
        // The letters run through the alphabet, so a copy shifted by one would differ from the
        // expected beginning.
        for (size_t i = 0; i < c.valueLength; ++i) value.push_back(static_cast<char>('a' + i % 26));
        ASSERT_EQ(0, hostcall::WriteString(0, "M", "s", value.c_str()));

        char buffer[128];
        // The values contain no '#', so any changed byte behind the given size reveals a write
        // past it.
        memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(ReadStringSetting(0, "M", "s", buffer, c.size));
        EXPECT_EQ(value.substr(0, c.expectedLength), std::string(buffer));
        for (size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ('#', buffer[i]) << "written past the size at " << i;
    }
}

// The dword's bytes are all 'A' and the blob holds readable text, so reading either without regard
// to its type would seem to work.
TEST_F(NamesTest, ReadStringSettingLeavesTheBufferForAnythingButAString) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "byte", 65));
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "dword", 0x41414141));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob", "text-like"));
    for (const char* setting : {"byte", "dword", "blob", "missing"}) {
        SCOPED_TRACE(setting);
        char buffer[16];
        // The text has 15 characters and its zero fills the sixteenth byte, so the comparison
        // covers the whole buffer.
        memcpy(buffer, "untouched-value", 16);
        EXPECT_FALSE(ReadStringSetting(0, "M", setting, buffer, sizeof buffer));
        EXPECT_EQ(0, memcmp(buffer, "untouched-value", 16));
    }
}

// A free is due after each get, even when the get fails: the missing setting also has to show one
// of each.
TEST_F(NamesTest, EveryGetIsPairedWithAFree) {
    HostContact contact = hostcall::AddContact();
    ASSERT_EQ(0, hostcall::WriteString(contact, "M", "text", "value"));
    ASSERT_EQ(0, hostcall::WriteByte(contact, "M", "byte", 7));
    ASSERT_EQ(0, hostcall::WriteBlob(contact, "M", "blob", "bytes"));

    struct Case {
        const char* setting;
        bool isString;
    } cases[] = {{"text", true}, {"byte", false}, {"blob", false}, {"missing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        char buffer[32];
        GetFreeCounter counter;
        EXPECT_EQ(c.isString, ReadStringSetting(contact, "M", c.setting, buffer, sizeof buffer));
        EXPECT_EQ(1, counter.Gets());
        EXPECT_EQ(1, counter.Frees());

        GetFreeCounter numbers;
        ReadNumberSetting(contact, "M", c.setting, 0);
        EXPECT_EQ(1, numbers.Gets());
        EXPECT_EQ(1, numbers.Frees());

        // The inner block ends the reader's life before the last check. Inside it the value has
        // been got but not freed; leaving the block runs the destructor, which frees it.
        GetFreeCounter scoped;
        {
            ReadValue read(contact, "M", c.setting);
            EXPECT_EQ(std::string(c.setting) != "missing", read.ok());
            EXPECT_EQ(1, scoped.Gets());
            EXPECT_EQ(0, scoped.Frees()) << "the value is held until the reader goes";
        }
        EXPECT_EQ(1, scoped.Frees());
    }
}

// An absent setting leaves the type at kTypeDeleted, so code that looks at the type alone does not
// take it for a real value.
TEST_F(NamesTest, ReadValueStartsEmptyAndHoldsTheValue) {
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "s", "held"));
    {
        ReadValue read(0, "M", "s");
        ASSERT_TRUE(read.ok());
        ASSERT_EQ(kTypeString, read.value().type);
        EXPECT_STREQ("held", read.value().text);
    }
    ReadValue missing(0, "M", "absent");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(kTypeDeleted, missing.value().type);
}

// Numbers are widened without a sign: the byte 0xFF gives 255, not 0xFFFFFFFF. The text "12" is
// not parsed and the four-byte blob is not taken for a number; both give the fallback.
TEST_F(NamesTest, ReadNumberSettingWidensNumbersAndFallsBackOtherwise) {
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "byte", 0xFF));
    ASSERT_EQ(0, hostcall::WriteWord(0, "M", "word", 0xFFFF));
    ASSERT_EQ(0, hostcall::WriteDword(0, "M", "dword", 0xFFFFFFFFu));
    ASSERT_EQ(0, hostcall::WriteByte(0, "M", "zero", 0));
    ASSERT_EQ(0, hostcall::WriteString(0, "M", "text", "12"));
    ASSERT_EQ(0, hostcall::WriteBlob(0, "M", "blob", std::string(4, '\x01')));
    struct Case {
        const char* setting;
        uint32_t expected;
    } cases[] = {
        {"byte", 0xFF}, {"word", 0xFFFF}, {"dword", 0xFFFFFFFFu}, {"zero", 0},
        {"text", 99},   {"blob", 99},     {"missing", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(c.expected, ReadNumberSetting(0, "M", c.setting, 99));
    }
}

TEST_F(NamesTest, WriteHelpersStoreTheirTypesAndDeleteRemoves) {
    HostContact contact = hostcall::AddContact();
    WriteByteSetting(contact, "M", "b", 0xAB);
    WriteWordSetting(contact, "M", "w", 0xABCD);
    WriteDwordSetting(contact, "M", "d", 0x89ABCDEFu);
    char text[] = "written";
    WriteStringSetting(contact, "M", "s", text);
    // Changing the local text after the write proves that the stored value is a separate copy.
    text[0] = 'W';
    struct Case {
        const char* setting;
        uint8_t type;
        uint32_t number;
        const char* bytes;
    } cases[] = {
        {"b", kTypeByte, 0xAB, ""},
        {"w", kTypeWord, 0xABCD, ""},
        {"d", kTypeDword, 0x89ABCDEFu, ""},
        {"s", kTypeString, 0, "written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        hostcall::Copy got = hostcall::Get(contact, "M", c.setting);
        EXPECT_EQ(0, got.result);
        EXPECT_EQ(c.type, got.type);
        EXPECT_EQ(c.number, got.number);
        EXPECT_EQ(c.bytes, got.bytes);
    }
    EXPECT_EQ((std::vector<std::string>{"b", "w", "d", "s"}), hostcall::SettingNames(contact, "M"));

    DeleteSetting(contact, "M", "w");
    EXPECT_NE(0, hostcall::Get(contact, "M", "w").result);
    // Deleting from the middle leaves the remaining names in their order.
    EXPECT_EQ((std::vector<std::string>{"b", "d", "s"}), hostcall::SettingNames(contact, "M"));
    DeleteSetting(contact, "M", "w");   // a second delete is harmless
    EXPECT_EQ(3u, hostcall::SettingNames(contact, "M").size());
}

}  // namespace

// Editing a setting's name or value in place over its cell, and converting
// its type.
#include <windows.h>
#include <commctrl.h>

#include "plugin/state.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"
#include "ui/edit/convert.h"
#include "ui/edit/in_place_edit.h"
#include "ui/main/settings_list.h"

namespace {

// Drives the editor as a user would, over a real list view filled from module "M" of contact 0.
// Edit refills the list from the database, opens the editor over one cell and returns its window;
// TypeAndEnter or a sent Escape then ends it, and the outcome is read back from the database. The
// list's own data holds the handle of the open editor, so clearing or destroying the list also
// ends the edit. Tests of refusals keep a ModalAnswerer alive to answer message boxes, and the
// conversion tests call ConvertSetting without any window.
class InPlaceEditTest : public HostCoreTest {
protected:
    void SetUp() override {
        // The list is filled from the host's database, so the host is set up first and taken down
        // last.
        HostCoreTest::SetUp();
        gPlugin.instance = GetModuleHandleA(nullptr);
        list_ = CreateWindowA(WC_LISTVIEWA, "", WS_POPUP | WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING, 0, 0, 600, 300,
                              nullptr, nullptr, nullptr, nullptr);
        SetupSettingsColumns(list_);
    }
    void TearDown() override {
        // Comes before DestroyWindow because it works on the list's data and cancels an editor
        // that a failed test left open.
        ClearSettingsList(list_);
        DestroyWindow(list_);
        HostCoreTest::TearDown();
    }

    // The list sorts its rows, so a row is found by name and only after the list has been filled.
    int Row(const char* name) { return FindListRow(list_, name); }

    // Opens the editor over a setting's cell of module "M" of the NULL contact.
    HWND Edit(const char* name, int column) {
        // Filled again each time, so the row and its text match what the test has just written.
        FillSettingsList(list_, 0, "M");
        BeginInPlaceEdit(list_, Row(name), column);
        return Editor();
    }
    // Null both when the list has no data and when no editor is open.
    HWND Editor() { return GetSettingsListData(list_) ? GetSettingsListData(list_)->inPlaceEditor : nullptr; }

    static std::string Text(HWND editor) {
        char text[512] = "";
        GetWindowTextA(editor, text, sizeof text);
        return text;
    }
    // Types the text over the cell and releases Enter.
    static void TypeAndEnter(HWND editor, const char* text) {
        SetWindowTextA(editor, text);
        // The editor acts on the key's release. SendMessageA returns only after it is handled, so
        // the commit is over when this returns.
        SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
    }

    HWND list_ = nullptr;
};

}  // namespace

TEST_F(InPlaceEditTest, EditorOpensOverTheCellWithTheValueAsText) {
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteWord(0, "M", "w", 65535);
    hostcall::WriteDword(0, "M", "d", 0xFFFFFFFF);
    hostcall::WriteString(0, "M", "s", "plain");
    struct Case { const char* name; int column; const char* text; bool multiLine; };
    // A dword is shown signed, so 0xFFFFFFFF reads -1, while a word is unsigned and 65535 stays as
    // it is. Only a string's value gets several lines; a name has one line even for a string
    // setting.
    const Case cases[] = {
        {"b", 1, "200", false}, {"w", 1, "65535", false}, {"d", 1, "-1", false},
        {"s", 1, "plain", true}, {"s", 0, "s", false},    {"d", 0, "d", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " column " + std::to_string(c.column));
        HWND editor = Edit(c.name, c.column);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(GetParent(editor), list_);
        EXPECT_EQ(Text(editor), c.text);
        LONG style = GetWindowLongA(editor, GWL_STYLE);
        EXPECT_EQ((style & ES_MULTILINE) != 0, c.multiLine);
        RECT cell = {};
        // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: the column in top and the
        // kind of area in left. LVIR_LABEL matters for column 0, where the full bounds would cover
        // the whole row.
        cell.top = c.column;
        cell.left = LVIR_LABEL;
        SendMessageA(list_, LVM_GETSUBITEMRECT, Row(c.name), reinterpret_cast<LPARAM>(&cell));
        RECT place;
        GetWindowRect(editor, &place);
        // Turns the editor's screen position into the list's coordinates, treating the rectangle
        // as its two corner points.
        MapWindowPoints(nullptr, list_, reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, cell.left);
        EXPECT_EQ(place.top, cell.top);
        int width = cell.right - cell.left, height = cell.bottom - cell.top;
        // A cell 100 wide and 17 high gives a string editor 150 wide and 51 high; other editors
        // fit the cell exactly.
        EXPECT_EQ(place.right - place.left, c.multiLine ? width * 3 / 2 : width);
        EXPECT_EQ(place.bottom - place.top, c.multiLine ? height * 3 : height);
        SendMessageA(editor, WM_KEYUP, VK_ESCAPE, 0);
        EXPECT_FALSE(IsWindow(editor));
        EXPECT_EQ(Editor(), nullptr);
    }
}

TEST_F(InPlaceEditTest, DataTextIsStoredByItsFirstCharacters) {
    struct Case {
        const char* what;
        // Writes the setting with its starting type, on which the meaning of the typed text partly
        // depends.
        void (*start)();
        const char* typed;
        uint8_t type;
        uint32_t number;
        const char* text;
    };
    // A leading B or D before a number picks the type, so B5 turns a word into the byte 5. A bare
    // number keeps a numeric setting's type, yet stays text in a string setting. Text that is no
    // number, even " 5" with its leading space, becomes a string. An opening quote forces a string
    // and is dropped, along with the closing one if there is one.
    const Case cases[] = {
        {"word 7000", [] { hostcall::WriteWord(0, "M", "v", 1); }, "7000", kTypeWord, 7000, ""},
        {"word B5", [] { hostcall::WriteWord(0, "M", "v", 1); }, "B5", kTypeByte, 5, ""},
        {"word D0x10", [] { hostcall::WriteWord(0, "M", "v", 1); }, "D0x10", kTypeDword, 16, ""},
        {"dword 0x1F", [] { hostcall::WriteDword(0, "M", "v", 1); }, "0x1F", kTypeDword, 31, ""},
        {"dword abc", [] { hostcall::WriteDword(0, "M", "v", 1); }, "abc", kTypeString, 0, "abc"},
        {"dword -1", [] { hostcall::WriteDword(0, "M", "v", 1); }, "-1", kTypeDword, 0xFFFFFFFF, ""},
        {"dword space", [] { hostcall::WriteDword(0, "M", "v", 1); }, " 5", kTypeString, 0, " 5"},
        {"string 123", [] { hostcall::WriteString(0, "M", "v", "x"); }, "123", kTypeString, 0, "123"},
        {"string quoted", [] { hostcall::WriteString(0, "M", "v", "x"); }, "\"in quotes\"", kTypeString, 0, "in quotes"},
        {"string open quote", [] { hostcall::WriteString(0, "M", "v", "x"); }, "'open", kTypeString, 0, "open"},
        {"byte quoted", [] { hostcall::WriteByte(0, "M", "v", 1); }, "\"text\"", kTypeString, 0, "text"},
        {"string B7", [] { hostcall::WriteString(0, "M", "v", "x"); }, "B7", kTypeByte, 7, ""},
        {"byte empty", [] { hostcall::WriteByte(0, "M", "v", 1); }, "", kTypeString, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the last round's value, which may have ended with another type.
        hostcall::Delete(0, "M", "v");
        c.start();
        HWND editor = Edit("v", 1);
        ASSERT_NE(editor, nullptr);
        TypeAndEnter(editor, c.typed);
        EXPECT_FALSE(IsWindow(editor));
        hostcall::Copy stored = hostcall::Get(0, "M", "v");
        ASSERT_EQ(stored.result, 0);
        EXPECT_EQ(stored.type, c.type);
        // Both fields are checked for each type: a string reads back with number 0 and a number
        // with empty text.
        EXPECT_EQ(stored.number, c.number);
        EXPECT_EQ(stored.bytes, c.text);
    }
}

TEST_F(InPlaceEditTest, EscapeStoresNothing) {
    hostcall::WriteWord(0, "M", "v", 1);
    HWND editor = Edit("v", 1);
    // The text is changed first, so a commit by mistake would show as 9.
    SetWindowTextA(editor, "9");
    SendMessageA(editor, WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(hostcall::Get(0, "M", "v").number, 1u);
}

TEST_F(InPlaceEditTest, RenameMovesTheValueAndSameOrEmptyNameChangesNothing) {
    hostcall::WriteDword(0, "M", "old", 0xABCD);
    // The same name matters as much as the empty one: writing the value and then deleting the old
    // name would lose the setting.
    for (const char* unchanged : {"old", ""}) {
        SCOPED_TRACE(unchanged);
        HWND editor = Edit("old", 0);
        TypeAndEnter(editor, unchanged);
        EXPECT_EQ(hostcall::SettingNames(0, "M"), std::vector<std::string>{"old"});
    }
    HWND editor = Edit("old", 0);
    TypeAndEnter(editor, "new");
    // Comparing the whole list shows that the new name is there and the old one gone.
    EXPECT_EQ(hostcall::SettingNames(0, "M"), std::vector<std::string>{"new"});
    EXPECT_EQ(hostcall::Get(0, "M", "new").type, kTypeDword);
    EXPECT_EQ(hostcall::Get(0, "M", "new").number, 0xABCDu);
}

TEST_F(InPlaceEditTest, RenameTheDatabaseRefusesKeepsTheOldSetting) {
    hostcall::WriteString(0, "M", "old", "precious");
    // Must exist before the commit, because a message box opened inside SendMessageA would hold up
    // the test until someone answered it.
    ModalAnswerer answerer;
    HWND editor = Edit("old", 0);
    // At 300 characters the name is refused, so the old setting may be deleted only after the new
    // one has been stored.
    TypeAndEnter(editor, std::string(300, 'n').c_str());
    EXPECT_EQ(hostcall::Get(0, "M", "old").bytes, "precious");
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"The setting name is too long!"});
}

TEST_F(InPlaceEditTest, CommitAfterTheSettingVanishedWritesNothing) {
    hostcall::WriteWord(0, "M", "v", 1);
    HWND editor = Edit("v", 1);
    // Deleted behind the open editor: the commit has to look the setting up again and must not
    // bring it back.
    hostcall::Delete(0, "M", "v");
    TypeAndEnter(editor, "5");
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_NE(hostcall::Get(0, "M", "v").result, 0);
}

TEST_F(InPlaceEditTest, HexPrefixWithoutDigitsIsReportedAndStoresNothing) {
    hostcall::WriteWord(0, "M", "v", 1);
    ModalAnswerer answerer;
    HWND editor = Edit("v", 1);
    // The prefix picks a type but no digits follow 0x, so the user gets one message and the old 1
    // stays.
    TypeAndEnter(editor, "W0x");
    EXPECT_EQ(hostcall::Get(0, "M", "v").number, 1u);
    EXPECT_EQ(answerer.boxes().size(), 1u);
}

TEST_F(InPlaceEditTest, BlobOpensNoEditorButCancelsTheOpenOne) {
    hostcall::WriteByte(0, "M", "b", 1);
    hostcall::WriteBlob(0, "M", "blob", "\x01");
    HWND editor = Edit("b", 1);
    ASSERT_NE(editor, nullptr);
    // An edit in progress, so that committing it instead of cancelling would leave 99 in the
    // database.
    SetWindowTextA(editor, "99");
    BeginInPlaceEdit(list_, Row("blob"), 1);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 1u);
}

TEST_F(InPlaceEditTest, ClearingTheListCancelsTheEditorAndDestroyingItFreesIt) {
    hostcall::WriteByte(0, "M", "b", 1);
    HWND editor = Edit("b", 1);
    SetWindowTextA(editor, "99");
    ClearSettingsList(list_);
    EXPECT_FALSE(IsWindow(editor));
    EXPECT_EQ(hostcall::Get(0, "M", "b").number, 1u);
    editor = Edit("b", 1);
    ASSERT_NE(editor, nullptr);
    // The editor is a child of the list, so Windows destroys it too.
    DestroyWindow(list_);              // the list goes with the main window
    EXPECT_FALSE(IsWindow(editor));
    // TearDown clears and destroys list_, so it needs a live window again.
    list_ = CreateWindowA(WC_LISTVIEWA, "", WS_POPUP | LVS_REPORT, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(InPlaceEditTest, ConversionKeepsTheValueAsFarAsTheTypeHoldsIt) {
    struct Case { const char* what; void (*start)(); int target; uint8_t type; uint32_t number; const char* text; };
    // Narrowing keeps the low bits: 300 is 0x12C and leaves 0x2C, or 44, as a byte, and 70000 less
    // 65536 leaves 4464 as a word. Widening adds no sign, so the word 65535 stays 65535 as a
    // dword. As text a dword is signed, which makes 0xFFFFFFFF "-1".
    const Case cases[] = {
        {"byte 200 to word", [] { hostcall::WriteByte(0, "M", "v", 200); }, kToWord, kTypeWord, 200, ""},
        {"byte 200 to string", [] { hostcall::WriteByte(0, "M", "v", 200); }, kToString, kTypeString, 0, "200"},
        {"word 300 to byte", [] { hostcall::WriteWord(0, "M", "v", 300); }, kToByte, kTypeByte, 44, ""},
        {"word 300 to string", [] { hostcall::WriteWord(0, "M", "v", 300); }, kToString, kTypeString, 0, "300"},
        {"dword -1 to word", [] { hostcall::WriteDword(0, "M", "v", 0xFFFFFFFF); }, kToWord, kTypeWord, 65535, ""},
        {"dword -1 to byte", [] { hostcall::WriteDword(0, "M", "v", 0xFFFFFFFF); }, kToByte, kTypeByte, 255, ""},
        {"dword -1 to string", [] { hostcall::WriteDword(0, "M", "v", 0xFFFFFFFF); }, kToString, kTypeString, 0, "-1"},
        {"dword 70000 to word", [] { hostcall::WriteDword(0, "M", "v", 70000); }, kToWord, kTypeWord, 4464, ""},
        {"word 65535 to dword", [] { hostcall::WriteWord(0, "M", "v", 65535); }, kToDword, kTypeDword, 65535, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostcall::Delete(0, "M", "v");
        c.start();
        ConvertSetting(0, "M", "v", c.target);
        hostcall::Copy stored = hostcall::Get(0, "M", "v");
        EXPECT_EQ(stored.type, c.type);
        EXPECT_EQ(stored.number, c.number);
        EXPECT_EQ(stored.bytes, c.text);
    }
}

TEST_F(InPlaceEditTest, StringIsNeverConvertedAndABlobIsLeftAlone) {
    hostcall::WriteString(0, "M", "s", "keep");
    hostcall::WriteBlob(0, "M", "b", "\x05");
    ModalAnswerer answerer;
    // Only a string brings up the message. The blob and the absent setting below are passed over
    // silently, so the count of boxes stays at one.
    ConvertSetting(0, "M", "s", kToByte);
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Cannot Convert from a string!"});
    EXPECT_EQ(hostcall::Get(0, "M", "s").bytes, "keep");
    ConvertSetting(0, "M", "b", kToString);
    EXPECT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(hostcall::Get(0, "M", "b").bytes, "\x05");
    ConvertSetting(0, "M", "absent", kToString);
    EXPECT_EQ(answerer.boxes().size(), 1u);
    // There must be at least as many frees as reads, so the paths that give up early must release
    // what they read as well.
    EXPECT_GE(host::ServiceCallCount("DB/Contact/FreeVariant"), host::ServiceCallCount("DB/Contact/GetSetting"));
}

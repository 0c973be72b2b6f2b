// Outside text at the edges of the windows' buffers: names of the host's full
// 255 bytes, names of every byte, 64 KiB texts and the largest BLOB, shown,
// edited, searched, jumped to, replaced, imported and deleted through the
// plug-in's own windows. The plug-in's code runs in this program, started by
// the host as the DLL is.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/known_modules.h"
#include "db/records.h"
#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "ui/edit/edit_dialog.h"
#include "ui/edit/in_place_edit.h"
#include "ui/main/settings_list.h"
#include "ops/copy_module_dialog.h"
#include "transfer/import_file.h"
#include "watch/popup.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"


namespace {

std::string Repeat(size_t count, char c) { return std::string(count, c); }

std::string EveryByte() {
    std::string bytes;
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// A control's text, however long.
std::string ControlText(HWND window) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(window, &text[0], static_cast<int>(text.size()))));
    return text;
}

std::string Cell(HWND list, int row, int column) {
    std::vector<char> text(256 * 1024, '\0');
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size());
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text.data();
}

int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// The row named exactly this, byte for byte, or -1.
int RowNamed(HWND list, const std::string& name) {
    for (int row = 0; row < Rows(list); ++row)
        if (Cell(list, row, 0) == name) return row;
    return -1;
}

std::vector<std::string> SelectedNames(HWND list) {
    std::vector<std::string> names;
    for (int row = 0; row < Rows(list); ++row)
        if (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_SELECTED) & LVIS_SELECTED) names.push_back(Cell(list, row, 0));
    return names;
}

// The Size cell of a STRING of this length.
std::string StringSize(size_t length) {
    char text[32];
    snprintf(text, sizeof text, "0x%04X (%u)", static_cast<unsigned>(length + 1), static_cast<unsigned>(length + 1));
    return text;
}

std::vector<std::string> ComboTexts(HWND combo) {
    std::vector<std::string> texts;
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string text(static_cast<size_t>(SendMessageA(combo, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(strlen(text.c_str()));
        texts.push_back(text);
    }
    return texts;
}

class BoundsWindowTest : public PluginInProcessTest {
protected:

    static HWND Tree(HWND window) { return GetDlgItem(window, IDC_TREE); }
    static HWND List(HWND window) { return GetDlgItem(window, IDC_SETTINGS); }

    // Selects the module item of the NULL contact and shows its settings
    // through "Refresh settings", which reads the item's label back.
    static bool ShowModule(HWND window, const std::string& module) {
        HWND tree = Tree(window);
        ShownItem settings = ChildNamed(tree, TVI_ROOT, "Settings");
        if (!settings.handle) return false;
        TreeView_Expand(tree, settings.handle, TVE_EXPAND);
        ShownItem item = ChildNamed(tree, settings.handle, module);
        if (!item.handle) return false;
        TreeView_SelectItem(tree, item.handle);
        PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
        return true;
    }

    static std::string SelectedLabel(HWND window) {
        HWND tree = Tree(window);
        HTREEITEM selected = TreeView_GetSelection(tree);
        return selected ? ReadShownItem(tree, selected).label : "";
    }

};

}  // namespace

// Names of the host's full length and of every byte are shown whole in the
// tree and the list; a STRING's Data cell is cut at 511 characters, a BLOB's never.
TEST_F(BoundsWindowTest, TreeAndSettingsListShowNamesWholeAndCutOnlyTheStringCell) {
    std::string module = "a b \"q\" 'r' =x] [y";
    module += Repeat(255 - module.size(), 'm');
    const std::string names[] = {Repeat(255, 'n'), EveryByte(), "(Default)", " spaced name ", "quo\"te'd", "eq=ual",
                                 "brack]et"};
    for (const std::string& name : names) ASSERT_EQ(hostcall::WriteByte(0, module.c_str(), name.c_str(), 7), 0);
    struct Text {
        const char* name;
        size_t length;
        std::string data;
    } texts[] = {
        {"s509", 509, "\"" + Repeat(509, 'x') + "\""},
        {"s510", 510, "\"" + Repeat(510, 'x')},
        {"s511", 511, "\"" + Repeat(510, 'x')},
        {"s64k", 65536, "\"" + Repeat(510, 'x')},
    };
    for (const Text& t : texts) hostcall::WriteString(0, module.c_str(), t.name, Repeat(t.length, 'x').c_str());
    std::string blob;
    std::string blobText;
    for (size_t i = 0; i < kMaxBlobLength; ++i) {
        blob.push_back(static_cast<char>(i * 7 + 1));
        char hex[4];
        snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned>(static_cast<uint8_t>(blob.back())));
        blobText += hex;
    }
    hostcall::WriteBlob(0, module.c_str(), "blob", blob);

    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowModule(window, module)) << "no item labelled with the whole name";
    HWND list = List(window);
    EXPECT_EQ(Rows(list), 12);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        int row = RowNamed(list, name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell(list, row, 1), "0x07 (7)");
    }
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        int row = RowNamed(list, t.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell(list, row, 1), t.data);
        EXPECT_EQ(Cell(list, row, 3), StringSize(t.length));
    }
    int row = RowNamed(list, "blob");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(list, row, 1), blobText);
    EXPECT_EQ(Cell(list, row, 3), "0xFFFF (65535)");
}

// Contact labels: the tree formats them into 320 bytes, the copy dialog into 1024.
TEST_F(BoundsWindowTest, ContactLabelsAreCutAt319InTheTreeOnly) {
    const std::string nick = Repeat(255, 'n');
    std::vector<std::string> labels;
    for (size_t protocolLength : {49u, 50u, 51u}) {     // labels of 318, 319 and 320 characters
        std::string protocol = Repeat(protocolLength, 'p');
        HostContact contact = hostcall::AddContact();
        hostcall::WriteString(contact, "Protocol", "p", protocol.c_str());
        hostcall::WriteString(contact, protocol.c_str(), "Nick", nick.c_str());
        labels.push_back("(UNLOADED) " + nick + " (" + protocol + ")");
    }
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND tree = Tree(window);
    ShownItem contacts = ChildNamed(tree, TVI_ROOT, "Contacts");
    ASSERT_NE(contacts.handle, nullptr);
    std::vector<std::string> shown = Labels(Children(tree, contacts.handle));
    std::vector<std::string> expected;
    for (const std::string& label : labels) expected.push_back(label.substr(0, 319));
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);

    hostcall::WriteByte(0, "M", "s", 1);
    HWND copy = OpenCopyModuleDialog("M", 0);
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> targets = ComboTexts(GetDlgItem(copy, IDC_COPY_TARGET));
    ASSERT_EQ(targets.size(), 4u);
    EXPECT_EQ(targets[0], "Settings");
    EXPECT_EQ(std::vector<std::string>(targets.begin() + 1, targets.end()), labels);
    DestroyWindow(copy);
}

// The edit dialog holds what it opened with whole: OK leaves a 255-byte name
// and a name of every byte as they were, and a 64 KiB text takes one more
// character typed at its end, past the box's default limit.
TEST_F(BoundsWindowTest, EditDialogKeepsLongNamesAndTextsWhole) {
    const std::string module = Repeat(255, 'M'), longName = Repeat(255, 'N');
    std::string text;       // in words: the box wraps its lines
    while (text.size() < 65536) text += "word ";
    const std::string every = EveryByte();
    ASSERT_EQ(hostcall::WriteString(0, module.c_str(), longName.c_str(), text.c_str()), 0);
    ASSERT_EQ(hostcall::WriteDword(0, module.c_str(), every.c_str(), 0xFFFFFFFFu), 0);
    for (const std::string& name : {longName, every}) {
        SCOPED_TRACE(name.substr(0, 8));
        HWND dialog = reinterpret_cast<HWND>(OpenEditSettingDialog(0, module.c_str(), name.c_str()));
        ASSERT_TRUE(IsWindow(dialog));
        EXPECT_EQ(ControlText(GetDlgItem(dialog, IDC_EDIT_NAME)), name);
        if (name == longName) {
            HWND box = GetDlgItem(dialog, IDC_EDIT_STRING);
            EXPECT_EQ(ControlText(box).size(), text.size());
            SendMessageA(box, EM_SETSEL, text.size(), text.size());
            SendMessageA(box, WM_CHAR, '!', 1);
        }
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        host::PumpPending();
        EXPECT_FALSE(IsWindow(dialog));
    }
    EXPECT_EQ(hostcall::SettingNames(0, module.c_str()), (std::vector<std::string>{longName, every}));
    EXPECT_EQ(hostcall::Get(0, module.c_str(), longName.c_str()).bytes, text + "!");
    hostcall::Copy dword = hostcall::Get(0, module.c_str(), every.c_str());
    EXPECT_EQ(dword.type, kTypeDword);
    EXPECT_EQ(dword.number, 0xFFFFFFFFu);
}

// The in-place editor's record holds names of up to 127 characters; longer
// ones open no editor (the dialog edits them). A 64 KiB text goes back whole.
TEST_F(BoundsWindowTest, InPlaceEditorOpensForNamesThatFitItsRecord) {
    struct Case {
        size_t module, setting;
        bool opens;
    } cases[] = {{127, 127, true}, {128, 1, false}, {1, 128, false}, {255, 255, false}};
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    HWND list = List(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.module) + " and " + std::to_string(c.setting));
        const std::string module = Repeat(c.module, 'm'), setting = Repeat(c.setting, 's');
        ASSERT_EQ(hostcall::WriteByte(0, module.c_str(), setting.c_str(), 1), 0);
        FillSettingsList(list, 0, module.c_str());
        int row = RowNamed(list, setting);
        ASSERT_GE(row, 0);
        for (int column : {0, 1}) {
            BeginInPlaceEdit(list, row, column);
            HWND editor = GetSettingsListData(list)->inPlaceEditor;
            EXPECT_EQ(editor != nullptr, c.opens);
            if (editor && column == 0) {
                EXPECT_EQ(ControlText(editor), setting);
            }
            if (editor) SendMessageA(editor, WM_COMMAND, IDCANCEL, 0);
        }
    }
    const std::string text = Repeat(65536, 'w');
    ASSERT_EQ(hostcall::WriteString(0, "M", "s", text.c_str()), 0);
    FillSettingsList(list, 0, "M");
    BeginInPlaceEdit(list, RowNamed(list, "s"), 1);
    HWND editor = GetSettingsListData(list)->inPlaceEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(ControlText(editor).size(), text.size());
    SendMessageA(editor, WM_KEYUP, VK_RETURN, 0);
    host::PumpPending();
    hostcall::Copy stored = hostcall::Get(0, "M", "s");
    EXPECT_EQ(stored.type, kTypeString);
    EXPECT_EQ(stored.bytes, text);
}

namespace {

// Two modules whose names agree in their first 127 bytes, each holding two
// settings whose names agree as far: a name cut at 127 would lead to the other.
struct LookAlikes {
    std::string longModule = Repeat(255, 'L');
    std::string shortModule = Repeat(127, 'L');
    std::string longSetting = Repeat(255, 'S');
    std::string shortSetting = Repeat(127, 'S');

    void Write() const {
        for (const std::string* module : {&longModule, &shortModule})
            for (const std::string* setting : {&longSetting, &shortSetting})
                hostcall::WriteByte(0, module->c_str(), setting->c_str(), 1);
    }
};

}  // namespace

TEST_F(BoundsWindowTest, SearchHitJumpsToTheWholeNamesNotTheirFirst127Bytes) {
    LookAlikes names;
    names.Write();
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_FIND);
    HWND dialog = FindDialog("Korvane Find Dialog");
    ASSERT_NE(dialog, nullptr);
    SendDlgItemMessageA(dialog, IDC_FIND_MODULE_NAME, BM_CLICK, 0, 0);     // setting names and values only
    SetDlgItemTextA(dialog, IDC_FIND_TEXT, Repeat(128, 'S').c_str());
    SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
    host::PumpPending();
    HWND results = GetDlgItem(dialog, IDC_FIND_RESULTS);
    // "Searching for", "", the hit in each module, "", "Finished".
    ASSERT_EQ(SendMessageA(results, LB_GETCOUNT, 0, 0), 6);
    // The hits come in the host's order of modules.
    struct Hit {
        int line;
        const std::string& module;
    } hits[] = {{2, names.longModule}, {3, names.shortModule}};
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.line);
        DoubleClickListBoxLine(results, hit.line);
        EXPECT_EQ(SelectedLabel(window), hit.module);
        EXPECT_EQ(SelectedNames(List(window)), std::vector<std::string>{names.longSetting});
    }
}

TEST_F(BoundsWindowTest, WatchRowJumpsToTheWholeNamesNotTheirFirst127Bytes) {
    LookAlikes names;
    names.Write();
    ASSERT_EQ(AddWatch(0, names.longModule.c_str(), names.longSetting.c_str()), 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_WATCHES_VIEW_ALL);
    HWND watches = FindDialog("Watched Database Variables");
    ASSERT_NE(watches, nullptr);
    HWND rows = GetDlgItem(watches, IDC_WATCH_LIST);
    ASSERT_EQ(Rows(rows), 1);
    EXPECT_EQ(Cell(rows, 0, 1), names.longModule);
    EXPECT_EQ(Cell(rows, 0, 2), names.longSetting);
    RECT label = {};
    label.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageA(rows, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
    LPARAM point = MAKELPARAM((label.left + label.right) / 2, (label.top + label.bottom) / 2);
    SendMessageA(rows, WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageA(rows, WM_LBUTTONUP, 0, point);
    host::PumpPending();
    EXPECT_EQ(SelectedLabel(window), names.longModule);
    EXPECT_EQ(SelectedNames(List(window)), std::vector<std::string>{names.longSetting});
}

// The Find dialog reads at most 255 characters of its text.
TEST_F(BoundsWindowTest, FindReadsAtMost255CharactersOfItsText) {
    const std::string module = Repeat(255, 'q');
    hostcall::WriteByte(0, module.c_str(), "s", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_FIND);
    HWND dialog = FindDialog("Korvane Find Dialog");
    ASSERT_NE(dialog, nullptr);
    SendDlgItemMessageA(dialog, IDC_FIND_SETTING_NAME, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IDC_FIND_SETTING_VALUE, BM_CLICK, 0, 0);
    SendDlgItemMessageA(dialog, IDC_FIND_EXACT_MATCH, BM_CLICK, 0, 0);
    struct Case {
        size_t typed;
        int hits;
    } cases[] = {{254, 0}, {255, 1}, {256, 1}, {1000, 1}};     // what is typed past 255 is not read
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetDlgItemTextA(dialog, IDC_FIND_TEXT, Repeat(c.typed, 'q').c_str());
        SendDlgItemMessageA(dialog, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
        ASSERT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        host::PumpPending();
        HWND results = GetDlgItem(dialog, IDC_FIND_RESULTS);
        int lines = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
        ASSERT_GE(lines, 1);
        std::string last(static_cast<size_t>(SendMessageA(results, LB_GETTEXTLEN, lines - 1, 0)) + 1, '\0');
        SendMessageA(results, LB_GETTEXT, lines - 1, reinterpret_cast<LPARAM>(&last[0]));
        EXPECT_STREQ(last.c_str(), ("Finished. " + std::to_string(c.hits) + " items found").c_str());
    }
}

// Find and Replace reads at most 511 characters of each field.
TEST_F(BoundsWindowTest, ReplaceReadsAtMost511CharactersOfEachField) {
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    hostcall::Delete(0, "Korvane", "CoreModules");
    struct Case {
        size_t typed;
        std::string value;
    } cases[] = {{510, "Rff"}, {511, "Rf"}, {512, "Rf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        hostcall::WriteString(0, "M", "v", Repeat(512, 'f').c_str());
        PostCommandAndPump(window, ID_MAIN_FIND_REPLACE);
        HWND dialog = FindDialog("Find and Replace");
        ASSERT_NE(dialog, nullptr);
        const std::string find = Repeat(c.typed, 'f');
        SetDlgItemTextA(dialog, IDC_REPLACE_FIND, find.c_str());
        SetDlgItemTextA(dialog, IDC_REPLACE_WITH, ("R" + Repeat(c.typed - 1, 'r')).c_str());
        ModalAnswerer answerer;
        SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
        host::PumpPending();
        std::string replacement = ("R" + Repeat(c.typed - 1, 'r')).substr(0, 511);
        std::string value = replacement + c.value.substr(1);
        EXPECT_EQ(hostcall::Get(0, "M", "v").bytes, value);
        ASSERT_EQ(answerer.texts().size(), 1u);
        EXPECT_EQ(answerer.texts()[0], "Done replacing \"" + find.substr(0, 511) + "\" with \"" + replacement +
                                           "\".\r\nReplaced 1 occurances");
    }
}

// A pop-up's message is formatted into 2048 bytes: 2047 characters stay whole.
TEST_F(BoundsWindowTest, PopupMessageIsCutAt2047Characters) {
    hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
    hostcall::WriteString(0, "M", "S", "");
    ASSERT_EQ(AddWatch(0, "M", "S"), 1);
    const std::string head = "Database Setting Changed: \nModule: \"M\" , Setting: \"S\"\nNew Value: \"";
    for (size_t length : {2046u, 2047u, 2048u}) {
        SCOPED_TRACE(length);
        std::string text = Repeat(length - head.size() - 1, 'v');
        // A setting's pop-ups come at most once a second: each write here is a single change.
        host::PumpUntil([] { return false; }, kPopupSpacingMs + 50);
        host::ClearPopupsShown();
        hostcall::WriteString(0, "M", "S", text.c_str());
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].message, (head + text + "\"").substr(0, kPopupTextSize - 1));
    }
}

// The options page keeps the core modules whole, however long: a cut list
// would lose the names past the cut whenever any option is applied.
TEST_F(BoundsWindowTest, OptionsPageKeepsTheCoreModulesWhole) {
    for (size_t length : {4094u, 4095u, 4096u, 40000u}) {
        SCOPED_TRACE(length);
        const std::string core = Repeat(length - 2, 'k') + " z";
        hostcall::WriteString(0, "Korvane", "CoreModules", core.c_str());
        ASSERT_NE(host::OpenOptionsDialog(), nullptr);
        HWND page = host::OptionsPageWindow("Korvane");
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ControlText(GetDlgItem(page, IDC_OPT_CORE_MODULES)), core);
        SendDlgItemMessageA(page, IDC_OPT_EXPAND_SETTINGS, BM_CLICK, 0, 0);     // a change, so OK applies the page
        SendMessageA(host::OptionsButton(IDOK), BM_CLICK, 0, 0);
        host::PumpPending();
        EXPECT_EQ(hostcall::Get(0, "Korvane", "CoreModules").bytes, core);
    }
}

// Pasted text of any length, with names of the host's full length, is imported whole.
TEST_F(BoundsWindowTest, PastedImportTakesLongNamesAndA64KiBValue) {
    const std::string module = Repeat(255, 'M'), setting = Repeat(255, 'S'), value = Repeat(65536, 'v');
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_TEXT);
    HWND dialog = FindDialog("Import Module/Settings");
    ASSERT_NE(dialog, nullptr);
    const std::string text = "[" + module + "]\r\n" + setting + "=s" + value + "\r\n";
    SendDlgItemMessageA(dialog, IDC_IMPORT_TEXT, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    host::PumpPending();
    EXPECT_EQ(hostcall::Get(0, module.c_str(), setting.c_str()).bytes, value);
}

// The delete-module dialog takes the chosen name whole: 255 bytes.
TEST_F(BoundsWindowTest, DeleteModuleDialogDeletesAModuleOf255Bytes) {
    const std::string module = Repeat(254, 'D') + "]", other = Repeat(254, 'D');
    HostContact contact = hostcall::AddContact();
    for (HostContact c : {HostContact(0), contact}) {
        hostcall::WriteByte(c, module.c_str(), "s", 1);
        hostcall::WriteByte(c, other.c_str(), "s", 1);
    }
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_DELETE_MODULE);
    HWND dialog = nullptr;
    ASSERT_TRUE(host::PumpUntil([&] { return (dialog = FindDialog("Delete module from Database")) != nullptr; }, kWait));
    HWND choice = GetDlgItem(dialog, IDC_DELMOD_LIST);
    std::vector<std::string> modules = ComboTexts(choice);
    auto at = std::find(modules.begin(), modules.end(), module);
    ASSERT_NE(at, modules.end());
    SendMessageA(choice, CB_SETCURSEL, static_cast<WPARAM>(at - modules.begin()), 0);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    host::PumpPending();
    for (HostContact c : {HostContact(0), contact}) {
        EXPECT_EQ(hostcall::Get(c, module.c_str(), "s").result, 1);
        EXPECT_EQ(hostcall::Get(c, other.c_str(), "s").result, 0);
    }
}

// Delete acts on the row's whole name, read back from the list: a name cut
// at 254 bytes would be the other setting here.
TEST_F(BoundsWindowTest, DeleteKeyDeletesTheSettingOfTheRowsWholeName) {
    const std::string whole = Repeat(255, 'w'), cut = Repeat(254, 'w');
    hostcall::WriteByte(0, "M", whole.c_str(), 1);
    hostcall::WriteByte(0, "M", cut.c_str(), 2);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowModule(window, "M"));
    HWND list = List(window);
    int row = RowNamed(list, whole);
    ASSERT_GE(row, 0);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(list, LVM_SETSELECTIONMARK, 0, row);
    SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    host::PumpPending();
    EXPECT_EQ(hostcall::SettingNames(0, "M"), std::vector<std::string>{cut});
    // The list follows the host's notices of the change by the whole names too.
    EXPECT_EQ(RowNamed(list, whole), -1);
    EXPECT_GE(RowNamed(list, cut), 0);
    hostcall::WriteByte(0, "M", whole.c_str(), 3);
    EXPECT_EQ(Rows(list), 2);
    ASSERT_GE(RowNamed(list, whole), 0);
    EXPECT_EQ(Cell(list, RowNamed(list, whole), 1), "0x03 (3)");
    EXPECT_EQ(Cell(list, RowNamed(list, cut), 1), "0x02 (2)");
}

// A module item's label is the whole module name, so a rename by label edit
// moves the settings between names of the host's full length.
TEST_F(BoundsWindowTest, RenameByLabelEditCarriesNamesOf255Bytes) {
    std::string from = "a b \"q\" 'r' =x] [y";
    from += Repeat(255 - from.size(), 'o');
    const std::string to = Repeat(254, 'r') + " ";
    hostcall::WriteByte(0, from.c_str(), "s", 1);
    HWND window = OpenFilled();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(ShowModule(window, from));
    HWND tree = Tree(window);
    HTREEITEM item = TreeView_GetSelection(tree);
    HWND edit = TreeView_EditLabel(tree, item);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ControlText(edit), from);
    SetWindowTextA(edit, to.c_str());
    SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
    host::PumpPending();
    EXPECT_EQ(ReadShownItem(tree, item).label, to);
    EXPECT_EQ(hostcall::ModuleNames().back(), to);
    EXPECT_EQ(hostcall::Get(0, to.c_str(), "s").number, 1u);
    EXPECT_EQ(hostcall::Get(0, from.c_str(), "s").result, 1);
    EXPECT_EQ(RowNamed(List(window), "s"), 0);      // the list shows the module under its new name
}

// An import file longer than the reader's first buffer, with names of the
// host's full length and a 64 KiB value, is read whole.
TEST_F(BoundsWindowTest, ImportFileTakesLongNamesAndA64KiBValue) {
    const std::string module = Repeat(255, 'M'), setting = Repeat(255, 'S'), value = Repeat(65536, 'v');
    const std::string path = ScratchFolder("bounds_import") + "\\settings.txt";
    WriteFileBytes(path, "Settings\r\n[" + module + "]\r\n" + setting + "=s" + value + "\r\n" + setting + "x=b1\r\n");
    ModalAnswerer answerer;
    ASSERT_TRUE(ImportTextFile(0, path.c_str()));
    EXPECT_EQ(hostcall::Get(0, module.c_str(), setting.c_str()).bytes, value);
    EXPECT_EQ(hostcall::SettingNames(0, module.c_str()), std::vector<std::string>{setting});
    // The name one byte too long is refused by the host, and the import says so.
    EXPECT_EQ(answerer.texts(), std::vector<std::string>{"Some lines could not be imported and were skipped.\n"
                                                         "Settings imported: 1\nLines skipped: 1\nFirst skipped line: 4"});
}

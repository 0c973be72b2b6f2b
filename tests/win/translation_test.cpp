// The real DLL under the pseudo-translation of res/pseudo.langpack.txt: every
// window, menu, column title, message box and pop-up Korvane shows is read
// back, and every interface text must carry the language file's marks. A text
// without them was shown without passing through the language pack, or is
// missing from the language file.
//
// Not interface texts, so never checked: the data the windows show (setting
// names and values, module names, contact labels, the texts of edit boxes,
// the Name, Data and Size cells of the settings list, the lines of the delete
// dialog's module list). The texts that are shown as they are, and why, stand
// in kShownAsIs (tests/win/pseudo_translation.h).
#include "tests/win/pseudo_translation.h"

#include <string>
#include <vector>

#include "host/host_services.h"
#include "host/services.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "tests/support/tree_reader.h"
#include "tests/support/ui.h"
#include "ui/main/main_window.h"

namespace {

class TranslationTest : public PseudoTranslationTest {
protected:
    int Row(const char* name) { return FindListRow(list_, name); }
    std::string Cell(int row, int column) {
        char text[512] = "";
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // Right-clicks a row of the settings list (none: the empty space below the
    // rows) while the chooser waits for the menu.
    void RightClickRow(const char* name, const MenuChooser&) {
        POINT at;
        if (name) {
            int row = Row(name);
            ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
            ListView_SetItemState(list_, row, LVIS_SELECTED, LVIS_SELECTED);
            at = ListCellCentre(list_, row, 1);
        } else {
            ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
            RECT client;
            GetClientRect(list_, &client);
            at = POINT{client.right / 2, client.bottom - 5};
        }
        PostMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        PostMessageA(list_, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        host::PumpPending();
    }
    // Chooses a command from the menu of a row (none: of the empty space).
    void ChooseFromRowMenu(const char* name, UINT command) {
        MenuChooser chooser(command);
        RightClickRow(name, chooser);
        EXPECT_TRUE(chooser.shown());
    }

};

// The items of a menu as it was shown, its nested pop-ups' included.
void AddShownMenuTexts(const std::vector<ShownMenuItem>& items, const std::string& place, ShownTexts* texts) {
    for (const ShownMenuItem& item : items) {
        if (item.text == "-") continue;
        texts->push_back({place + " > " + item.text, item.text});
        AddShownMenuTexts(item.items, place + " > " + item.text, texts);
    }
}

}  // namespace

TEST_F(TranslationTest, MainWindowItsMenuTreeWordsAndSettingsListAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ShownTexts texts = DialogTexts(window, "main window");
    ShownTexts menu = MenuTexts(GetMenu(window), "main menu");
    texts.insert(texts.end(), menu.begin(), menu.end());
    HWND tree = GetDlgItem(window, IDC_TREE);
    for (const ShownItem& root : Children(tree, TVI_ROOT)) texts.push_back({"tree root", root.label});
    for (int row : {Row("b"), Row("w"), Row("d"), Row("s"), Row("x")}) {
        ASSERT_GE(row, 0);
        texts.push_back({"settings list type of " + Cell(row, 0), Cell(row, 2)});
    }
    ExpectAllTranslated(texts);
    EXPECT_EQ(menu.size(), 27u);     // with the "&Edit" pop-up and its seven items, "&Tools" and its one
    ASSERT_GE(host::MainMenuItemCount(), 1);
    EXPECT_TRUE(ShownAsIs("host main menu item", host::MainMenuItemText(0))) << host::MainMenuItemText(0);
    EXPECT_EQ(Labels(Children(tree, TVI_ROOT)), (std::vector<std::string>{"{{Settings}}", "{{Contacts}}"}));
    EXPECT_EQ(Cell(Row("s"), 2), "{{STRING}}");
    // A contact label is data around the translated marker.
    std::vector<ShownItem> contacts = Children(tree, ChildNamed(tree, TVI_ROOT, "{{Contacts}}").handle);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].label, "{{(UNLOADED)}} bob (Proto1)");
}

TEST_F(TranslationTest, SettingsListContextMenusAreTranslated) {
    ASSERT_NE(OpenMain(), nullptr);
    // A number row, a string row, a blob row and the empty space each get a
    // menu of their own.
    for (const char* row : {"b", "s", "x", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(row ? row : "empty space");
        MenuChooser chooser(0);
        RightClickRow(row, chooser);
        ASSERT_TRUE(chooser.shown());
        ShownTexts texts;
        AddShownMenuTexts(chooser.items(), "settings list menu", &texts);
        EXPECT_FALSE(texts.empty());
        ExpectAllTranslated(texts);
    }
}

// The tree's three menus and the settings list's two are pop-ups of menu 104;
// each is translated here through the same service the plug-in calls, so every
// item of every one must be in the language file.
TEST_F(TranslationTest, EveryPopupOfTheContextMenusHasATranslation) {
    ASSERT_EQ(host::Plugins().size(), 1u);
    HMENU menu = LoadMenuA(host::Plugins()[0].module, MAKEINTRESOURCEA(IDM_CONTEXT));
    ASSERT_NE(menu, nullptr);
    const int positions[] = {POS_CONTEXT_ITEM, POS_CONTEXT_MODULE, POS_CONTEXT_CONTACT, POS_CONTEXT_NULL_CONTACT,
                             POS_CONTEXT_NEW_ITEM};
    for (int position : positions) {
        HMENU popup = GetSubMenu(menu, position);
        ASSERT_NE(popup, nullptr) << position;
        host::CallService("LangPack/TranslateMenu", reinterpret_cast<HostWParam>(popup), 0);
        ShownTexts texts = MenuTexts(popup, "context menu " + std::to_string(position));
        EXPECT_FALSE(texts.empty()) << position;
        ExpectAllTranslated(texts);
    }
    DestroyMenu(menu);
}

TEST_F(TranslationTest, EditAndNewSettingDialogsAndTheirErrorsAreTranslated) {
    ASSERT_NE(OpenMain(), nullptr);
    struct Case {
        const char* row;        // none: the empty space's "new" menu
        UINT command;
        const char* caption;
    };
    const Case cases[] = {
        {"b", ID_SETTING_EDIT, "{{Edit BYTE value}}"},
        {"d", ID_SETTING_EDIT, "{{Edit DWORD value}}"},
        {"s", ID_SETTING_EDIT, "{{Edit STRING value}}"},
        {nullptr, ID_SETTING_NEW_WORD, "{{New WORD value}}"},
        {nullptr, ID_SETTING_NEW_STRING, "{{New STRING value}}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ChooseFromRowMenu(c.row, c.command);
        HWND dialog = Await(c.caption);
        ASSERT_NE(dialog, nullptr);
        ExpectAllTranslated(DialogTexts(dialog, c.caption));
        DestroyWindow(dialog);
    }
    // A value that is not a number, and a name the host cannot hold.
    ChooseFromRowMenu("b", ID_SETTING_EDIT);
    HWND dialog = Await("{{Edit BYTE value}}");
    ASSERT_NE(dialog, nullptr);
    ModalAnswerer answerer;
    SetDlgItemTextA(dialog, IDC_EDIT_VALUE, "not a number");
    PostCommandAndPump(dialog, IDOK);
    if (IsWindow(dialog)) {
        SetDlgItemTextA(dialog, IDC_EDIT_NAME, std::string(300, 'n').c_str());
        SetDlgItemTextA(dialog, IDC_EDIT_VALUE, "1");
        PostCommandAndPump(dialog, IDOK);
    }
    EXPECT_FALSE(answerer.boxes().empty());
    ExpectBoxesTranslated(answerer);
}

TEST_F(TranslationTest, FindDialogItsResultLinesAndTheReplaceDialogAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_FIND);
    HWND find = Await("{{Korvane Find Dialog}}");
    ASSERT_NE(find, nullptr);
    ExpectAllTranslated(DialogTexts(find, "find dialog"));
    HWND results = GetDlgItem(find, IDC_FIND_RESULTS);
    SetDlgItemTextA(find, IDC_FIND_TEXT, "s");
    for (int box : {IDC_FIND_MODULE_NAME, IDC_FIND_SETTING_NAME, IDC_FIND_SETTING_VALUE})
        CheckDlgButton(find, box, BST_CHECKED);
    SendDlgItemMessageA(find, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    auto lastLine = [&] {
        int count = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
        char line[512] = "";
        if (count > 0 && SendMessageA(results, LB_GETTEXTLEN, count - 1, 0) < static_cast<LRESULT>(sizeof line))
            SendMessageA(results, LB_GETTEXT, count - 1, reinterpret_cast<LPARAM>(line));
        return std::string(line);
    };
    ASSERT_TRUE(host::PumpUntil([&] { return lastLine().find("Finished") != std::string::npos; }, kTranslationWait));
    // Module, setting name and value hits, and the lines around them.
    ShownTexts lines;
    int count = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char line[512] = "";
        ASSERT_LT(SendMessageA(results, LB_GETTEXTLEN, i, 0), static_cast<LRESULT>(sizeof line));
        SendMessageA(results, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
        lines.push_back({"find result line " + std::to_string(i), line});
    }
    EXPECT_GE(lines.size(), 5u);
    ExpectAllTranslated(lines);
    ExpectAllTranslated(DialogTexts(find, "find dialog after the search"));

    PostCommandAndPump(window, ID_MAIN_FIND_REPLACE);
    HWND replace = Await("{{Find and Replace}}");
    ASSERT_NE(replace, nullptr);
    ExpectAllTranslated(DialogTexts(replace, "replace dialog"));
    ModalAnswerer answerer;
    SetDlgItemTextA(replace, IDC_REPLACE_FIND, "secret");
    SetDlgItemTextA(replace, IDC_REPLACE_WITH, "public");
    PostCommandAndPump(replace, IDOK);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_TRUE(ShownAsIs("message box caption", answerer.boxes()[0].caption)) << answerer.boxes()[0].caption;
    EXPECT_TRUE(ShownAsIs("replace outcome", answerer.boxes()[0].text)) << answerer.boxes()[0].text;
}

TEST_F(TranslationTest, WatchWindowItsMenuAndThePopUpsAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ChooseFromRowMenu("b", ID_SETTING_WATCH);
    PostCommandAndPump(window, ID_MAIN_WATCHES_VIEW_ALL);
    HWND watch = Await("{{Watched Database Variables}}");
    ASSERT_NE(watch, nullptr);
    ShownTexts texts = DialogTexts(watch, "watch window");
    ShownTexts menu = MenuTexts(GetMenu(watch), "watch menu");
    texts.insert(texts.end(), menu.begin(), menu.end());
    ExpectAllTranslated(texts);
    EXPECT_FALSE(menu.empty());
    HWND rows = GetDlgItem(watch, IDC_WATCH_LIST);
    ASSERT_EQ(ListView_GetItemCount(rows), 1);
    char cell[64] = "";
    ListView_GetItemText(rows, 0, 0, cell, sizeof cell);
    EXPECT_TRUE(ShownAsIs("watch window contact", cell)) << cell;
    ListView_GetItemText(rows, 0, 3, cell, sizeof cell);
    EXPECT_TRUE(ShownAsIs("watch window type", cell)) << cell;

    hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
    host::ClearPopupsShown();
    hostcall::WriteByte(0, "M", "b", 201);
    host::PumpPending();
    std::vector<host::PopupShown> popups = host::PopupsShown();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "{{Settings}}");
    EXPECT_EQ(popups[0].message, "{{Database Setting Changed: \nModule: \"M\" , Setting: \"b\"\nNew Value: (BYTE) 201}}");
}

TEST_F(TranslationTest, CompareWindowItsRowsAndStatusAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_COMPARE);
    HWND compare = Await("{{Compare Settings}}");
    ASSERT_NE(compare, nullptr);
    ShownTexts before = DialogTexts(compare, "compare window");
    ExpectAllTranslated(before);
    // The side boxes' own items: the NULL contact, the whole database, a file, every module.
    char text[256] = "";
    for (int item : {0, 2, 3}) {
        SendDlgItemMessageA(compare, IDC_CMP_RIGHT_CONTACT, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
        EXPECT_TRUE(Marked(text)) << text;
    }
    SendDlgItemMessageA(compare, IDC_CMP_RIGHT_MODULE, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_TRUE(Marked(text)) << text;
    // The NULL contact's module M against bob's: every row only on the left.
    SendDlgItemMessageA(compare, IDC_CMP_LEFT_CONTACT, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(compare, IDC_CMP_RIGHT_CONTACT, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageA(compare, IDC_CMP_RUN, BM_CLICK, 0, 0);
    ASSERT_TRUE(host::PumpUntil(
        [&] { return host::RunningPluginThreads() == 0 && IsWindowEnabled(GetDlgItem(compare, IDC_CMP_SAVE)); },
        kTranslationWait));
    HWND rows = GetDlgItem(compare, IDC_CMP_LIST);
    ASSERT_GT(ListView_GetItemCount(rows), 0);
    ListView_GetItemText(rows, 0, 7, text, sizeof text);
    EXPECT_STREQ(text, "{{only left}}");
    ListView_GetItemText(rows, 0, 3, text, sizeof text);
    EXPECT_TRUE(Marked(text)) << text;
    ExpectAllTranslated(DialogTexts(compare, "compare window after a comparison"));
    // Copying to the left would delete what bob lacks: the question, answered No.
    ListView_SetItemState(rows, -1, LVIS_SELECTED, LVIS_SELECTED);
    ModalAnswerer answerer(IDNO);
    SendDlgItemMessageA(compare, IDC_CMP_COPY_LEFT, BM_CLICK, 0, 0);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_TRUE(Marked(answerer.boxes()[0].text)) << answerer.boxes()[0].text;
    EXPECT_TRUE(Marked(answerer.boxes()[0].caption)) << answerer.boxes()[0].caption;
}

// Pop-ups that stand for several changes, and the summary beyond five a second.
TEST_F(TranslationTest, CountedAndSummaryPopUpsAreTranslated) {
    const char* const names[] = {"p0", "p1", "p2", "p3", "p4", "p5", "p6"};
    for (const char* name : names) hostcall::WriteByte(0, "M", name, 1);
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    for (const char* name : names) ChooseFromRowMenu(name, ID_SETTING_WATCH);
    hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
    host::ClearPopupsShown();
    // Seven settings at once, then two more changes of the first within its second.
    for (const char* name : names) hostcall::WriteByte(0, "M", name, 2);
    hostcall::WriteByte(0, "M", "p0", 3);
    hostcall::WriteByte(0, "M", "p0", 4);
    // The summary's count depends on how the changes fell into the second: any number is fine.
    auto shown = [](const std::string& title, const std::string& message) {
        for (const host::PopupShown& popup : host::PopupsShown()) {
            std::string text = popup.message;
            size_t digits = text.find_first_of("0123456789");
            if (message.find("#") != std::string::npos && digits != std::string::npos)
                text.replace(digits, text.find_first_not_of("0123456789", digits) - digits, "#");
            if (popup.title == title && text == message) return true;
        }
        return false;
    };
    EXPECT_TRUE(host::PumpUntil([&] {
        return shown("{{Settings}}{{ (2 changes)}}",
                     "{{Database Setting Changed: \nModule: \"M\" , Setting: \"p0\"\nNew Value: (BYTE) 4}}") &&
               shown("{{Korvane}}", "{{# more changes to watched settings}}");
    }, 3000)) << [] {
        std::string all;
        for (const host::PopupShown& popup : host::PopupsShown()) all += popup.title + " / " + popup.message + "\n";
        return all;
    }();
}

TEST_F(TranslationTest, DeleteModuleAndImportDialogsAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_DELETE_MODULE);
    HWND remove = Await("{{Delete module from Database}}");     // once its list is filled
    ASSERT_NE(remove, nullptr);
    ExpectAllTranslated(DialogTexts(remove, "delete module dialog"));
    PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_TEXT);
    HWND import = Await("{{Import Module/Settings}}");
    ASSERT_NE(import, nullptr);
    ExpectAllTranslated(DialogTexts(import, "import dialog"));
}

TEST_F(TranslationTest, OptionsPageItsPlaceAndTheIconDescriptionsAreTranslated) {
    ASSERT_NE(host::OpenOptionsDialog(), nullptr);
    HWND page = host::OptionsPageWindow("{{Korvane}}");
    ASSERT_NE(page, nullptr);
    ShownTexts texts = DialogTexts(page, "options page");
    for (int i = 0; i < host::OptionsPageCount(); ++i) texts.push_back({"options page group", host::OptionsPageGroup(i)});
    for (int i = 0; i < host::LibraryIconCount(); ++i) {
        host::LibraryIcon icon = host::LibraryIconAt(i);
        texts.push_back({"icon section", icon.section});
        texts.push_back({"icon description", icon.description});
    }
    EXPECT_GE(host::LibraryIconCount(), 8);
    ExpectAllTranslated(texts);
}

TEST_F(TranslationTest, CommonErrorBoxesAreTranslatedWithTheirCaptionAsIs) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ModalAnswerer answerer;
    // The module shown has gone when the list is refilled.
    for (const char* setting : {"b", "w", "d", "s", "x"}) hostcall::Delete(0, "M", setting);
    PostCommandAndPump(window, ID_MAIN_REFRESH_SETTINGS);
    EXPECT_FALSE(answerer.boxes().empty());
    ExpectBoxesTranslated(answerer);
}

TEST_F(TranslationTest, DecodedAndEncodedStringBoxesKeepTheirCaptions) {
    ASSERT_NE(OpenMain(), nullptr);
    ModalAnswerer answerer;
    ChooseFromRowMenu("s", ID_SETTING_VIEW_DECRYPTED);
    ChooseFromRowMenu("s", ID_SETTING_VIEW_ENCRYPTED);
    ASSERT_EQ(answerer.boxes().size(), 2u);
    // Their texts are the value, decoded and encoded: data.
    for (const SeenBox& box : answerer.boxes()) EXPECT_TRUE(ShownAsIs("message box caption", box.caption)) << box.caption;
}

// A language file whose search line formats ask for other arguments than the
// lines have: the Find dialog keeps the English formats, whose arguments are
// there, and never reads past them.
TEST_F(TranslationTest, SearchLinesKeepTheirEnglishFormatsWhenATranslationAsksForOtherArguments) {
    host::ClearTranslations();
    host::AddTranslation("Korvane", "{{Korvane}}");
    host::AddTranslation("Searching for: %s", "{{Searching for: %d %d}}");
    host::AddTranslation("Found Setting \"%s\" in module \"%s\" in contact \"%s\"", "{{Found %d}}");
    host::AddTranslation("Finished. %d items found", "{{Finished: %d of %d}}");
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    PostCommandAndPump(window, ID_MAIN_FIND);
    HWND find = Await("Korvane Find Dialog");
    ASSERT_NE(find, nullptr);
    HWND results = GetDlgItem(find, IDC_FIND_RESULTS);
    SetDlgItemTextA(find, IDC_FIND_TEXT, "w");
    CheckDlgButton(find, IDC_FIND_MODULE_NAME, BST_UNCHECKED);
    CheckDlgButton(find, IDC_FIND_SETTING_NAME, BST_CHECKED);
    CheckDlgButton(find, IDC_FIND_SETTING_VALUE, BST_UNCHECKED);
    SendDlgItemMessageA(find, IDC_FIND_SEARCH, BM_CLICK, 0, 0);
    std::vector<std::string> lines;
    auto readLines = [&] {
        lines.clear();
        int count = static_cast<int>(SendMessageA(results, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[512] = "";
            if (SendMessageA(results, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof line))
                SendMessageA(results, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            lines.push_back(line);
        }
        return !lines.empty() && lines.back().find("Finished") != std::string::npos;
    };
    ASSERT_TRUE(host::PumpUntil(readLines, kTranslationWait));
    EXPECT_EQ(lines, (std::vector<std::string>{"Searching for: w", "", "Found Setting \"w\" in module \"M\" in contact \"Settings\"",
                                               "", "Finished. 1 items found"}));
}

TEST_F(TranslationTest, TheImportsSkipReportAndTheModuleMergeQuestionAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    {
        ModalAnswerer answerer;
        PostCommandAndPump(window, ID_MAIN_IMPORT_FROM_TEXT);
        HWND import = Await("{{Import Module/Settings}}");
        ASSERT_NE(import, nullptr);
        SendDlgItemMessageA(import, IDC_IMPORT_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("[N]\r\nbad\r\n"));
        SendDlgItemMessageA(import, IDOK, BM_CLICK, 0, 0);
        host::PumpPending();
        ASSERT_EQ(answerer.boxes().size(), 1u);
        ExpectBoxesTranslated(answerer);
    }
    hostcall::WriteByte(0, "Other", "o", 1);
    HWND tree = GetDlgItem(window, IDC_TREE);
    ASSERT_TRUE(host::PumpUntil([&] { return host::RunningPluginThreads() == 0; }, kTranslationWait));
    host::PumpPending();
    HTREEITEM settings = ChildNamed(tree, TVI_ROOT, "{{Settings}}").handle;
    HTREEITEM module = ChildNamed(tree, settings, "M").handle;
    ASSERT_TRUE(module);
    ModalAnswerer answerer(IDNO);
    HWND edit = TreeView_EditLabel(tree, module);
    ASSERT_NE(edit, nullptr);
    SetWindowTextA(edit, "Other");
    SendMessageA(edit, WM_KEYUP, VK_RETURN, 0);
    host::PumpPending();
    ASSERT_EQ(answerer.boxes().size(), 1u);
    ExpectBoxesTranslated(answerer);
    EXPECT_EQ(hostcall::SettingNames(0, "M").size(), 5u);
}

TEST_F(TranslationTest, TheEditMenuTheUndoHistoryAndTheUndoQuestionsAreTranslated) {
    HWND window = OpenMain();
    ASSERT_NE(window, nullptr);
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list_, Row("b"), LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetSelectionMark(list_, Row("b"));
    SendMessageA(list_, WM_KEYDOWN, VK_DELETE, 1);
    SendMessageA(list_, WM_KEYUP, VK_DELETE, 0xC0000001);
    ASSERT_EQ(hostcall::Get(0, "M", "b").result, 1);

    HMENU edit = GetSubMenu(GetMenu(window), 3);
    SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), 3);
    ShownTexts texts;
    for (int i = 0; i < GetMenuItemCount(edit); ++i) {
        char text[512] = "";
        GetMenuStringA(edit, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string shown = text;
        // An item made at run time puts its key after the translated text; one
        // of the resource has the key inside the text it translates.
        std::string beforeKey = shown.substr(0, shown.find('\t'));
        texts.push_back({"edit menu with a step", Marked(beforeKey) ? beforeKey : shown});
    }
    PostCommandAndPump(window, ID_EDIT_HISTORY);
    HWND history = Await("{{Undo History}}");
    ASSERT_NE(history, nullptr);
    ShownTexts dialog = DialogTexts(history, "undo history");
    texts.insert(texts.end(), dialog.begin(), dialog.end());
    HWND rows = GetDlgItem(history, IDC_HISTORY_LIST);
    ASSERT_EQ(ListView_GetItemCount(rows), 1);
    char label[512] = "";
    ListView_GetItemText(rows, 0, 1, label, sizeof label);
    texts.push_back({"undo history step label", label});

    ListView_SetItemState(rows, 0, LVIS_SELECTED, LVIS_SELECTED);
    NMITEMACTIVATE activate = {};
    activate.hdr.hwndFrom = rows;
    activate.hdr.idFrom = IDC_HISTORY_LIST;
    activate.hdr.code = NM_DBLCLK;
    SendMessageA(history, WM_NOTIFY, IDC_HISTORY_LIST, reinterpret_cast<LPARAM>(&activate));
    HWND step = Await(label);
    ASSERT_NE(step, nullptr);
    ShownTexts settings = DialogTexts(step, "settings of a step");
    texts.insert(texts.end(), settings.begin(), settings.end());
    char after[64] = "";
    ListView_GetItemText(GetDlgItem(step, IDC_HISTORY_STEP_LIST), 0, 4, after, sizeof after);
    texts.push_back({"an absent value", after});
    ExpectAllTranslated(texts);

    // Someone else writes the setting: the question is translated, and so is the report of a refused write.
    hostcall::WriteByte(0, "M", "b", 5);
    {
        ModalAnswerer all(IDNO);
        host::FailDatabaseService("DB/Contact/WriteSetting");
        PostCommandAndPump(window, ID_EDIT_UNDO);
        host::ClearHostFaults();
        ASSERT_EQ(all.boxes().size(), 2u);
        ExpectBoxesTranslated(all);
    }
    PostCommandAndPump(history, IDCANCEL);
}

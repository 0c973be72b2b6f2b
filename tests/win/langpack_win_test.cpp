// Translation of whole dialogs and menus through the language pack.
#include <windows.h>

#include "host/app.h"
#include "host/host_services.h"
#include "host/services.h"
#include "tests/support/win_host.h"

namespace {

// Checks translation at three levels: the controls of a window, the items of a menu tree, and
// single texts read from a language file. SetUp adds a few pairs to a host started without
// plug-ins, and the dialog and menu tests call the host's services on windows and menus they build
// themselves. Texts without a pair have to come back unchanged. The file tests load their own
// pairs and ask for them directly.
class LanguageTest : public WinHostTest {
protected:
    void SetUp() override {
        StartWith({});
        host::AddTranslation("Hello", "Hallo");
        host::AddTranslation("&Open", "&Offnen");
        host::AddTranslation("Nested", "Verschachtelt");
    }
};

// The buffer starts empty, so a failed read compares as an empty text. Texts beyond 255 characters
// would be cut.
std::string TextOf(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string MenuText(HMENU menu, UINT position) {
    char text[256] = "";
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

}  // namespace

TEST_F(LanguageTest, DialogCaptionAndControlTextsAreTranslatedButNotEditContents) {
    // Any window with children will do for the service, so a plain popup is used and no dialog
    // template is needed.
    HWND dialog = CreateWindowA("STATIC", "Hello", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control's ID.
    HWND button = CreateWindowA("BUTTON", "Hello", WS_CHILD, 0, 0, 50, 20, dialog,
                                reinterpret_cast<HMENU>(10), nullptr, nullptr);
    HWND skipped = CreateWindowA("BUTTON", "Hello", WS_CHILD, 0, 30, 50, 20, dialog,
                                 reinterpret_cast<HMENU>(11), nullptr, nullptr);
    HWND edit = CreateWindowA("EDIT", "Hello", WS_CHILD, 60, 0, 50, 20, dialog,
                              reinterpret_cast<HMENU>(12), nullptr, nullptr);
    HWND untranslated = CreateWindowA("STATIC", "Other", WS_CHILD, 60, 30, 50, 20, dialog,
                                      reinterpret_cast<HMENU>(13), nullptr, nullptr);
    // The list of IDs to leave alone ends with 0. Control 11 has the same text as control 10, so
    // only this list can explain why it stays "Hello".
    const int ignore[] = {11, 0};
    TranslateDialogRequest request = {sizeof request, 0, dialog, ignore};
    EXPECT_EQ(host::CallService("LangPack/TranslateDialog", 0, reinterpret_cast<HostLParam>(&request)), 0);
    EXPECT_EQ(TextOf(dialog), "Hallo");
    EXPECT_EQ(TextOf(button), "Hallo");
    EXPECT_EQ(TextOf(skipped), "Hello");
    EXPECT_EQ(TextOf(edit), "Hello");
    EXPECT_EQ(TextOf(untranslated), "Other");
    // Destroys the child controls along with it.
    DestroyWindow(dialog);
}

TEST_F(LanguageTest, MenuItemsAndNestedPopupsAreTranslated) {
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    HMENU nested = CreatePopupMenu();
    AppendMenuA(nested, MF_STRING, 2, "Hello");
    AppendMenuA(popup, MF_STRING, 1, "&Open");
    AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(nested), "Nested");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Hello");
    EXPECT_EQ(host::CallService("LangPack/TranslateMenu", reinterpret_cast<HostWParam>(bar), 0), 0);
    EXPECT_EQ(MenuText(bar, 0), "Hallo");
    // The ampersand is part of the text that is looked up, so "&Open" has a pair of its own.
    EXPECT_EQ(MenuText(popup, 0), "&Offnen");
    // Changing the text must not disturb the command ID, or the item would no longer start its
    // command.
    EXPECT_EQ(GetMenuItemID(popup, 0), 1u);
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(MenuText(popup, 2), "Verschachtelt");
    EXPECT_EQ(MenuText(nested, 0), "Hallo");
    // Destroying the bar also destroys the popups attached to it, at both levels.
    DestroyMenu(bar);
}

TEST_F(LanguageTest, LanguageFileGivesTranslations) {
    std::string path = ScratchFolder("lang") + "\\langpack.txt";
    // The line in brackets is the original text and the line after it the translation; a line
    // starting with a semicolon is skipped.
    WriteFileBytes(path, "; a comment\r\n[Exit]\r\nBeenden\r\n[Find]\r\nSuchen\r\n");
    ASSERT_TRUE(host::LoadLanguageFile(path));
    EXPECT_STREQ(host::TranslateText("Exit"), "Beenden");
    EXPECT_STREQ(host::TranslateText("Find"), "Suchen");
    EXPECT_STREQ(host::TranslateText("Other"), "Other");
}

TEST_F(LanguageTest, EscapesInTheLanguageFileStandForControlCharacters) {
    std::string path = ScratchFolder("lang-escapes") + "\\langpack.txt";
    // The compiler halves the backslashes first, so the file itself holds \n, \r, \t and, in the
    // last pair, \\n. Escapes are resolved in the bracketed text as well as in the translation.
    WriteFileBytes(path,
                   "[Line one\\nLine two]\r\nZeile eins\\r\\nZeile zwei\r\n"
                   "[Tab\\there]\r\nTab\\tda\r\n"
                   "[Put a \\ before the space, \\\\n stays]\r\nEin \\ davor, \\\\n bleibt\r\n");
    ASSERT_TRUE(host::LoadLanguageFile(path));
    EXPECT_STREQ(host::TranslateText("Line one\nLine two"), "Zeile eins\r\nZeile zwei");
    EXPECT_STREQ(host::TranslateText("Tab\there"), "Tab\tda");
    // A backslash before a space stays as it is, and a doubled one becomes a single backslash, so
    // the "n" after it remains a letter and no line break appears.
    EXPECT_STREQ(host::TranslateText("Put a \\ before the space, \\n stays"), "Ein \\ davor, \\n bleibt");
}

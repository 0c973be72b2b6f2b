// Reading Korvane's windows back under the pseudo-translation of
// res/pseudo.langpack.txt, which turns every English text into "{{text}}":
// a text shown without the marks never went through the language pack.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/app.h"
#include "host/host_services.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"
#include "tests/support/win_host.h"
#include "ui/main/main_window.h"

// The build puts the language file beside the test programs.
inline std::string PseudoLanguageFile() { return BesideTests("pseudo.langpack.txt"); }

inline bool Marked(const std::string& text) {
    return text.size() >= 4 && text.compare(0, 2, "{{") == 0 && text.compare(text.size() - 2, 2, "}}") == 0;
}

// One interface text as it is shown, with the place it was read from.
struct ShownText {
    std::string place;
    std::string text;
};
using ShownTexts = std::vector<ShownText>;

inline std::string WindowText(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::string ClassOf(HWND window) {
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The column titles of a list view.
inline void AddHeaderTexts(HWND list, const std::string& place, ShownTexts* texts) {
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    int count = static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char title[256] = "";
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT;
        column.pszText = title;
        column.cchTextMax = sizeof title;
        SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        texts->push_back({place + " column " + std::to_string(i), title});
    }
}

// A dialog's caption and the texts of its own controls: buttons, labels and
// group boxes by their window text, list views by their column titles. Edit
// boxes, combo boxes and list boxes hold data and are read by the tests that
// know what they show.
inline ShownTexts DialogTexts(HWND dialog, const std::string& place) {
    ShownTexts texts = {{place + " caption", WindowText(dialog)}};
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        std::string className = ClassOf(child);
        std::string where = place + " control " + std::to_string(GetDlgCtrlID(child));
        if (lstrcmpiA(className.c_str(), "SysListView32") == 0) {
            AddHeaderTexts(child, where, &texts);
        } else if (lstrcmpiA(className.c_str(), "Button") == 0 || lstrcmpiA(className.c_str(), "Static") == 0) {
            texts.push_back({where, WindowText(child)});
        }
    }
    return texts;
}

// Every item of a menu and of its nested pop-ups; separators have no text.
inline void AddMenuTexts(HMENU menu, const std::string& place, ShownTexts* texts) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
        std::string where = place + " > " + text;
        texts->push_back({where, text});
        if (info.hSubMenu) AddMenuTexts(info.hSubMenu, where, texts);
    }
}

inline ShownTexts MenuTexts(HMENU menu, const std::string& place) {
    ShownTexts texts;
    AddMenuTexts(menu, place, &texts);
    return texts;
}

// Every non-empty text must carry the marks; the place names the one that does not.
inline void ExpectAllTranslated(const ShownTexts& texts) {
    for (const ShownText& shown : texts) {
        if (!shown.text.empty()) {
            EXPECT_TRUE(Marked(shown.text)) << shown.place << ": \"" << shown.text << "\"";
        }
    }
}

// Texts Korvane shows without the language pack, where it shows them, and why.
// Besides these, data is never translated and never checked: setting names and
// values, module names, contact labels (only their "(UNLOADED)" marker is
// translated; the label formats "%s (%s)" and "%s %s (%s)" are not), and the
// texts of edit boxes. The file dialogs' "All Files" filter is shown as is too;
// those dialogs are driven by the file dialog tests.
struct AsIs {
    const char* place;
    const char* text;
};
const AsIs kShownAsIs[] = {
    // The item the host's main menu shows for Korvane: handed over untranslated.
    {"host main menu item", "Korvane"},
    // Failure boxes carry the plug-in's own name as their caption.
    {"message box caption", "Korvane"},
    // The boxes that show a string decoded or encoded by the host's string
    // coding: their captions are fixed words, and their text is the value.
    {"message box caption", "Decoded string.."},
    {"message box caption", "Encoded string.."},
    // The settings list lost its record: a fixed word, shown as it is.
    {"message box text", "ERROR..."},
    // The outcome of a replacement is not translated; this is the one the
    // translation test's replacement gives.
    {"replace outcome", "Done replacing \"secret\" with \"public\".\r\nReplaced 1 occurances"},
    // The watch window names the NULL contact "NULL", and its Type cells use
    // the type names as they are.
    {"watch window contact", "NULL"},
    {"watch window type", "BYTE"},
    {"watch window type", "WORD"},
    {"watch window type", "DWORD"},
    {"watch window type", "STRING"},
    {"watch window type", "BLOB"},
};

inline bool ShownAsIs(const char* place, const std::string& text) {
    for (const AsIs& entry : kShownAsIs)
        if (strcmp(entry.place, place) == 0 && text == entry.text) return true;
    return false;
}

// Every box's caption and text, checked as interface texts.
inline void ExpectBoxesTranslated(const ModalAnswerer& answerer) {
    for (const SeenBox& box : answerer.boxes()) {
        SCOPED_TRACE(box.text);
        EXPECT_TRUE(Marked(box.caption) || ShownAsIs("message box caption", box.caption)) << box.caption;
        EXPECT_TRUE(Marked(box.text) || ShownAsIs("message box text", box.text)) << box.text;
    }
}

const unsigned kTranslationWait = 5000;

// The host with Korvane and the pseudo-translation loaded, over a small
// database: module "M" of the NULL contact holds a value of every type, and a
// contact of a protocol the host has not loaded shows the "(UNLOADED)" marker.
class PseudoTranslationTest : public WinHostTest {
protected:
    void SetUp() override {
        host::HostOptions options;
        options.plugins = {KorvaneDllPath()};
        options.languageFile = PseudoLanguageFile();
        options.showWindow = false;
        std::string error;
        ASSERT_TRUE(host::StartHost(options, &error)) << error;
        started_ = true;
        hostcall::WriteByte(0, "M", "b", 200);
        hostcall::WriteWord(0, "M", "w", 300);
        hostcall::WriteDword(0, "M", "d", 7);
        hostcall::WriteString(0, "M", "s", "secret");
        hostcall::WriteBlob(0, "M", "x", "\x01\x02");
        HostContact bob = hostcall::AddContact();
        hostcall::WriteString(bob, "Protocol", "p", "Proto1");
        hostcall::WriteString(bob, "Proto1", "Nick", "bob");
    }
    void TearDown() override {
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        if (host::OptionsDialog()) DestroyWindow(host::OptionsDialog());
        host::PumpPending();
        WinHostTest::TearDown();
    }

    HWND Await(const char* caption) {
        HWND found = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (found = FindDialog(caption)) != nullptr; }, kTranslationWait))
            << caption;
        if (found) windows_.push_back(found);
        return found;
    }

    // The main window with its tree filled and module "M" shown in the list.
    HWND OpenMain() {
        EXPECT_TRUE(host::ChooseMainMenuItem("Korvane"));
        HWND window = Await("{{Korvane}}");
        if (!window) return nullptr;
        EXPECT_TRUE(host::PumpUntil(
            [&] { return host::RunningPluginThreads() == 0 && TreeView_GetRoot(GetDlgItem(window, IDC_TREE)); },
            kTranslationWait));
        host::PumpPending();
        JumpToModule(window, 0, "M");
        list_ = GetDlgItem(window, IDC_SETTINGS);
        return window;
    }

    std::vector<HWND> windows_;
    HWND list_ = nullptr;
};

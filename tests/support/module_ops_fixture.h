// What the tests of the module operations share (copy_module_test.cpp,
// add_module_test.cpp, delete_module_test.cpp, rename_module_test.cpp): the
// operations over the host, and the copy, add and delete-module dialogs
// driven through their controls, with the plug-in's code in the test program.
#pragma once

#include <windows.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "db/names.h"
#include "host/app.h"
#include "ops/add_module_dialog.h"
#include "ops/copy_module.h"
#include "ops/copy_module_dialog.h"
#include "ops/delete_module.h"
#include "ops/delete_module_dialog.h"
#include "ops/rename_module.h"
#include "plugin/state.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/ui.h"

// In milliseconds, the limit for each wait.
const unsigned kWait = 5000;
const char kDeleteTitle[] = "Delete module from Database";
// Begins with the whole of the title above, so comparing only the start would not tell the two
// captions apart.
const char kLoadingTitle[] = "Delete module from Database... Loading";

using hostcall::Contents;

// A module exists here only through its settings: once the last is deleted, this is false.
inline bool Holds(HostContact contact, const char* module) { return !hostcall::SettingNames(contact, module).empty(); }

// A contact whose display name is its "CList"/"MyHandle".
inline HostContact Named(const char* name) {
    HostContact contact = hostcall::AddContact();
    hostcall::WriteString(contact, "CList", "MyHandle", name);
    return contact;
}

// One setting of every type in module "M".
inline void WriteEveryType(HostContact contact) {
    // The numbers have their top bit set, so a signed reading somewhere on the way would show up
    // as a negative value.
    hostcall::WriteByte(contact, "M", "b", 200);
    hostcall::WriteWord(contact, "M", "w", 65535);
    hostcall::WriteDword(contact, "M", "d", 0xFFFFFFFF);
    hostcall::WriteString(contact, "M", "s", "text");
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // after one byte.
    hostcall::WriteBlob(contact, "M", "blob", std::string("\x01\x00\x02", 3));
}

// What WriteEveryType leaves, as name, type and value, without the blob: 0xFFFFFFFF reads
// 4294967295. Change the two together.
inline const std::vector<std::string> kPlainTypes = {"b 1 200", "w 2 65535", "d 4 4294967295", "s 255 text"};

struct Entry {
    std::string text;
    LRESULT data;
    bool operator==(const Entry& other) const { return text == other.text && data == other.data; }
};

// Lets a failed comparison print the entries in readable form.
inline std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << "{" << entry.text << ", " << entry.data << "}";
}

inline std::vector<Entry> Entries(HWND dialog, int control) {
    HWND list = GetDlgItem(dialog, control);
    std::vector<Entry> entries;
    LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
        char text[1024] = "";
        SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        // The data is read by the same row as the text, so a sorted list still gives matching
        // pairs.
        entries.push_back(Entry{text, SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0)});
    }
    return entries;
}

// Picks the entry with this text as a user does in a drop-down list.
inline void Choose(HWND dialog, int control, const char* text) {
    HWND list = GetDlgItem(dialog, control);
    // Starting from -1 searches the whole list, and only for the full text, so "M" does not find
    // "M2".
    LRESULT row = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    // A failed assertion leaves this function only; the calling test goes on.
    ASSERT_NE(row, CB_ERR) << text;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
    // CB_SETCURSEL does not notify the dialog, so its handler would miss the choice without this
    // message.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Returns once the dialog has handled the click. If that raises a message box, something such as
// ModalAnswerer must answer it from within, or the call does not come back.
inline void Click(HWND dialog, int control) { SendDlgItemMessageA(dialog, control, BM_CLICK, 0, 0); }

inline std::string Caption(HWND window) {
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline bool Enabled(HWND dialog, int control) { return IsWindowEnabled(GetDlgItem(dialog, control)) != FALSE; }

// ModuleOpsTest does not reset this, so a count means something only against the value it started
// from.
inline int gWrites = 0;
inline int CountWrites(HostWParam, HostLParam write) {
    // Deletions come through the same event and are left out.
    if (reinterpret_cast<const SettingWrite*>(write)->value.type != kTypeDeleted) ++gWrites;
    return 0;
}

class ModuleOpsTest : public HostCoreTest {
protected:
    void SetUp() override {
        HostCoreTest::SetUp();
        // The dialogs' code is linked into the test program, so their resources are looked up
        // there and not in a DLL.
        gPlugin.instance = GetModuleHandleA(nullptr);
        gPlugin.mainWindow = nullptr;
    }
    void TearDown() override {
        // The workers must end before the host they call is taken down. A timeout is reported, but
        // the base class still cleans up.
        EXPECT_TRUE(host::PumpUntil([] { return host::RunningPluginThreads() == 0; }, kWait));
        HostCoreTest::TearDown();
    }
};

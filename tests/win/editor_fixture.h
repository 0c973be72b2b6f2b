// The main window of the real DLL on module "M" of the NULL contact, with
// the keys, clicks and read-backs the editor tests share.
#pragma once

#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_chooser.h"
#include "tests/support/modal.h"
#include "ui/main/main_window.h"

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Module "M" of the NULL contact as every case starts, in the host's order.
const Lines kSample = {"s 255 Hello world", "d 4 4294967295", "w 2 1000", "b 1 200", "other 255 keep"};

// What the host reports, in order: each change of the database is one line.
std::vector<std::string> gChanges;
inline int RecordChange(HostWParam, HostLParam lParam) {
    const SettingWrite* write = reinterpret_cast<const SettingWrite*>(lParam);
    gChanges.push_back(std::string(write->value.type == kTypeDeleted ? "delete " : "write ") + write->module + "/" +
                       write->setting);
    return 0;
}

inline void WriteSample() {
    for (const std::string& name : hostcall::SettingNames(0, "M")) hostcall::Delete(0, "M", name.c_str());
    hostcall::WriteString(0, "M", "s", "Hello world");
    hostcall::WriteDword(0, "M", "d", 0xFFFFFFFF);
    hostcall::WriteWord(0, "M", "w", 1000);
    hostcall::WriteByte(0, "M", "b", 200);
    hostcall::WriteString(0, "M", "other", "keep");
}

// Every setting of every contact outside module "M" of the NULL contact.
inline Lines Elsewhere() {
    Lines lines;
    std::vector<HostContact> contacts = hostcall::Contacts();
    contacts.insert(contacts.begin(), 0);
    for (HostContact contact : contacts)
        for (const std::string& module : hostcall::ModuleNames()) {
            if (contact == 0 && module == "M") continue;
            for (const std::string& line : hostcall::Contents(contact, module.c_str()))
                lines.push_back(std::to_string(contact) + "/" + module + "/" + line);
        }
    return lines;
}

// The key's press, its character and its release, as a keyboard sends them.
inline void Press(HWND target, WORD key, char character) {
    LPARAM down = 1 | (static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16);
    LPARAM up = down | (1 << 30) | (static_cast<LPARAM>(1) << 31);
    SendMessageA(target, WM_KEYDOWN, key, down);
    if (character && IsWindow(target)) SendMessageA(target, WM_CHAR, static_cast<unsigned char>(character), down);
    if (IsWindow(target)) SendMessageA(target, WM_KEYUP, key, up);
    host::PumpPending();
}

inline void TypeText(HWND target, const std::string& text) {
    for (char c : text) Press(target, LOBYTE(VkKeyScanA(c)), c);
}

// Ctrl held (the thread's key state, as the keyboard sets it) around Enter,
// which then gives the character line feed.
inline void CtrlEnter(HWND target) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageA(target, WM_KEYDOWN, VK_CONTROL, 1);
    Press(target, VK_RETURN, '\n');
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0;
    SetKeyboardState(keys);
    if (IsWindow(target)) SendMessageA(target, WM_KEYUP, VK_CONTROL, static_cast<LPARAM>(0xC0000001));
    host::PumpPending();
}

inline void Enter(HWND target) { Press(target, VK_RETURN, '\r'); }

// A click with the left button: down and up in the middle of the control.
inline void ClickButton(HWND button) {
    RECT client;
    GetClientRect(button, &client);
    LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(button, WM_LBUTTONUP, 0, at);
    host::PumpPending();
}

inline std::string Text(HWND window) {
    char text[1024] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

class EditorMendsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        HostContact contact = hostcall::AddContact();
        hostcall::WriteByte(contact, "M", "b", 7);
        hostcall::WriteString(0, "N", "taken", "other module");
        WriteSample();
        window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
        JumpToModule(window_, 0, "M");
        elsewhere_ = Elsewhere();
        host::HookEvent("DB/Contact/SettingChanged", RecordChange);
    }

    // Every case starts from the sample, with no editor or dialog open.
    void Restart() {
        if (HWND editor = Editor()) Press(editor, VK_ESCAPE, 0);
        for (HWND dialog = EditDialog(); dialog; dialog = EditDialog()) ClickButton(GetDlgItem(dialog, IDCANCEL));
        WriteSample();
        host::PumpPending();
        gChanges.clear();
    }

    int Row(const char* name) { return FindListRow(list_, name); }
    POINT CellPoint(const char* name, int column) { return ListCellCentre(list_, Row(name), column); }
    void DoubleClick(POINT at) {
        LPARAM where = MAKELPARAM(at.x, at.y);
        PostMessageA(list_, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(list_, WM_LBUTTONUP, 0, where);
        host::PumpPending();
        PostMessageA(list_, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        PostMessageA(list_, WM_LBUTTONUP, 0, where);
        host::PumpPending();
    }
    HWND Editor() { return ShownListEditor(list_); }
    // Opens the in-place editor over the setting's Name (0) or Data (1) cell.
    HWND OpenEditor(const char* name, int column) {
        DoubleClick(CellPoint(name, column));
        host::PumpUntil([&] { return Editor() != nullptr; }, 2000);
        HWND editor = Editor();
        EXPECT_NE(editor, nullptr) << name;
        return editor;
    }
    HWND EditDialog() {
        for (const char* verb : {"Edit ", "New "})
            for (const char* type : {"BYTE", "WORD", "DWORD", "STRING"})
                if (HWND dialog = FindDialog(std::string(verb) + type + " value")) return dialog;
        return nullptr;
    }
    // A double click on the Type cell opens the edit dialog for the setting.
    HWND OpenDialog(const char* name) {
        DoubleClick(CellPoint(name, 2));
        HWND dialog = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (dialog = EditDialog()) != nullptr; }, kWait)) << name;
        return dialog;
    }
    HWND OpenNewDialog(UINT command) {
        RECT client;
        GetClientRect(list_, &client);
        LPARAM where = MAKELPARAM(client.right / 2, client.bottom - 5);
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
        MenuChooser chooser(command);
        PostMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, where);
        PostMessageA(list_, WM_RBUTTONUP, 0, where);
        host::PumpPending();
        EXPECT_TRUE(chooser.shown());
        HWND dialog = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (dialog = EditDialog()) != nullptr; }, kWait));
        return dialog;
    }
    // Types over the whole text of a dialog's box.
    static void Retype(HWND dialog, int control, const std::string& text) {
        HWND box = GetDlgItem(dialog, control);
        SendMessageA(box, EM_SETSEL, 0, -1);
        if (text.empty()) {
            Press(box, VK_DELETE, 0);
        } else {
            TypeText(box, text);
        }
    }

    // Every setting has its row, showing the type the database holds.
    void ExpectRowsFollow() {
        for (const std::string& name : hostcall::SettingNames(0, "M")) {
            SCOPED_TRACE(name);
            int row = Row(name.c_str());
            ASSERT_GE(row, 0);
            uint8_t type = hostcall::Get(0, "M", name.c_str()).type;
            const char* typeName = type == kTypeByte ? "BYTE" : type == kTypeWord ? "WORD" : type == kTypeDword ? "DWORD" : "STRING";
            EXPECT_EQ(ListCell(list_, row, 2), typeName);
        }
        EXPECT_EQ(ListView_GetItemCount(list_), static_cast<int>(hostcall::SettingNames(0, "M").size()));
    }
    void ExpectDatabase(const Lines& module) {
        EXPECT_EQ(hostcall::Contents(0, "M"), module);
        EXPECT_EQ(Elsewhere(), elsewhere_);
        ExpectRowsFollow();
    }

    HWND window_ = nullptr;
    HWND list_ = nullptr;
    Lines elsewhere_;
};

const char kBoxReplaceB[] = "A setting named \"b\" already exists in this module. Replace it?";
const char kBoxReplaceS[] = "A setting named \"s\" already exists in this module. Replace it?";

}  // namespace

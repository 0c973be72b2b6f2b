// Settings whose names differ only in case each keep a row of their own: a
// change, a conversion and a deletion of one reach its row and never its
// neighbour's, whether another plug-in writes or the user acts in the list.
#include "tests/support/main_window_fixture.h"
#include "tests/support/menu_chooser.h"
#include "ui/main/main_window.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Every module of every contact, "contact|module|name type value".
Lines WholeDatabase() {
    // The host's contact list does not include the NULL contact, whose handle is 0, so it is put
    // in by hand. Without it the settings of module M under test would be missing from the
    // snapshot.
    std::vector<HostContact> contacts = hostcall::Contacts();
    contacts.insert(contacts.begin(), 0);
    Lines lines;
    for (HostContact contact : contacts)
        for (const std::string& module : hostcall::ModuleNames())
            for (const std::string& line : hostcall::Contents(contact, module.c_str()))
                lines.push_back(std::to_string(contact) + "|" + module + "|" + line);
    // Sorted so that two snapshots compare equal whenever the same settings exist, in whatever
    // order the host lists them.
    return Sorted(lines);
}

class ExactNameRowsTest : public MainWindowTest {
protected:
    void ShowModule() {
        window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
        JumpToModule(window_, 0, "M");
    }
    // The row named exactly this, compared byte for byte.
    int Row(const std::string& name) {
        // Walks the rows itself because the list control's own text search ignores case and could
        // return the row of "key" for "Key". The result is -1 when no row has the name.
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            if (ListCell(list_, row, 0) == name) return row;
        return -1;
    }
    Lines Shown() {
        Lines rows;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row)
            rows.push_back(ListCell(list_, row, 0) + "|" + ListCell(list_, row, 1) + "|" + ListCell(list_, row, 2));
        // Upper case sorts before lower, giving Key, Num, key, num. Expected rows must be written
        // in that order, because they are compared as they stand.
        return Sorted(rows);
    }
    void SelectOnly(const std::string& name) {
        // Index -1 addresses all rows at once, so whatever an earlier step left selected is
        // cleared and a command acts on this row alone.
        ListView_SetItemState(list_, -1, 0, LVIS_SELECTED);
        int row = Row(name);
        ASSERT_GE(row, 0) << name;
        ListView_SetItemState(list_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The selection mark is separate from the selected and focused states and does not follow
        // them when they are set by message.
        ListView_SetSelectionMark(list_, row);
    }
    // A right click on the row's Data cell, the chooser answering its menu.
    void ChooseFromRowMenu(const std::string& name, UINT command) {
        SelectOnly(name);
        POINT cell = ListCellCentre(list_, Row(name), 1);
        LPARAM at = MAKELPARAM(cell.x, cell.y);
        // Must exist before the messages are pumped: the menu runs its own loop, and the pump
        // would not return until something answered it.
        MenuChooser chooser(command);
        // Press and release are both queued before either is handled, because the list control may
        // wait for the release while still handling the press.
        PostMessageA(list_, WM_RBUTTONDOWN, MK_RBUTTON, at);
        PostMessageA(list_, WM_RBUTTONUP, 0, at);
        host::PumpPending();
        // Without this check a menu that never opened would only show up as a puzzling difference
        // in the database.
        EXPECT_TRUE(chooser.shown());
    }
    // The Delete key as the keyboard sends it: press, then release.
    void PressDelete(const std::string& name) {
        SelectOnly(name);
        // The low word is a repeat count of 1 and 0x53 is the scan code of Delete. The release
        // below also sets the two top bits: key was down, key is going up.
        SendMessageA(list_, WM_KEYDOWN, VK_DELETE, 0x00530001);
        SendMessageA(list_, WM_KEYUP, VK_DELETE, static_cast<LPARAM>(0xC0530001u));
        host::PumpPending();
    }

    HWND window_ = nullptr;
    HWND list_ = nullptr;
};

}  // namespace

TEST_F(ExactNameRowsTest, EachOfTwoNamesDifferingInCaseKeepsItsOwnRow) {
    hostcall::WriteByte(0, "M", "Key", 1);
    hostcall::WriteByte(0, "M", "key", 2);
    hostcall::WriteWord(0, "M", "num", 5);
    // The same name in another module, and below under another contact, gives a change sent to the
    // wrong place somewhere to show.
    hostcall::WriteByte(0, "Other", "Key", 3);
    hostcall::WriteByte(hostcall::AddContact(), "M", "key", 4);
    ShowModule();
    ASSERT_EQ(Shown(), (Lines{"Key|0x01 (1)|BYTE", "key|0x02 (2)|BYTE", "num|0x0005 (5)|WORD"}));
    // What the database holds outside module M of the NULL contact never changes.
    Lines outside;
    // Keeps the lines that do not begin with "0|M|". The match is anchored at the start, so a
    // contact whose handle merely ends in 0 is kept too.
    for (const std::string& line : WholeDatabase())
        if (line.compare(0, 4, "0|M|") != 0) outside.push_back(line);

    struct Step {
        const char* label;
        std::function<void()> act;
        Lines database;     // module M of the NULL contact afterwards, "name type value"
        Lines rows;         // the list afterwards, "name|data|type"
    };
    // The steps build on one another: each starts from the state the one before it left, so moving
    // or dropping one changes what the later ones must expect. In the database column the type is
    // a number: 1 BYTE, 2 WORD, 4 DWORD, 255 STRING. Converting Key from BYTE to WORD therefore
    // turns "Key 1 7" into "Key 2 7", and its row from 0x07 to 0x0007.
    const Step steps[] = {
        {"another plug-in changes Key",
         [] { hostcall::WriteByte(0, "M", "Key", 7); },
         {"Key 1 7", "key 1 2", "num 2 5"},
         {"Key|0x07 (7)|BYTE", "key|0x02 (2)|BYTE", "num|0x0005 (5)|WORD"}},
        {"another plug-in changes key",
         [] { hostcall::WriteByte(0, "M", "key", 9); },
         {"Key 1 7", "key 1 9", "num 2 5"},
         {"Key|0x07 (7)|BYTE", "key|0x09 (9)|BYTE", "num|0x0005 (5)|WORD"}},
        {"Key converted to WORD from its menu",
         [this] { ChooseFromRowMenu("Key", ID_SETTING_CONVERT_WORD); },
         {"Key 2 7", "key 1 9", "num 2 5"},
         {"Key|0x0007 (7)|WORD", "key|0x09 (9)|BYTE", "num|0x0005 (5)|WORD"}},
        {"key converted to DWORD from its menu",
         [this] { ChooseFromRowMenu("key", ID_SETTING_CONVERT_DWORD); },
         {"Key 2 7", "key 4 9", "num 2 5"},
         {"Key|0x0007 (7)|WORD", "key|0x00000009 (9)|DWORD", "num|0x0005 (5)|WORD"}},
        {"another plug-in adds Num beside num",
         [] { hostcall::WriteWord(0, "M", "Num", 6); },
         {"Key 2 7", "Num 2 6", "key 4 9", "num 2 5"},
         {"Key|0x0007 (7)|WORD", "Num|0x0006 (6)|WORD", "key|0x00000009 (9)|DWORD", "num|0x0005 (5)|WORD"}},
        {"another plug-in changes num, then Num",
         [] {
             // Two writes in one step, with different values: if the names were taken as one, the
             // 9 meant for Num would overwrite the 8 in num's row.
             hostcall::WriteWord(0, "M", "num", 8);
             hostcall::WriteWord(0, "M", "Num", 9);
         },
         {"Key 2 7", "Num 2 9", "key 4 9", "num 2 8"},
         {"Key|0x0007 (7)|WORD", "Num|0x0009 (9)|WORD", "key|0x00000009 (9)|DWORD", "num|0x0008 (8)|WORD"}},
        {"num converted to STRING from its menu",
         [this] { ChooseFromRowMenu("num", ID_SETTING_CONVERT_STRING); },
         {"Key 2 7", "Num 2 9", "key 4 9", "num 255 8"},
         {"Key|0x0007 (7)|WORD", "Num|0x0009 (9)|WORD", "key|0x00000009 (9)|DWORD", "num|\"8\"|STRING"}},
        {"Num deleted with the Delete key",
         [this] { PressDelete("Num"); },
         {"Key 2 7", "key 4 9", "num 255 8"},
         {"Key|0x0007 (7)|WORD", "key|0x00000009 (9)|DWORD", "num|\"8\"|STRING"}},
        {"another plug-in deletes key",
         [] { hostcall::Delete(0, "M", "key"); },
         {"Key 2 7", "num 255 8"},
         {"Key|0x0007 (7)|WORD", "num|\"8\"|STRING"}},
        {"another plug-in adds key again, then Key is deleted from its menu",
         [this] {
             // Brings the neighbour back just before the deletion, so that both spellings exist
             // when the menu command picks its target.
             hostcall::WriteByte(0, "M", "key", 1);
             ChooseFromRowMenu("Key", ID_SETTING_DELETE);
         },
         {"key 1 1", "num 255 8"},
         {"key|0x01 (1)|BYTE", "num|\"8\"|STRING"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.act();
        // Both sides are sorted because a conversion may delete a setting and write it anew, which
        // changes its place in the host's order.
        EXPECT_EQ(Sorted(hostcall::Contents(0, "M")), Sorted(step.database));
        Lines nowOutside;
        for (const std::string& line : WholeDatabase())
            if (line.compare(0, 4, "0|M|") != 0) nowOutside.push_back(line);
        // Catches a write or deletion that reached the right name in the wrong module or contact.
        EXPECT_EQ(nowOutside, outside);
        EXPECT_EQ(Shown(), step.rows);
    }
}

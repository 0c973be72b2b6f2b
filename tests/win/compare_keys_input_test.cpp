// The compare window under real keys through the input queue: Ctrl+D in the
// main window opens it, Ctrl+Right and Ctrl+Left in its list copy the
// selected row, and the filter box takes typed characters. These take the
// keyboard and the foreground, which every program on the desktop shares.
#include <string>
#include <vector>

#include "tests/support/main_window_fixture.h"
#include "tests/win/compare_controls.h"

using namespace compare_controls;

namespace {

const char kCaption[] = "Compare Settings";
enum { kModule = 1, kSetting = 2 };

class CompareKeysTest : public MainWindowTest {
protected:
    static void Tap(WORD key) {
        KeyDown(key);
        KeyUp(key);
    }

    static void CtrlTap(WORD key) {
        KeyDown(VK_CONTROL);
        Tap(key);
        KeyUp(VK_CONTROL);
        host::PumpPending();
    }

    // The keys go to this control of this window.
    static void Focus(HWND window, HWND control) {
        SetForegroundWindow(window);
        SetFocus(control);
        host::PumpPending();
    }

    static HWND Rows(HWND window) { return GetDlgItem(window, IDC_CMP_LIST); }

    // The settings named by the rows, in the order shown.
    static std::vector<std::string> Names(HWND window) {
        std::vector<std::string> names;
        for (int row = 0; row < ListView_GetItemCount(Rows(window)); ++row)
            names.push_back(ListCell(Rows(window), row, kSetting));
        return names;
    }

    // Makes the row of this setting the only one selected, and the focused one.
    static bool SelectRow(HWND window, const std::string& setting) {
        HWND list = Rows(window);
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            if (ListCell(list, row, kSetting) != setting) continue;
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            return true;
        }
        return false;
    }

    // The database as it was, with these lines replaced, removed ("" as the new line) or added ("" as the old).
    static std::vector<std::string> Changed(std::vector<std::string> lines,
                                            const std::vector<std::pair<std::string, std::string>>& changes) {
        for (const auto& change : changes) {
            if (!change.first.empty()) lines.erase(std::remove(lines.begin(), lines.end(), change.first), lines.end());
            if (!change.second.empty()) lines.push_back(change.second);
        }
        return Sorted(lines);
    }
};

}  // namespace

TEST_F(CompareKeysTest, CtrlDOpensItCtrlArrowsCopyAndTypingFilters) {
    HostContact alice = hostcall::AddContact();
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(alice, "Protocol", "p", "ICQ");
    hostcall::WriteString(bob, "Protocol", "p", "ICQ");
    hostcall::WriteByte(alice, "M", "a", 1);
    hostcall::WriteByte(alice, "M", "b", 2);
    hostcall::WriteByte(alice, "M", "d", 3);
    hostcall::WriteByte(bob, "M", "a", 5);
    hostcall::WriteString(bob, "M", "c", "x");
    hostcall::WriteByte(bob, "M", "e", 9);
    HWND main = OpenFilled();
    ASSERT_NE(main, nullptr);

    Focus(main, GetDlgItem(main, IDC_TREE));
    CtrlTap('D');
    HWND window = nullptr;
    ASSERT_TRUE(host::PumpUntil([&] { return (window = FindDialog(kCaption)) != nullptr; }, kWait));
    EXPECT_EQ(GetWindow(window, GW_OWNER), main);

    ChooseContact(window, IDC_CMP_LEFT_CONTACT, alice);
    ChooseContact(window, IDC_CMP_RIGHT_CONTACT, bob);
    Click(window, IDC_CMP_RUN);
    ASSERT_TRUE(host::PumpUntil(
        [&] { return host::RunningPluginThreads() == 0 && IsWindowEnabled(GetDlgItem(window, IDC_CMP_SAVE)); },
        kWait));
    host::PumpPending();
    ASSERT_EQ(Names(window), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    struct Case {
        const char* what;
        const char* setting;
        WORD key;
        std::pair<std::string, std::string> change;
        std::vector<std::string> rowsAfter;
    };
    const std::string left = std::to_string(alice) + " M ";
    const std::string right = std::to_string(bob) + " M ";
    const Case cases[] = {
        {"Ctrl+Right copies the left value over the right one", "a", VK_RIGHT, {right + "a 1 5", right + "a 1 1"},
         {"b", "c", "d", "e"}},
        {"Ctrl+Left copies a setting only on the right to the left", "c", VK_LEFT, {"", left + "c 255 x"},
         {"b", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> before = Database();
        ASSERT_TRUE(SelectRow(window, c.setting));
        Focus(window, Rows(window));
        CtrlTap(c.key);
        EXPECT_EQ(Database(), Changed(before, {c.change}));
        EXPECT_TRUE(host::PumpUntil([&] { return Names(window) == c.rowsAfter; }, kWait));
    }

    // Typed into the filter box, a character at a time; Backspace takes it back.
    std::vector<std::string> before = Database();
    Focus(window, GetDlgItem(window, IDC_CMP_FILTER));
    Tap('E');
    EXPECT_TRUE(host::PumpUntil([&] { return Names(window) == std::vector<std::string>{"e"}; }, kWait));
    Tap(VK_BACK);
    EXPECT_TRUE(host::PumpUntil([&] { return Names(window) == (std::vector<std::string>{"b", "d", "e"}); }, kWait));
    EXPECT_EQ(Database(), before);
}

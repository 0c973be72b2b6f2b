// The plug-in's page in our host's options dialog.
#include <windows.h>
#include <commctrl.h>

#include "host/app.h"
#include "host/services.h"
#include "res/resource.h"
#include "tests/support/host_fixture.h"
#include "tests/support/win_host.h"

namespace {

// Drives the plug-in's options page as a user would and reads the results back from module
// "Korvane" of the NULL contact. A test opens the page with OpenPage, changes controls by message,
// and presses one of the dialog's buttons through Press. Values reach the database on Apply or OK,
// while Cancel drops them. Apply leaves the dialog open, and OK and Cancel close it.
class OptionsTest : public WinHostTest {
protected:
    void SetUp() override { StartWith({KorvaneDllPath()}); }
    void TearDown() override {
        // A test that ends with Apply leaves the dialog open, so it is destroyed before the host
        // fixture's own teardown. After OK or Cancel the handle is null and this does nothing.
        if (host::OptionsDialog()) DestroyWindow(host::OptionsDialog());
        WinHostTest::TearDown();
    }

    HWND OpenPage() {
        // ASSERT cannot be used in a function that returns a value, so failures are only recorded
        // here and each test checks the returned handle itself.
        EXPECT_NE(host::OpenOptionsDialog(), nullptr);
        HWND page = host::OptionsPageWindow("Korvane");
        EXPECT_NE(page, nullptr);
        return page;
    }
    static bool Checked(HWND page, int control) { return IsDlgButtonChecked(page, control) == BST_CHECKED; }
    static std::string Text(HWND page, int control) {
        char text[4096] = "";
        GetDlgItemTextA(page, control, text, sizeof text);
        return text;
    }
    static void Press(int button) {
        SendMessageA(host::OptionsButton(button), BM_CLICK, 0, 0);
        host::PumpPending();
    }
    // Gives the number alone and drops the result code; whether a setting exists has to be checked
    // through Get's result.
    static uint32_t Stored(const char* key) { return hostcall::Get(0, "Korvane", key).number; }
};

}  // namespace

TEST_F(OptionsTest, PageStandsUnderPluginsAndShowsAFreshDatabasesDefaults) {
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Page 0 is read next, so the test stops here if the count is wrong.
    ASSERT_EQ(host::OptionsPageCount(), 1);
    EXPECT_EQ(host::OptionsPageGroup(0), "Plugins");
    EXPECT_FALSE(Checked(page, IDC_OPT_EXPAND_SETTINGS));
    EXPECT_TRUE(Checked(page, IDC_OPT_USE_KNOWN_MODULES));
    EXPECT_TRUE(Checked(page, IDC_OPT_WARN_ON_DELETE));
    EXPECT_FALSE(Checked(page, IDC_OPT_USE_POPUPS));
    EXPECT_EQ(Text(page, IDC_OPT_POPUP_DELAY), "4");
    EXPECT_EQ(SendDlgItemMessageA(page, IDC_OPT_POPUP_COLOUR, 0x1001, 0, 0), 0x000000FF);
    EXPECT_EQ(Text(page, IDC_OPT_CORE_MODULES), hostcall::Get(0, "Korvane", "CoreModules").bytes);
    // Comparing with the stored list would also pass if both were empty; this fragment proves
    // there is a list.
    EXPECT_NE(Text(page, IDC_OPT_CORE_MODULES).find("CList CListGroups"), std::string::npos);
    // Filling the controls when the page opens must not count as a change.
    EXPECT_FALSE(IsWindowEnabled(host::OptionsButton(host::kOptionsApply)));
}

TEST_F(OptionsTest, ApplyIsEnabledByAChangeAndWritesEverySetting) {
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Checked and unchecked again: Apply is enabled though every value is as it was.
    SendDlgItemMessageA(page, IDC_OPT_USE_POPUPS, BM_CLICK, 0, 0);
    SendDlgItemMessageA(page, IDC_OPT_USE_POPUPS, BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(host::OptionsButton(host::kOptionsApply)));
    // A non-zero result means the setting is absent: the page shows defaults that are not in the
    // database until Apply.
    for (const char* key : {"ExpandSettingsOnOpen", "UsePopUps", "PopupDelay", "PopupColour", "WarnOnDelete",
                            "UseKnownModList"})
        EXPECT_NE(hostcall::Get(0, "Korvane", key).result, 0) << key;
    Press(host::kOptionsApply);
    EXPECT_FALSE(IsWindowEnabled(host::OptionsButton(host::kOptionsApply)));
    struct Expected { const char* key; uint8_t type; uint32_t number; };
    // Apply writes all six, including those the user never touched, each with its own type: bytes
    // for the check boxes, a word for the delay and a dword for the colour.
    const Expected expected[] = {
        {"ExpandSettingsOnOpen", kTypeByte, 0}, {"WarnOnDelete", kTypeByte, 1}, {"UseKnownModList", kTypeByte, 1},
        {"UsePopUps", kTypeByte, 0},            {"PopupDelay", kTypeWord, 4},   {"PopupColour", kTypeDword, 0xFF},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        hostcall::Copy stored = hostcall::Get(0, "Korvane", e.key);
        EXPECT_EQ(stored.result, 0);
        EXPECT_EQ(stored.type, e.type);
        EXPECT_EQ(stored.number, e.number);
    }
}

TEST_F(OptionsTest, EmptiedModuleListKeepsTheStoredOneAndOkApplies) {
    std::string stored = hostcall::Get(0, "Korvane", "CoreModules").bytes;
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    SetDlgItemTextA(page, IDC_OPT_CORE_MODULES, "");
    // 300 does not fit in a byte, which would keep only 44, so reading 300 back shows the delay is
    // stored at full width.
    SetDlgItemTextA(page, IDC_OPT_POPUP_DELAY, "300");
    Press(IDOK);
    EXPECT_EQ(host::OptionsDialog(), nullptr);
    // The emptied list is passed over, yet the delay changed in the same step is still saved.
    EXPECT_EQ(hostcall::Get(0, "Korvane", "CoreModules").bytes, stored);
    EXPECT_EQ(Stored("PopupDelay"), 300u);
}

TEST_F(OptionsTest, ChangedModuleListAndTimeoutAreStored) {
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    // The list mixes a comma, spaces and one backslash, written doubled in the source, and must be
    // stored exactly as typed.
    SetDlgItemTextA(page, IDC_OPT_CORE_MODULES, "Alpha, Beta\\ Gamma");
    // Zero is a valid delay and is stored as such, not replaced by the default of 4.
    SetDlgItemTextA(page, IDC_OPT_POPUP_DELAY, "0");
    // The colour's three low bytes all differ, so a swapped order would show in the stored number.
    SendDlgItemMessageA(page, IDC_OPT_POPUP_COLOUR, 0x1000, 0, 0x00123456);
    SendDlgItemMessageA(page, IDC_OPT_EXPAND_SETTINGS, BM_CLICK, 0, 0);
    Press(host::kOptionsApply);
    EXPECT_EQ(hostcall::Get(0, "Korvane", "CoreModules").bytes, "Alpha, Beta\\ Gamma");
    EXPECT_EQ(Stored("PopupDelay"), 0u);
    EXPECT_EQ(Stored("PopupColour"), 0x00123456u);
    EXPECT_EQ(Stored("ExpandSettingsOnOpen"), 1u);
}

TEST_F(OptionsTest, CancelWritesNothing) {
    HWND page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Gives Cancel a pending change to drop.
    SendDlgItemMessageA(page, IDC_OPT_USE_POPUPS, BM_CLICK, 0, 0);
    Press(IDCANCEL);
    EXPECT_EQ(host::OptionsDialog(), nullptr);
    // The setting must still be absent, not merely stored with its old value.
    EXPECT_NE(hostcall::Get(0, "Korvane", "UsePopUps").result, 0);
}

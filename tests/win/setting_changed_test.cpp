// The setting-changed handler of the plug-in's own code, loaded by our host as
// it loads the DLL: the settings list following writes and deletes, the watch
// window following watched settings, the pop-ups, and the host's pop-up
// service. Writes go through the host, from this thread and from others.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/known_modules.h"
#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "ui/main/list_follow.h"
#include "ui/main/main_window.h"
#include "watch/popup.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"


namespace {

const char kWatchCaption[] = "Watched Database Variables";
const unsigned kStressWait = 100000;   // below the test runner's own limit


// Each row as its cells joined by '|', the first columns only.
std::vector<std::string> Rows(HWND list, int columns) {
    std::vector<std::string> rows;
    int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string row = ListCell(list, i, 0);
        for (int c = 1; c < columns; ++c) row += "|" + ListCell(list, i, c);
        rows.push_back(row);
    }
    return rows;
}

// Runs the work on a thread of its own while this thread carries out what it
// sends to the windows. False when it did not end in time.
bool RunOnAnotherThread(std::function<void()> work, unsigned milliseconds = kWait) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work, done] {
        work();
        *done = true;
    });
    bool finished = host::PumpUntil([&] { return done->load(); }, milliseconds);
    if (finished) {
        thread.join();
    } else {
        thread.detach();
    }
    host::PumpPending();
    return finished;
}

std::string Message(const char* module, const char* setting, const std::string& value) {
    return std::string("Database Setting Changed: \nModule: \"") + module + "\" , Setting: \"" + setting +
           "\"\nNew Value: " + value;
}

// The plug-in's code runs in this program, started by the host as the DLL is.
class SettingChangedTest : public PluginInProcessTest {
protected:

    // The main window, filled, showing this module of this contact.
    HWND ShowModule(HostContact contact, const char* module) {
        HWND window = gPlugin.mainWindow ? gPlugin.mainWindow : OpenFilled();
        if (!window) return nullptr;
        SearchResult jump = {};
        jump.contact = contact;
        lstrcpynA(jump.module, module, sizeof jump.module);
        SendMessageA(window, WM_JUMPTOSETTING, reinterpret_cast<WPARAM>(&jump), 0);
        return window;
    }
    static std::vector<std::string> Shown(HWND mainWindow) { return Rows(GetDlgItem(mainWindow, IDC_SETTINGS), 3); }
    // Changes of other threads reach the list in batches: the rows once the
    // window has applied them (or as they are when the time is up).
    static std::vector<std::string> ShownOnceApplied(HWND mainWindow, const std::vector<std::string>& expected) {
        host::PumpUntil([&] { return Shown(mainWindow) == expected; }, kWait);
        return Shown(mainWindow);
    }
    // A setting's pop-ups come at most once a second: after this pause its
    // next change is a single change again, raised at once.
    static void PausePopups() { host::PumpUntil([] { return false; }, kPopupSpacingMs + 50); }

    // The watch window through "&View all"; the main window is closed again
    // unless it was open before.
    HWND OpenWatches() {
        bool wasOpen = gPlugin.mainWindow != nullptr;
        HWND mainWindow = wasOpen ? gPlugin.mainWindow : Open();
        if (!mainWindow) return nullptr;
        PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
        HWND window = nullptr;
        EXPECT_TRUE(host::PumpUntil([&] { return (window = FindDialog(kWatchCaption)) != nullptr; }, kWait));
        if (!wasOpen) Close(mainWindow);
        return window;
    }
    // Sorted: the window keeps rows of one contact in no particular order.
    static std::vector<std::string> Watched(HWND watchWindow) {
        std::vector<std::string> rows = Rows(GetDlgItem(watchWindow, IDC_WATCH_LIST), 5);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static void UsePopUps(int on) {
        if (on < 0) {
            hostcall::Delete(0, "Korvane", "UsePopUps");
        } else {
            hostcall::WriteByte(0, "Korvane", "UsePopUps", static_cast<uint8_t>(on));
        }
        host::ClearPopupsShown();
    }
    static std::vector<std::string> PopupMessages() {
        std::vector<std::string> messages;
        for (const host::PopupShown& shown : host::PopupsShown()) messages.push_back(shown.message);
        return messages;
    }
};

// What the user-interface thread does in the stress test, one step per
// message to its window: the "Watch" command's toggle (remove the watch
// found, or add one, then refill) and a write of its own.
struct Churn {
    static const UINT kStep = WM_APP + 1;
    HWND list = nullptr;
    int writes = 0;
    int toggles = 0;

    HWND Start() {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.lpszClassName = "KorvaneTestChurn";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowA("KorvaneTestChurn", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (window) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return window;
    }
    // Sixteen watches go on and off in turn: the list keeps growing by new
    // slots, and its array moves each time it passes a multiple of 32.
    void Step() {
        std::string setting = "c" + std::to_string(toggles % 16);
        int found = FindWatch(0, "Churn", setting.c_str());
        if (found != kNoWatch) {
            RemoveWatch(found);
        } else {
            AddWatch(0, "Churn", setting.c_str());
        }
        ++toggles;
        FillWatchWindow(list);
        hostcall::WriteDword(0, "Stress", "ui", static_cast<uint32_t>(++writes));
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        Churn* churn = reinterpret_cast<Churn*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (message != kStep || !churn) return DefWindowProcA(window, message, wParam, lParam);
        churn->Step();
        return 0;
    }
};

// A pop-up record as a plug-in hands it to the service.
PopupRecord Record(const char* title, const char* message, int32_t timeout) {
    PopupRecord record = {};
    record.contact = 7;
    lstrcpynA(record.title, title, sizeof record.title);
    lstrcpynA(record.message, message, sizeof record.message);
    record.background = 0x00123456;
    record.textColour = 0x00FFFFFF;
    record.timeout = timeout;
    return record;
}

}  // namespace

TEST_F(SettingChangedTest, SettingsListFollowsWritesAndDeletesFromAnyThread) {
    struct Step {
        const char* label;
        std::function<void(HostContact)> change;
        std::vector<std::string> rows;      // name|data|type after the change
    };
    const std::vector<Step> steps = {
        {"new setting",
         [](HostContact c) { hostcall::WriteDword(c, "M", "beta", 0xFFFFFFFFu); },
         {"alpha|0x01 (1)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|\"g\"|STRING"}},
        {"new value",
         [](HostContact c) { hostcall::WriteByte(c, "M", "alpha", 200); },
         {"alpha|0xC8 (200)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|\"g\"|STRING"}},
        {"new type: delete, then write",
         [](HostContact c) {
             hostcall::Delete(c, "M", "gamma");
             hostcall::WriteWord(c, "M", "gamma", 5);
         },
         {"alpha|0xC8 (200)|BYTE", "beta|0xFFFFFFFF (-1)|DWORD", "gamma|0x0005 (5)|WORD"}},
        {"deleted",
         [](HostContact c) { hostcall::Delete(c, "M", "beta"); },
         {"alpha|0xC8 (200)|BYTE", "gamma|0x0005 (5)|WORD"}},
        {"another contact's, another module's and the NULL contact's changes",
         [](HostContact c) {
             HostContact other = hostcall::AddContact();
             hostcall::WriteByte(other, "M", "alpha", 9);
             hostcall::WriteByte(other, "M", "new", 9);
             hostcall::WriteByte(c, "N", "new", 9);
             hostcall::WriteByte(0, "M", "new", 9);
             hostcall::Delete(0, "M", "gamma");
             hostcall::Delete(c, "N", "new");
         },
         {"alpha|0xC8 (200)|BYTE", "gamma|0x0005 (5)|WORD"}},
    };
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "writes on another thread" : "writes on the window's thread");
        HostContact contact = hostcall::AddContact();
        hostcall::WriteByte(contact, "M", "alpha", 1);
        hostcall::WriteString(contact, "M", "gamma", "g");
        hostcall::WriteByte(0, "M", "gamma", 1);
        if (gPlugin.mainWindow) Close(gPlugin.mainWindow);
        HWND window = ShowModule(contact, "M");
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(Shown(window), (std::vector<std::string>{"alpha|0x01 (1)|BYTE", "gamma|\"g\"|STRING"}));
        for (const Step& step : steps) {
            SCOPED_TRACE(step.label);
            if (elsewhere) {
                std::function<void(HostContact)> change = step.change;
                ASSERT_TRUE(RunOnAnotherThread([change, contact] { change(contact); }));
            } else {
                step.change(contact);
            }
            EXPECT_EQ(elsewhere ? ShownOnceApplied(window, step.rows) : Shown(window), step.rows);
        }
    }
}

TEST_F(SettingChangedTest, DeleteRemovesTheRowOfExactlyThatName) {
    hostcall::WriteByte(0, "M", "key", 1);
    hostcall::WriteByte(0, "M", "Key", 2);
    HWND window = ShowModule(0, "M");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Shown(window).size(), 2u);
    hostcall::Delete(0, "M", "Key");
    EXPECT_EQ(Shown(window), (std::vector<std::string>{"key|0x01 (1)|BYTE"}));
}

TEST_F(SettingChangedTest, PopupMessageShowsTheValueReadNowByType) {
    struct Case {
        const char* setting;
        std::function<void()> write;
        const char* value;          // none: no pop-up
    } cases[] = {
        {"byte", [] { hostcall::WriteByte(0, "Mod", "byte", 200); }, "(BYTE) 200"},
        {"word", [] { hostcall::WriteWord(0, "Mod", "word", 65535); }, "(WORD) 65535"},
        {"dword", [] { hostcall::WriteDword(0, "Mod", "dword", 255); }, "(DWORD) 0xFF"},
        {"big", [] { hostcall::WriteDword(0, "Mod", "big", 0xFFFFFFFFu); }, "(DWORD) 0xFFFFFFFF"},
        {"text", [] { hostcall::WriteString(0, "Mod", "text", "abc"); }, "\"abc\""},
        {"blob", [] { hostcall::WriteBlob(0, "Mod", "blob", "ab"); }, nullptr},
    };
    for (const Case& c : cases) {
        hostcall::WriteByte(0, "Mod", c.setting, 1);
        ASSERT_EQ(AddWatch(0, "Mod", c.setting), 1);
    }
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        PausePopups();
        host::ClearPopupsShown();
        c.write();
        std::vector<std::string> messages = PopupMessages();
        if (!c.value) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], Message("Mod", c.setting, c.value));
    }
    // A text longer than the message holds is cut, never overrun.
    PausePopups();
    host::ClearPopupsShown();
    hostcall::WriteString(0, "Mod", "text", std::string(5000, 'x').c_str());
    ASSERT_EQ(PopupMessages().size(), 1u);
    EXPECT_EQ(PopupMessages()[0].size(), kPopupTextSize - 1);
}

TEST_F(SettingChangedTest, PopupMessageFormatGoesThroughTheLanguagePack) {
    const std::string english = Message("%s", "%s", "(BYTE) %d");
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    UsePopUps(1);
    host::AddTranslation(english.c_str(), "Geaendert: %s / %s = %d");
    hostcall::WriteByte(0, "Mod", "s", 7);
    host::ClearTranslations();
    // A translation asking for other arguments would read past them: the English one is used.
    host::AddTranslation(english.c_str(), "Geaendert: %s / %d = %s");
    PausePopups();
    hostcall::WriteByte(0, "Mod", "s", 8);
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{"Geaendert: Mod / s = 7", Message("Mod", "s", "(BYTE) 8")}));
}

TEST_F(SettingChangedTest, PopupTimeoutAndColourFollowThePreferences) {
    struct Case {
        const char* label;
        int delay;                  // -1: missing
        int64_t colour;             // -1: missing
        int32_t timeout;
        uint32_t background;
    } cases[] = {
        {"nothing stored", -1, -1, 3, 0x000000FF},
        {"no timeout", 0, 0x0000FF00, -1, 0x0000FF00},
        {"300 seconds", 300, 0x00FFFFFF, 300, 0x00FFFFFF},
        {"black", 4, 0, 4, 0},
    };
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.delay < 0) hostcall::Delete(0, "Korvane", "PopupDelay");
        else hostcall::WriteWord(0, "Korvane", "PopupDelay", static_cast<uint16_t>(c.delay));
        if (c.colour < 0) hostcall::Delete(0, "Korvane", "PopupColour");
        else hostcall::WriteDword(0, "Korvane", "PopupColour", static_cast<uint32_t>(c.colour));
        PausePopups();
        host::ClearPopupsShown();
        hostcall::WriteByte(0, "Mod", "s", 2);
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].timeout, c.timeout);
        EXPECT_EQ(shown[0].background, c.background);
        EXPECT_EQ(shown[0].textColour, 0u);
        EXPECT_EQ(shown[0].contact, 0u);
        EXPECT_NE(shown[0].icon, nullptr);
    }
}

TEST_F(SettingChangedTest, PopupTitleNamesTheContact) {
    host::LoadProtocol("ICQ");
    host::AddTranslation("Settings", "Reglages");
    HostContact withProtocol = hostcall::AddContact();
    hostcall::WriteString(withProtocol, "Protocol", "p", "ICQ");
    hostcall::WriteString(withProtocol, "ICQ", "Nick", "Bob");
    HostContact unloaded = hostcall::AddContact();
    hostcall::WriteString(unloaded, "Protocol", "p", "Gone");
    hostcall::WriteString(unloaded, "CList", "MyHandle", "Ann");
    struct Case {
        const char* label;
        HostContact contact;
        const char* title;
    } cases[] = {
        {"NULL contact", 0, "Reglages"},
        {"contact with its protocol", withProtocol, "Bob (ICQ)"},
        {"protocol not loaded: the name alone", unloaded, "Ann"},
    };
    for (const Case& c : cases) {
        hostcall::WriteByte(c.contact, "Mod", "s", 1);
        ASSERT_EQ(AddWatch(c.contact, "Mod", "s"), 1);
    }
    UsePopUps(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host::ClearPopupsShown();
        hostcall::WriteByte(c.contact, "Mod", "s", 2);
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, c.title);
        EXPECT_EQ(shown[0].contact, c.contact);
    }
}

TEST_F(SettingChangedTest, PopupsNeedUsePopUpsWithTheWatchWindowOpenOrClosed) {
    hostcall::WriteByte(0, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    struct Case {
        int usePopUps;              // -1: missing
        bool watchWindow;
        size_t popups;
    } cases[] = {
        {-1, false, 0}, {0, false, 0}, {1, false, 1}, {-1, true, 0}, {0, true, 0}, {1, true, 1},
    };
    uint8_t value = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("UsePopUps ") + std::to_string(c.usePopUps) +
                     (c.watchWindow ? ", watch window open" : ", watch window closed"));
        HWND watchWindow = gPlugin.watchWindow;
        if (c.watchWindow && !watchWindow) watchWindow = OpenWatches();
        if (!c.watchWindow && watchWindow) PostCommandAndPump(watchWindow, ID_WATCH_EXIT);
        UsePopUps(c.usePopUps);
        PausePopups();
        hostcall::WriteByte(0, "Mod", "s", ++value);
        EXPECT_EQ(host::PopupsShown().size(), c.popups);
        if (c.watchWindow) {
            ASSERT_NE(gPlugin.watchWindow, nullptr);
            char row[64];
            wsprintfA(row, "NULL|Mod|s|BYTE|0x%02X (%u)", value, value);
            EXPECT_EQ(Watched(gPlugin.watchWindow), (std::vector<std::string>{row}));
        }
    }
}

TEST_F(SettingChangedTest, WholeModuleWatchReactsToEverySettingOfThatContactOnly) {
    HostContact contact = hostcall::AddContact();
    HostContact other = hostcall::AddContact();
    hostcall::WriteByte(contact, "Mod", "a", 1);
    ASSERT_EQ(AddWatch(contact, "Mod", nullptr), 1);
    hostcall::WriteByte(other, "Single", "x", 1);
    ASSERT_EQ(AddWatch(other, "Single", "x"), 1);
    UsePopUps(1);

    hostcall::WriteByte(contact, "Mod", "a", 2);
    hostcall::WriteString(contact, "Mod", "new", "n");
    hostcall::WriteByte(other, "Mod", "a", 3);          // another contact's module
    hostcall::WriteByte(0, "Mod", "a", 3);              // the NULL contact's
    hostcall::WriteByte(contact, "Other", "a", 3);      // another module
    hostcall::WriteByte(contact, "Single", "x", 3);     // the watched setting of another contact
    hostcall::WriteByte(other, "Single", "y", 3);       // a neighbour of a watched setting
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "a", "(BYTE) 2"),
                                                         Message("Mod", "new", "\"n\"")}));
}

TEST_F(SettingChangedTest, WatchWindowIsRefilledOnlyForWatchedSettings) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    ASSERT_EQ(AddWatch(0, "Mod", "b"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    RemoveWatch(1);                                     // the window still shows b
    hostcall::WriteByte(0, "Mod", "b", 2);              // not watched any more: no refill
    hostcall::WriteByte(0, "Mod", "c", 2);
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x01 (1)", "NULL|Mod|b|BYTE|0x01 (1)"}));
    hostcall::WriteByte(0, "Mod", "a", 3);
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x03 (3)"}));
    EXPECT_TRUE(host::PopupsShown().empty()) << "UsePopUps is missing";
}

TEST_F(SettingChangedTest, DeletedWatchedSettingGivesNoPopupAndLeavesTheWatchWindow) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    ASSERT_EQ(AddWatch(0, "Mod", "b"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    hostcall::Delete(0, "Mod", "a");
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|b|BYTE|0x01 (1)"}));
}

TEST_F(SettingChangedTest, DeletionInTheShownModuleEndsTheHandling) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    hostcall::WriteByte(0, "Mod", "b", 1);
    ASSERT_EQ(AddWatch(0, "Mod", nullptr), 1);
    HWND mainWindow = ShowModule(0, "Mod");
    ASSERT_NE(mainWindow, nullptr);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    hostcall::Delete(0, "Mod", "a");
    EXPECT_EQ(Shown(mainWindow), (std::vector<std::string>{"b|0x01 (1)|BYTE"}));
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_EQ(Watched(window).size(), 2u) << "the watch window is not refilled";
    // A write in the shown module goes on to the watches.
    hostcall::WriteByte(0, "Mod", "b", 2);
    EXPECT_EQ(Shown(mainWindow), (std::vector<std::string>{"b|0x02 (2)|BYTE"}));
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "b", "(BYTE) 2")}));
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|b|BYTE|0x02 (2)"}));
}

TEST_F(SettingChangedTest, WithoutThePopupServiceNothingIsRaisedAndTheWindowStillFollows) {
    hostcall::WriteByte(0, "Mod", "a", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    host::SetServiceEnabled(host::kPopupService, false);
    hostcall::WriteByte(0, "Mod", "a", 2);
    host::SetServiceEnabled(host::kPopupService, true);
    EXPECT_TRUE(host::PopupsShown().empty());
    EXPECT_TRUE(host::PopupWindows().empty());
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|BYTE|0x02 (2)"}));
}

TEST_F(SettingChangedTest, ChangeOnAnotherThreadReachesWatchWindowAndPopupWindow) {
    hostcall::WriteString(0, "Mod", "a", "one");
    ASSERT_EQ(AddWatch(0, "Mod", "a"), 1);
    HWND window = OpenWatches();
    ASSERT_NE(window, nullptr);
    UsePopUps(1);
    ASSERT_TRUE(RunOnAnotherThread([] { hostcall::WriteString(0, "Mod", "a", "two"); }));
    EXPECT_EQ(Watched(window), (std::vector<std::string>{"NULL|Mod|a|STRING|two"}));
    EXPECT_EQ(PopupMessages(), (std::vector<std::string>{Message("Mod", "a", "\"two\"")}));
    ASSERT_TRUE(host::PumpUntil([] { return host::PopupWindows().size() == 1; }, kWait));
    HWND popup = host::PopupWindows()[0];
    EXPECT_EQ(GetWindowThreadProcessId(popup, nullptr), GetCurrentThreadId()) << "made on the host's thread";
    char title[64] = "";
    GetWindowTextA(popup, title, sizeof title);
    EXPECT_STREQ(title, "Settings");
}

TEST_F(SettingChangedTest, HostPopupWindowShowsItsRecordAndClosesAfterItsTimeout) {
    PopupRecord lasting = Record("Stays", "until clicked", kPopupStays);
    PopupRecord brief = Record("Brief", "one second", 1);
    host::CallService(host::kPopupService, reinterpret_cast<HostWParam>(&lasting), 0);
    host::CallService(host::kPopupService, reinterpret_cast<HostWParam>(&brief), 0);
    std::vector<HWND> windows = host::PopupWindows();
    ASSERT_EQ(windows.size(), 2u);
    host::PopupShown shown;
    ASSERT_TRUE(host::ReadPopupWindow(windows[0], &shown));
    EXPECT_EQ(shown.title, "Stays");
    EXPECT_EQ(shown.message, "until clicked");
    EXPECT_EQ(shown.background, 0x00123456u);
    EXPECT_EQ(shown.textColour, 0x00FFFFFFu);
    EXPECT_EQ(shown.contact, 7u);
    EXPECT_TRUE(IsWindowVisible(windows[0]));

    EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(windows[1]); }, kWait)) << "the brief one closes itself";
    EXPECT_TRUE(IsWindow(windows[0])) << "the lasting one has no timeout";
    PostMessageA(windows[0], WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(host::PumpUntil([&] { return !IsWindow(windows[0]); }, kWait)) << "a click dismisses it";
    EXPECT_TRUE(host::PopupWindows().empty());
    EXPECT_EQ(host::PopupsShown().size(), 2u) << "the record keeps closed pop-ups";
}

// Writers on several threads change settings of the shown, watched module
// and write and delete settings of another watched module, while this thread
// adds and removes watches, refills the watch window and writes too. Nothing
// may hang, and every write must show in the end.
TEST_F(SettingChangedTest, StressWritersOnSeveralThreadsWhileWatchesChange) {
    // Small enough to end in time beside a whole parallel test run.
    const int kWriters = 4;
    const int kRounds = 10;
    const int kSettings = 2;
    const int kSteps = 50;
    for (int w = 0; w < kWriters; ++w)
        for (int s = 0; s < kSettings; ++s)
            hostcall::WriteDword(0, "Stress", ("w" + std::to_string(w) + "s" + std::to_string(s)).c_str(), 0);
    hostcall::WriteDword(0, "Stress", "ui", 0);
    for (int c = 0; c < 16; ++c) hostcall::WriteByte(0, "Churn", ("c" + std::to_string(c)).c_str(), 1);
    ASSERT_EQ(AddWatch(0, "Stress", nullptr), 1);      // every write below is watched throughout
    ASSERT_EQ(AddWatch(0, "Brief", nullptr), 1);
    // Free slots bring the list near its first growth, which then comes while the writers scan it.
    for (int i = 0; i < 26; ++i) {
        ASSERT_EQ(AddWatch(0, "Churn", "c0"), 1);
        RemoveWatch(Watches().count - 1);
    }
    HWND mainWindow = ShowModule(0, "Stress");
    ASSERT_NE(mainWindow, nullptr);
    HWND watchWindow = OpenWatches();
    ASSERT_NE(watchWindow, nullptr);
    UsePopUps(1);
    hostcall::WriteWord(0, "Korvane", "PopupDelay", 1);
    host::ClearPopupsShown();
    const long getsBefore = host::ServiceCallCount("DB/Contact/GetSetting");
    const long freesBefore = host::ServiceCallCount("DB/Contact/FreeVariant");

    // Shared with the threads, which outlive this test if they hang.
    struct Progress {
        std::atomic<int> finished{0};
        std::atomic<bool> paced{false};
        std::atomic<int> lastRound[kWriters];
    };
    auto progress = std::make_shared<Progress>();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([w, progress] {
            std::string prefix = "w" + std::to_string(w);
            // On until the user-interface thread has done all its steps.
            int round = 0;
            while (++round <= kRounds || !progress->paced.load()) {
                for (int s = 0; s < kSettings; ++s)
                    hostcall::WriteDword(0, "Stress", (prefix + "s" + std::to_string(s)).c_str(),
                                         static_cast<uint32_t>(round));
                hostcall::WriteString(0, "Brief", prefix.c_str(), "brief");
                hostcall::Delete(0, "Brief", prefix.c_str());
            }
            progress->lastRound[w] = round - 1;
            ++progress->finished;
        });
    }
    // The user-interface thread's own work, a step at a time: a pacing
    // thread sends each step, and sent messages go before the posted ones
    // the writers leave, so the steps come while the writers run.
    Churn churn;
    churn.list = GetDlgItem(watchWindow, IDC_WATCH_LIST);
    HWND churner = churn.Start();
    ASSERT_NE(churner, nullptr);
    threads.emplace_back([churner, progress, kSteps, kWriters] {
        for (int step = 0; step < kSteps; ++step)
            SendMessageA(churner, Churn::kStep, 0, 0);
        progress->paced = true;
    });
    bool done = host::PumpUntil([&] { return progress->finished.load() == kWriters && progress->paced.load(); },
                                kStressWait);
    DestroyWindow(churner);
    for (std::thread& thread : threads) {
        if (done) {
            thread.join();
        } else {
            thread.detach();
        }
    }
    ASSERT_TRUE(done) << "the writers did not finish: a deadlock";
    // The last batch of the list and the last refill of the watch window come
    // within their periods of the last write.
    host::PumpUntil([] { return false; }, kWatchRefillMs + kFollowBatchMs + 100);
    const int uiWrites = churn.writes;

    // The settings list shows every setting's last value.
    std::vector<std::string> expected;
    char last[64];
    wsprintfA(last, "ui|0x%08X (%d)|DWORD", uiWrites, uiWrites);
    expected.push_back(last);
    for (int w = 0; w < kWriters; ++w)
        for (int s = 0; s < kSettings; ++s)
        {
            char row[64];
            int rounds = progress->lastRound[w].load();
            wsprintfA(row, "w%ds%d|0x%08X (%d)|DWORD", w, s, rounds, rounds);
            expected.push_back(row);
        }
    EXPECT_EQ(Shown(mainWindow), expected);

    // The module watch's rows show the same values after the last refill,
    // and nothing of the deleted settings.
    std::vector<std::string> watched;
    int churnRows = 0;
    for (const std::string& row : Watched(watchWindow)) {
        if (row.compare(0, 11, "NULL|Churn|") == 0) {
            ++churnRows;
        } else {
            watched.push_back(row.substr(5));
        }
    }
    int churnWatches = 0;
    for (int c = 0; c < 16; ++c) churnWatches += FindWatch(0, "Churn", ("c" + std::to_string(c)).c_str()) != kNoWatch;
    EXPECT_EQ(churnRows, churnWatches);
    std::vector<std::string> expectedWatched;
    for (const std::string& row : expected) {
        std::string name = row.substr(0, row.find('|'));
        std::string data = row.substr(row.find("0x"), row.rfind('|') - row.find("0x"));
        expectedWatched.push_back("Stress|" + name + "|DWORD|" + data);
    }
    std::sort(watched.begin(), watched.end());
    std::sort(expectedWatched.begin(), expectedWatched.end());
    EXPECT_EQ(watched, expectedWatched);

    // Pop-ups are paced: some, never more than the writes (none for a deletion).
    size_t writes = static_cast<size_t>(uiWrites);
    for (int w = 0; w < kWriters; ++w) writes += static_cast<size_t>(progress->lastRound[w].load() * (kSettings + 1));
    EXPECT_GE(host::PopupsShown().size(), 1u);
    EXPECT_LE(host::PopupsShown().size(), writes);
    EXPECT_GT(churn.toggles, 1);
    RemoveAllWatches();
    EXPECT_GE(host::ServiceCallCount("DB/Contact/FreeVariant") - freesBefore,
              host::ServiceCallCount("DB/Contact/GetSetting") - getsBefore)
        << "every value read was handed back";
}

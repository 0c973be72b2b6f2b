// A flood of changes to watched settings with pop-ups on and the watch window
// open: four writer threads, over a thousand watched writes a second for ten
// seconds. The pop-ups keep their bounds (one a second per setting, five a
// second in all, one summary a second, twenty windows at most), the last
// change is shown within 1.1 s, the watch window ends on the latest values,
// the host's window keeps answering, and the memory goes back.
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "watch/popup_pacing.h"
#include "watch/watch_list.h"
#include "watch/watch_window.h"

namespace {

const int kWriters = 4;
const int kSettingsEach = 8;
const DWORD kFloodMs = 10000;
const int kLeastWritesPerSecond = 1000;
const DWORD kLastShownWithinMs = 1100;
const DWORD kAnswerWithinMs = 100;
const size_t kMemoryBackWithin = 10u << 20;
const size_t kMostOpen = 20;
const uint32_t kLastValue = 0xF1F1F1F1u;
// The pacing and the host's record of the pop-ups read two clocks.
const DWORD kClockSlackMs = 20;

// The process's private memory (what Wine reports as its pagefile use).
size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

std::string SettingName(int writer, int setting) { return "w" + std::to_string(writer) + "s" + std::to_string(setting); }

// The setting a pop-up's message names; empty for the summary.
std::string SettingOf(const host::PopupShown& shown) {
    const std::string mark = "Setting: \"";
    size_t at = shown.message.find(mark);
    if (at == std::string::npos) return "";
    at += mark.size();
    return shown.message.substr(at, shown.message.find('"', at) - at);
}

class WatchFloodTest : public PluginInProcessTest {};

}  // namespace

TEST_F(WatchFloodTest, PopupsWatchWindowAndHostStayWithinTheirBounds) {
    for (int w = 0; w < kWriters; ++w)
        for (int s = 0; s < kSettingsEach; ++s) hostcall::WriteDword(0, "Flood", SettingName(w, s).c_str(), 0);
    hostcall::WriteString(0, "Quiet", "q", "unchanged");
    ASSERT_EQ(AddWatch(0, "Flood", nullptr), 1);
    hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
    hostcall::WriteWord(0, "Korvane", "PopupDelay", 1);
    HWND mainWindow = Open();
    ASSERT_NE(mainWindow, nullptr);
    PostCommandAndPump(mainWindow, ID_MAIN_WATCHES_VIEW_ALL);
    ASSERT_TRUE(host::PumpUntil([] { return gPlugin.watchWindow != nullptr; }, kWait));
    HWND watchList = GetDlgItem(gPlugin.watchWindow, IDC_WATCH_LIST);
    host::PumpUntil([] { return false; }, 500);
    host::ClearPopupsShown();
    const size_t memoryBefore = PrivateBytes();

    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> writes{0};
        std::atomic<int> writersDone{0};
        std::atomic<DWORD> slowestAnswer{0};
        std::atomic<int> unanswered{0};
        std::atomic<bool> watcherDone{false};
        uint32_t last[kWriters][kSettingsEach] = {};
    };
    auto shared = std::make_shared<Shared>();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([w, shared] {
            for (uint32_t i = 1; !shared->stop.load(); ++i) {
                int s = static_cast<int>(i % kSettingsEach);
                hostcall::WriteDword(0, "Flood", SettingName(w, s).c_str(), i);
                shared->last[w][s] = i;
                ++shared->writes;
                if (i % 4 == 0) Sleep(1);
            }
            ++shared->writersDone;
        });
    }
    // The host's window asked from another thread throughout, as any program may.
    HWND hostWindow = host::HostWindow();
    threads.emplace_back([hostWindow, shared] {
        while (!shared->watcherDone.load()) {
            DWORD start = GetTickCount();
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutA(hostWindow, WM_NULL, 0, 0, SMTO_NORMAL, 1000, &result)) ++shared->unanswered;
            DWORD spent = GetTickCount() - start;
            if (spent > shared->slowestAnswer.load()) shared->slowestAnswer = spent;
            Sleep(20);
        }
    });
    size_t mostOpen = 0;
    DWORD floodStart = GetTickCount();
    host::PumpUntil([&] {
        mostOpen = std::max(mostOpen, host::PopupWindows().size());
        return GetTickCount() - floodStart >= kFloodMs;
    }, kFloodMs + kWait);
    shared->stop = true;
    ASSERT_TRUE(host::PumpUntil([&] { return shared->writersDone.load() == kWriters; }, kWait));
    const DWORD floodSpent = GetTickCount() - floodStart;
    // The flood's last change, made by a writer thread like the others.
    std::thread([] { hostcall::WriteDword(0, "Flood", SettingName(0, 0).c_str(), kLastValue); }).join();
    shared->last[0][0] = kLastValue;
    const DWORD lastChange = GetTickCount();
    char lastText[32];
    wsprintfA(lastText, "(DWORD) 0x%X", kLastValue);
    auto lastShown = [&] {
        for (const host::PopupShown& shown : host::PopupsShown())
            if (shown.message.find(lastText) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(host::PumpUntil([&] {
        mostOpen = std::max(mostOpen, host::PopupWindows().size());
        return lastShown();
    }, kLastShownWithinMs)) << "the last change is shown within " << kLastShownWithinMs << " ms";
    EXPECT_LE(host::PopupsShown().back().tick - lastChange, kLastShownWithinMs);
    // The watch window's last refill comes within its period, with the latest values.
    host::PumpUntil([] { return false; }, kWatchRefillMs * 3);
    shared->watcherDone = true;
    for (std::thread& thread : threads) thread.join();

    const int writes = shared->writes.load();
    EXPECT_GE(writes, static_cast<int>(kLeastWritesPerSecond * floodSpent / 1000)) << "the flood was a flood";
    EXPECT_LE(shared->slowestAnswer.load(), kAnswerWithinMs);
    EXPECT_EQ(shared->unanswered.load(), 0);
    EXPECT_LE(mostOpen, kMostOpen);

    // Five pop-ups in any second at most; one a second per setting; one summary a second.
    std::vector<host::PopupShown> shown = host::PopupsShown();
    ASSERT_FALSE(shown.empty());
    size_t mostInASecond = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        size_t inSecond = 0;
        for (size_t k = i; k < shown.size() && shown[k].tick - shown[i].tick < kPopupSpacingMs - kClockSlackMs; ++k)
            ++inSecond;
        mostInASecond = std::max(mostInASecond, inSecond);
    }
    EXPECT_LE(mostInASecond, static_cast<size_t>(kPopupsPerSecond));
    std::map<std::string, DWORD> previous;
    int counted = 0;
    int summaries = 0;
    for (const host::PopupShown& popup : shown) {
        std::string setting = SettingOf(popup);
        if (setting.empty()) {
            ++summaries;
            EXPECT_NE(popup.message.find(" more changes to watched settings"), std::string::npos) << popup.message;
        }
        auto before = previous.find(setting);
        if (before != previous.end()) EXPECT_GE(popup.tick - before->second, kPopupSpacingMs - kClockSlackMs) << setting;
        previous[setting] = popup.tick;
        if (popup.title.size() > 10 && popup.title.compare(popup.title.size() - 9, 9, " changes)") == 0) ++counted;
    }
    EXPECT_GT(counted, 0) << "pop-ups standing for several changes say how many";
    EXPECT_GT(summaries, 0) << "thirty-two settings at once are more than five a second";
    EXPECT_LE(shown.size(), static_cast<size_t>(writes));

    // The watch window shows every setting's last value; nothing else was written.
    std::vector<std::string> rows;
    for (int row = 0; row < ListView_GetItemCount(watchList); ++row)
        rows.push_back(ListCell(watchList, row, 2) + "|" + ListCell(watchList, row, 4));
    std::vector<std::string> expected;
    for (int w = 0; w < kWriters; ++w)
        for (int s = 0; s < kSettingsEach; ++s) {
            char data[64];
            wsprintfA(data, "|0x%08X (%d)", shared->last[w][s], static_cast<int>(shared->last[w][s]));
            expected.push_back(SettingName(w, s) + data);
            EXPECT_EQ(hostcall::Get(0, "Flood", SettingName(w, s).c_str()).number, shared->last[w][s]);
        }
    EXPECT_EQ(Sorted(rows), Sorted(expected));
    EXPECT_EQ(hostcall::SettingNames(0, "Flood").size(), static_cast<size_t>(kWriters * kSettingsEach));
    EXPECT_EQ(hostcall::Get(0, "Quiet", "q").bytes, "unchanged");

    // The pop-ups close after their second; what the flood took is given back.
    EXPECT_TRUE(host::PumpUntil([] { return host::PopupWindows().empty(); }, kWait));
    host::ClearPopupsShown();
    host::PumpUntil([] { return false; }, 200);
    const size_t memoryAfter = PrivateBytes();
    EXPECT_LE(memoryAfter, memoryBefore + kMemoryBackWithin)
        << "private bytes before " << memoryBefore << ", after " << memoryAfter;
    EXPECT_GT(memoryBefore, 0u) << "the memory can be read";
    printf("[ FLOOD    ] %d writes in %lu ms, %zu pop-ups (%d summaries), slowest WM_NULL %lu ms, "
           "most pop-ups open %zu, memory %+ld KiB\n",
           writes, static_cast<unsigned long>(floodSpent), shown.size(), summaries,
           static_cast<unsigned long>(shared->slowestAnswer.load()), mostOpen,
           (static_cast<long>(memoryAfter) - static_cast<long>(memoryBefore)) / 1024);
}

// One change of a watched setting: exactly the one pop-up it always gave, at
// once, and nothing after it. Changes within a second of it come in one later
// pop-up of the latest value, whose title counts them.
TEST_F(WatchFloodTest, SingleChangeGivesItsPopupAtOnceAndLaterOnesAreCounted) {
    host::LoadProtocol("ICQ");
    HostContact bob = hostcall::AddContact();
    hostcall::WriteString(bob, "Protocol", "p", "ICQ");
    hostcall::WriteString(bob, "ICQ", "Nick", "Bob");
    hostcall::WriteByte(0, "Mod", "s", 1);
    hostcall::WriteByte(bob, "Mod", "s", 1);
    ASSERT_EQ(AddWatch(0, "Mod", "s"), 1);
    ASSERT_EQ(AddWatch(bob, "Mod", "s"), 1);
    hostcall::WriteByte(0, "Korvane", "UsePopUps", 1);
    struct Case {
        const char* label;
        HostContact contact;
        std::vector<uint8_t> values;       // written one after the other
        std::vector<std::string> titles;   // of the pop-ups, in order
        std::string lastMessage;
    } cases[] = {
        {"one change", 0, {7}, {"Settings"},
         "Database Setting Changed: \nModule: \"Mod\" , Setting: \"s\"\nNew Value: (BYTE) 7"},
        {"one change of a contact", bob, {8}, {"Bob (ICQ)"},
         "Database Setting Changed: \nModule: \"Mod\" , Setting: \"s\"\nNew Value: (BYTE) 8"},
        {"a second change within the second", 0, {1, 2}, {"Settings", "Settings"},
         "Database Setting Changed: \nModule: \"Mod\" , Setting: \"s\"\nNew Value: (BYTE) 2"},
        {"three more within the second", bob, {1, 2, 3, 4}, {"Bob (ICQ)", "Bob (ICQ) (3 changes)"},
         "Database Setting Changed: \nModule: \"Mod\" , Setting: \"s\"\nNew Value: (BYTE) 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host::PumpUntil([] { return false; }, kPopupSpacingMs + 50);
        host::ClearPopupsShown();
        hostcall::WriteByte(c.contact, "Mod", "s", c.values[0]);
        ASSERT_EQ(host::PopupsShown().size(), 1u) << "raised before the write returns";
        for (size_t i = 1; i < c.values.size(); ++i) hostcall::WriteByte(c.contact, "Mod", "s", c.values[i]);
        host::PumpUntil([&] { return host::PopupsShown().size() == c.titles.size(); }, kPopupSpacingMs + 100);
        host::PumpUntil([] { return false; }, kPopupSpacingMs + 100);     // and nothing more
        std::vector<host::PopupShown> shown = host::PopupsShown();
        ASSERT_EQ(shown.size(), c.titles.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, c.titles[i]);
            EXPECT_EQ(shown[i].contact, c.contact);
            EXPECT_EQ(shown[i].background, 0x000000FFu);
            EXPECT_EQ(shown[i].textColour, 0u);
            EXPECT_EQ(shown[i].timeout, 3);
            EXPECT_NE(shown[i].icon, nullptr);
        }
        EXPECT_EQ(shown.back().message, c.lastMessage);
        if (shown.size() > 1) EXPECT_GE(shown[1].tick - shown[0].tick, kPopupSpacingMs - kClockSlackMs);
    }
}

// The settings list following writes of other threads: the writers never wait
// for the window, a burst reaches the list as batches, and once it ends the
// list is exactly what a fresh fill from the database shows. A change of the
// shown module drops what was queued for the old one.
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugin/state.h"
#include "tests/support/plugin_fixture.h"
#include "ui/main/list_follow.h"
#include "ui/main/main_window.h"

namespace {

using Lines = std::vector<std::string>;

const unsigned kBurstWait = 60000;

class ListFollowTest : public PluginInProcessTest {
protected:
    void ShowModule(HostContact contact, const char* module) {
        if (!window_) window_ = OpenFilled();
        ASSERT_NE(window_, nullptr);
        list_ = GetDlgItem(window_, IDC_SETTINGS);
        JumpToModule(window_, contact, module);
    }
    // Every row, all four cells.
    Lines Shown() {
        Lines rows;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row) {
            std::string line = ListCell(list_, row, 0);
            for (int column = 1; column < 4; ++column) line += "|" + ListCell(list_, row, column);
            rows.push_back(line);
        }
        return Sorted(rows);
    }
    Lines ShownNames() {
        Lines names;
        for (int row = 0; row < ListView_GetItemCount(list_); ++row) names.push_back(ListCell(list_, row, 0));
        return Sorted(names);
    }
    // F5 in the list as the keyboard sends it: the list read again from the database.
    Lines Refilled() {
        SendMessageA(list_, WM_KEYDOWN, VK_F5, 0x003F0001);
        SendMessageA(list_, WM_KEYUP, VK_F5, static_cast<LPARAM>(0xC03F0001u));
        host::PumpPending();
        return Shown();
    }
    // Waits, pumping, until the list holds the settings the database holds.
    bool NamesFollow(HostContact contact, const char* module) {
        return host::PumpUntil([&] { return ShownNames() == Sorted(hostcall::SettingNames(contact, module)); },
                               kBurstWait);
    }

    HWND window_ = nullptr;
    HWND list_ = nullptr;
};

// Starts a thread that runs the work and then sets the event; the event and
// the thread outlive the test if the work hangs.
struct Background {
    explicit Background(std::function<void()> work) : done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
        HANDLE event = done;
        std::thread([work, event] {
            work();
            SetEvent(event);
        }).detach();
    }
    ~Background() { CloseHandle(done); }
    HANDLE done;
};

}  // namespace

TEST_F(ListFollowTest, WritersNeverWaitForTheWindowsThread) {
    hostcall::WriteByte(0, "M", "a", 1);
    ShowModule(0, "M");
    ASSERT_EQ(ShownNames(), (Lines{"a"}));
    // This thread pumps no message while the writer runs: a writer that sent
    // to the window would wait for it until the time is up.
    Background writer([] {
        for (int i = 0; i < 1000; ++i) {
            hostcall::WriteDword(0, "M", ("s" + std::to_string(i % 50)).c_str(), static_cast<uint32_t>(i));
            if (i % 7 == 0) hostcall::Delete(0, "M", ("s" + std::to_string((i + 3) % 50)).c_str());
        }
        hostcall::Delete(0, "M", "a");
    });
    ASSERT_EQ(WaitForSingleObject(writer.done, kBurstWait), WAIT_OBJECT_0);
    ASSERT_TRUE(NamesFollow(0, "M"));
    EXPECT_EQ(Shown(), Refilled());
}

TEST_F(ListFollowTest, BurstOfTenThousandWritesLeavesTheListAsTheDatabase) {
    const int kWriters = 4;
    const int kWritesEach = 2500;
    const int kSettings = 300;
    for (int s = 0; s < kSettings; s += 2) hostcall::WriteByte(0, "Burst", ("s" + std::to_string(s)).c_str(), 1);
    hostcall::WriteString(0, "Quiet", "q", "unchanged");
    ShowModule(0, "Burst");
    ASSERT_EQ(ShownNames().size(), static_cast<size_t>(kSettings / 2));
    const Lines quiet = hostcall::Contents(0, "Quiet");
    // Each writer has its own settings; every type, and deletions among the writes.
    auto finished = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([w, finished] {
            for (int i = 0; i < kWritesEach; ++i) {
                int s = (i * kWriters + w) % kSettings;
                std::string name = "s" + std::to_string(s);
                switch (i % 5) {
                    case 0: hostcall::WriteByte(0, "Burst", name.c_str(), static_cast<uint8_t>(i)); break;
                    case 1: hostcall::WriteWord(0, "Burst", name.c_str(), static_cast<uint16_t>(i)); break;
                    case 2: hostcall::WriteDword(0, "Burst", name.c_str(), static_cast<uint32_t>(i)); break;
                    case 3: hostcall::WriteString(0, "Burst", name.c_str(), std::to_string(i).c_str()); break;
                    default:
                        if (i % 3 == 0) {
                            hostcall::Delete(0, "Burst", name.c_str());
                        } else {
                            hostcall::WriteBlob(0, "Burst", name.c_str(), std::string(1 + i % 4, 'b'));
                        }
                }
            }
            ++*finished;
        });
    }
    bool done = host::PumpUntil([&] { return finished->load() == kWriters; }, kBurstWait);
    for (std::thread& writer : writers) {
        if (done) {
            writer.join();
        } else {
            writer.detach();
        }
    }
    ASSERT_TRUE(done);
    ASSERT_TRUE(NamesFollow(0, "Burst"));
    host::PumpUntil([] { return false; }, kFollowBatchMs * 2);
    const Lines followed = Shown();
    EXPECT_EQ(followed, Refilled()) << "the batches left the list as a fresh fill shows it";
    EXPECT_EQ(hostcall::Contents(0, "Quiet"), quiet);
}

TEST_F(ListFollowTest, ChangeOfTheShownModuleDropsWhatWasQueuedForTheOldOne) {
    hostcall::WriteByte(0, "A", "a", 1);
    hostcall::WriteByte(0, "B", "b", 1);
    ShowModule(0, "A");
    // Queued while this thread pumps nothing, then the user shows module B.
    Background writer([] {
        for (int i = 0; i < 200; ++i) hostcall::WriteByte(0, "A", ("new" + std::to_string(i)).c_str(), 1);
    });
    ASSERT_EQ(WaitForSingleObject(writer.done, kBurstWait), WAIT_OBJECT_0);
    ShowModule(0, "B");
    host::PumpUntil([] { return false; }, kFollowBatchMs * 3);
    EXPECT_EQ(ShownNames(), (Lines{"b"}));
    // Back on A, a fill shows what was written meanwhile, and what comes later follows.
    ShowModule(0, "A");
    EXPECT_EQ(ShownNames().size(), 201u);
    Background later([] { hostcall::Delete(0, "A", "new0"); });
    ASSERT_EQ(WaitForSingleObject(later.done, kBurstWait), WAIT_OBJECT_0);
    EXPECT_TRUE(NamesFollow(0, "A"));
    EXPECT_EQ(ShownNames().size(), 200u);
}

TEST_F(ListFollowTest, FillAfterAChangeIsNotUndoneByTheQueuedChange) {
    hostcall::WriteByte(0, "M", "x", 1);
    ShowModule(0, "M");
    // Queued: x deleted, y written. The refill that follows reads the
    // database as it is; the queue it dropped cannot bring back x.
    Background writer([] {
        hostcall::Delete(0, "M", "x");
        hostcall::WriteByte(0, "M", "y", 2);
    });
    ASSERT_EQ(WaitForSingleObject(writer.done, kBurstWait), WAIT_OBJECT_0);
    hostcall::WriteByte(0, "M", "x", 3);     // written again on this thread, before any pumping
    Lines refilled = Refilled();
    host::PumpUntil([] { return false; }, kFollowBatchMs * 3);
    EXPECT_EQ(Shown(), refilled);
    EXPECT_EQ(ShownNames(), (Lines{"x", "y"}));
}

TEST_F(ListFollowTest, WriteOnTheWindowsThreadShowsWhenItReturns) {
    hostcall::WriteByte(0, "M", "a", 1);
    ShowModule(0, "M");
    hostcall::WriteByte(0, "M", "b", 2);
    EXPECT_EQ(ShownNames(), (Lines{"a", "b"}));
    hostcall::Delete(0, "M", "a");
    EXPECT_EQ(ShownNames(), (Lines{"b"}));
}

// Writers on several threads while the watches change: the long stress case
// of the setting-changed handler, run with the other stress tests.
#include "tests/win/setting_changed_fixture.h"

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

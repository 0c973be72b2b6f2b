// The pacing of watched-setting pop-ups over simulated time: one a second per
// setting with the changes in between counted, five a second in all with the
// rest summarised, and the setting changed last shown within a second.
#include "watch/popup_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

PopupKey Key(int n, HostContact contact = 0) { return PopupKey{contact, "Mod", "s" + std::to_string(n)}; }

struct Raised {
    uint64_t at;
    PopupKey key;       // empty setting for a summary
    int changes;
};

// Drives the pacing as the pacer's worker does: each change at its time, and
// the due pop-ups taken whenever the pacing says something falls due.
class Clock {
public:
    void Change(const PopupKey& key, uint64_t at) {
        RunUntil(at);
        if (NotePopupChange(&pacing_, key, at)) {
            raised_.push_back({at, key, 1});
            return;
        }
        // The worker starts, or is woken, only when this change falls due before it would wake.
        if (next_ == 0 || NextPopupDue(pacing_, at) < next_) Wake(at);
    }
    void RunUntil(uint64_t end) {
        while (next_ != 0 && next_ <= end) Wake(next_);
    }
    const std::vector<Raised>& raised() const { return raised_; }

private:
    void Wake(uint64_t at) {
        std::vector<PopupDue> due;
        int summary = 0;
        next_ = TakeDuePopups(&pacing_, at, &due, &summary);
        for (const PopupDue& popup : due) raised_.push_back({at, popup.key, popup.changes});
        if (summary > 0) raised_.push_back({at, PopupKey{0, "", ""}, summary});
    }
    PopupPacing pacing_;
    uint64_t next_ = 0;
    std::vector<Raised> raised_;
};

int MostInAnySecond(const std::vector<Raised>& raised) {
    int most = 0;
    for (size_t i = 0; i < raised.size(); ++i) {
        int inSecond = 0;
        for (size_t k = i; k < raised.size() && raised[k].at < raised[i].at + kPopupSpacingMs; ++k) ++inSecond;
        most = std::max(most, inSecond);
    }
    return most;
}

}  // namespace

TEST(PopupPacingTest, SingleChangesAndChangesInBetween) {
    struct Case {
        const char* label;
        std::vector<uint64_t> changes;       // times of changes of one setting
        std::vector<std::pair<uint64_t, int>> raised;   // time and changes of each pop-up
    };
    const Case cases[] = {
        {"a single change: at once", {100}, {{100, 1}}},
        {"two a second apart: each at once", {100, 1100}, {{100, 1}, {1100, 1}}},
        {"one in between: shown a second after the first", {100, 600}, {{100, 1}, {1100, 1}}},
        {"nine in between: one pop-up for them", {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
         {{100, 1}, {1100, 9}}},
        {"a steady flood: one a second", {0, 250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250},
         {{0, 1}, {1000, 3}, {2000, 4}, {3000, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Clock clock;
        for (uint64_t at : c.changes) clock.Change(Key(1), at);
        clock.RunUntil(10000);
        std::vector<std::pair<uint64_t, int>> raised;
        for (const Raised& r : clock.raised()) raised.push_back({r.at, r.changes});
        EXPECT_EQ(raised, c.raised);
    }
}

TEST(PopupPacingTest, ContactModuleAndSettingEachMakeASettingOfItsOwn) {
    Clock clock;
    clock.Change(Key(1), 0);
    clock.Change(Key(1, 5), 0);
    clock.Change(PopupKey{0, "Other", "s1"}, 0);
    clock.Change(Key(2), 0);
    EXPECT_EQ(clock.raised().size(), 4u);
}

TEST(PopupPacingTest, BeyondFiveASecondOneSummary) {
    Clock clock;
    for (int n = 0; n < 10; ++n) clock.Change(Key(n), 0);
    clock.RunUntil(5000);
    const std::vector<Raised>& raised = clock.raised();
    EXPECT_LE(MostInAnySecond(raised), kPopupsPerSecond);
    int atOnce = 0;
    int changes = 0;
    int summaries = 0;
    for (const Raised& r : raised) {
        atOnce += r.at == 0;
        changes += r.changes;
        summaries += r.key.setting.empty();
    }
    EXPECT_EQ(atOnce, kPopupsPerSecond) << "the first second is used whole";
    EXPECT_EQ(summaries, 1);
    EXPECT_EQ(changes, 10) << "every change is in a pop-up or in the summary";
    // The setting changed last is shown within the second.
    auto last = std::find_if(raised.begin(), raised.end(), [](const Raised& r) { return r.key == Key(9); });
    ASSERT_NE(last, raised.end());
    EXPECT_LE(last->at, kPopupSpacingMs);
}

TEST(PopupPacingTest, RandomFloodsKeepEveryBoundAndShowTheLastChange) {
    struct Case {
        int settings;
        int changes;
        uint64_t span;
    } cases[] = {{1, 20000, 10000}, {4, 20000, 10000}, {32, 20000, 10000}, {500, 5000, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.settings) + " settings");
        std::mt19937 random(static_cast<unsigned>(c.settings));
        std::vector<uint64_t> times;
        for (int i = 0; i < c.changes; ++i) times.push_back(random() % c.span);
        std::sort(times.begin(), times.end());
        Clock clock;
        PopupKey last;
        for (uint64_t at : times) clock.Change(last = Key(static_cast<int>(random() % c.settings)), at);
        clock.RunUntil(c.span + 10000);
        const std::vector<Raised>& raised = clock.raised();
        EXPECT_LE(MostInAnySecond(raised), kPopupsPerSecond);
        int summaries = 0;
        uint64_t lastSummary = 0;
        for (size_t i = 0; i < raised.size(); ++i) {
            if (!raised[i].key.setting.empty()) continue;
            if (summaries++ > 0) {
                EXPECT_GE(raised[i].at - lastSummary, kPopupSpacingMs);
            }
            lastSummary = raised[i].at;
        }
        for (int n = 0; n < c.settings; ++n) {
            uint64_t previous = 0;
            bool any = false;
            for (const Raised& r : raised) {
                if (!(r.key == Key(n))) continue;
                if (any) {
                    EXPECT_GE(r.at - previous, kPopupSpacingMs);
                }
                previous = r.at;
                any = true;
            }
        }
        // The setting changed last is shown after its last change, within a second of it.
        auto shown = std::find_if(raised.rbegin(), raised.rend(), [&](const Raised& r) { return r.key == last; });
        ASSERT_NE(shown, raised.rend());
        EXPECT_GE(shown->at, times.back());
        EXPECT_LE(shown->at, times.back() + kPopupSpacingMs);
    }
}

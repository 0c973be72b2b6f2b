// What the settings list publishes and the changes queued for it: only the
// module shown is queued, each name once, the first of a batch says so, and a
// change of the module shown drops the queue.
#include "watch/shown_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

class ShownChangesTest : public ::testing::Test {
protected:
    void TearDown() override { SetNoShownModule(); }
};

}  // namespace

TEST_F(ShownChangesTest, OnlyTheShownModuleOfTheShownContactIsQueuedEachNameOnce) {
    SetShownModule(7, "Mod");
    struct Case {
        HostContact contact;
        const char* module;
        const char* setting;
        ShownChange result;
    } cases[] = {
        {7, "Mod", "a", ShownChange::kQueuedFirst},
        {7, "Mod", "b", ShownChange::kQueued},
        {7, "Mod", "a", ShownChange::kQueued},
        {7, "mod", "c", ShownChange::kNotShown},     // names compared byte for byte
        {8, "Mod", "c", ShownChange::kNotShown},
        {0, "Mod", "c", ShownChange::kNotShown},
        {7, "Mod", "A", ShownChange::kQueued},
        {7, "Mod", nullptr, ShownChange::kNotShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.contact) + " " + c.module + " " + (c.setting ? c.setting : "(none)"));
        EXPECT_EQ(QueueShownChange(c.contact, c.module, c.setting), c.result);
    }
    EXPECT_FALSE(ShownAndQueueEmpty(7, "Mod"));
    EXPECT_EQ(TakeShownChanges(), (Names{"a", "b", "A"}));
    EXPECT_TRUE(ShownAndQueueEmpty(7, "Mod"));
    EXPECT_FALSE(ShownAndQueueEmpty(7, "Other"));
    EXPECT_EQ(QueueShownChange(7, "Mod", "d"), ShownChange::kQueuedFirst) << "a new batch";
}

TEST_F(ShownChangesTest, ChangeOfTheShownModuleDropsTheQueue) {
    SetShownModule(0, "A");
    QueueShownChange(0, "A", "x");
    SetShownModule(0, "B");
    EXPECT_TRUE(TakeShownChanges().empty());
    EXPECT_EQ(QueueShownChange(0, "A", "x"), ShownChange::kNotShown);
    EXPECT_EQ(QueueShownChange(0, "B", "y"), ShownChange::kQueuedFirst);
    SetShownModule(0, "B");      // a fill of the same module drops what came before it too
    EXPECT_TRUE(TakeShownChanges().empty());
    QueueShownChange(0, "B", "z");
    SetNoShownModule();
    EXPECT_TRUE(TakeShownChanges().empty());
    EXPECT_EQ(QueueShownChange(0, "B", "z"), ShownChange::kNotShown);
    EXPECT_FALSE(ShownAndQueueEmpty(0, "B"));
}

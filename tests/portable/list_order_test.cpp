/*
 * Checks a name comparison and a case-ignoring substring test. Ordered pairs sit in one table and
 * are compared both ways round, so a comparison whose sign does not flip when its arguments are
 * swapped fails.
 */
#include "ui/list_order.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase { const char* before; const char* after; };
// The two long digit rows exceed 64 bits, so a comparison that parsed digits into an integer could
// overflow.
const OrderCase kOrdered[] = {
    {"Item2", "Item10"},
    {"Item02", "Item10"},
    {"a", "B"},
    {"B", "b"},          // equal ignoring case: byte order decides
    {"Item01", "Item1"}, // same number: byte order decides
    {"x", "x1"},
    {"x9y", "x10"},
    {"", "a"},
    {"99999999999999999999", "100000000000000000000"},
    {"z", "\xE4"},
};

TEST(ListOrderTest, NaturalOrderOfNames) {
    for (const auto& c : kOrdered) {
        SCOPED_TRACE(std::string(c.before) + " < " + c.after);
        EXPECT_LT(NaturalCompare(c.before, c.after), 0);
        EXPECT_GT(NaturalCompare(c.after, c.before), 0);
    }
    EXPECT_EQ(NaturalCompare("Same10", "Same10"), 0);
}

TEST(ListOrderTest, FilterMatchIgnoresCase) {
    EXPECT_TRUE(ContainsIgnoringCase("Greeting", "EET"));
    EXPECT_TRUE(ContainsIgnoringCase("anything", ""));
    EXPECT_TRUE(ContainsIgnoringCase("", ""));
    EXPECT_FALSE(ContainsIgnoringCase("", "a"));
    EXPECT_FALSE(ContainsIgnoringCase("Gree", "Greeting"));
    // The attempt at index 0 fails on the second 'a'; the search has to resume at index 1.
    EXPECT_TRUE(ContainsIgnoringCase("aab", "ab"));
}

}  // namespace

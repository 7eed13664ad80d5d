/*
 * Checks how a credit counter turns fractional amounts into a whole count and shows it in a text.
 * The fixture places the text and the counter on one object, and googletest builds it anew for
 * each test, so no count carries over between tests. Amounts arrive by direct call or by a message
 * naming the method, and the results are read from the count, the text and the number of logged
 * errors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/ui/standard_ui.h"
#include "game/menus/credits_manager.h"
#include "tests/game/menus/menus_fixture.h"

namespace viza::test {
namespace {

class CreditsTest : public ::testing::Test {
protected:
    CreditsTest() {
        GameObject& go = t.engine.create_object("Credits");
        text = &go.add_component<Text>();
        credits = &go.add_component<CreditsManager>();
        credits->creditsText = text;
    }
    MenusEngine t;
    Text* text;
    CreditsManager* credits;
};

TEST_F(CreditsTest, AmountsLoseTheirFractionTowardZero) {
    struct Case {
        double amount;
        int expected;
    };
    // The count carries over from row to row. The amount loses its fraction before it is added: 2
    // with -1.5 becomes 2 - 1 = 1, whereas truncating the sum 0.5 would give 0.
    const Case steps[] = {{2.9, 2}, {-1.5, 1}, {-0.9, 1}, {0.999, 1}, {-3.0, -2}, {1e9, 999999998}};
    for (const Case& c : steps) {
        SCOPED_TRACE(c.amount);
        credits->AddCredits(c.amount);
        EXPECT_EQ(credits->credits, c.expected);
        EXPECT_EQ(text->text(), "Credits: " + std::to_string(c.expected));
    }
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(CreditsTest, AmountsThatAreNotNumbersOrLeaveTheRangeChangeNothing) {
    constexpr int max = std::numeric_limits<std::int32_t>::max();
    constexpr int min = std::numeric_limits<std::int32_t>::min();
    credits->credits = max - 1;
    credits->AddCredits(1.7);
    EXPECT_EQ(credits->credits, max);  // exactly at the limit is still a count

    // 1.0 is refused only because the count already stands at the maximum. 4294967296.0 is 2^32,
    // which would wrap to 0 in 32 bits and look like no change, so the error count must show the
    // refusal.
    const double bad[] = {1.0,
                          std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e300,
                          4294967296.0};
    for (double amount : bad) {
        SCOPED_TRACE(amount);
        // A marker text shows that a refused amount does not rewrite the display.
        text->set_text("unchanged");
        t.log.clear();
        credits->AddCredits(amount);
        EXPECT_EQ(credits->credits, max);
        EXPECT_EQ(text->text(), "unchanged");
        EXPECT_EQ(t.log.errors(), 1);
    }

    credits->credits = min;
    t.log.clear();
    credits->AddCredits(-1.0);
    EXPECT_EQ(credits->credits, min);
    EXPECT_EQ(t.log.errors(), 1);
    // The log is not cleared before this call, so the one error expected below is still that of
    // -1.0.
    credits->AddCredits(-0.99);  // drops to 0: no change, and no fault either
    EXPECT_EQ(credits->credits, min);
    EXPECT_EQ(t.log.errors(), 1);
}

TEST_F(CreditsTest, MessagesByNameCarryNumbersAndWholeNumbers) {
    GameObject& go = credits->game_object();
    EXPECT_EQ(t.engine.send_message(go, "AddCredits", 2.9f), 1);
    // The float 2.9 has already added 2, so the integer 3 brings the count to 5.
    EXPECT_EQ(t.engine.send_message(go, "AddCredits", 3), 1);
    EXPECT_EQ(credits->credits, 5);
    EXPECT_EQ(text->text(), "Credits: 5");
    // The amount is a 64-bit float all the way: beyond 2^24 nothing is rounded off.
    credits->credits = 0;
    // 16777217 is 2^24 + 1, which a 32-bit float would round to 16777216.
    EXPECT_EQ(t.engine.send_message(go, "AddCredits", std::int64_t{16777217}), 1);
    EXPECT_EQ(credits->credits, 16777217);
    EXPECT_EQ(t.engine.send_message(go, "AddCredits", 16777217.9), 1);
    EXPECT_EQ(credits->credits, 33554434);
}

TEST_F(CreditsTest, WithoutATextTheCountStillChanges) {
    credits->creditsText = nullptr;
    credits->AddCredits(4);
    EXPECT_EQ(credits->credits, 4);
    EXPECT_EQ(t.log.errors(), 1);
    EXPECT_TRUE(t.log.contains_part("creditsText is not set"));
}

}  // namespace
}  // namespace viza::test

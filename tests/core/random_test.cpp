/*
 * Checks the seeded generator for repeatable sequences, for the bounds and coverage of its ranges,
 * and for ranges that are empty or span all of int. The tests share no state: each builds its own
 * generators from fixed seeds, so a result repeats from run to run.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/core/random.h"

namespace viza {
namespace {

TEST(Random, SameSeedSameSequenceAndReseedStartsOver) {
    Random a(42), b(42), c(43);
    std::vector<std::uint64_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        first.push_back(a.next_u64());
        EXPECT_EQ(first.back(), b.next_u64());
        // One difference in 100 draws is enough, since single values of two seeds may coincide.
        differs |= first.back() != c.next_u64();
    }
    EXPECT_TRUE(differs);
    a.reseed(42);
    for (std::uint64_t v : first) {
        EXPECT_EQ(a.next_u64(), v);
    }
}

TEST(Random, RangesKeepTheirBoundsAndReachEveryValue) {
    Random r(7);
    std::set<int> exclusive, inclusive;
    for (int i = 0; i < 2000; ++i) {
        exclusive.insert(r.range_exclusive(-2, 3));
        inclusive.insert(r.range_inclusive(-2, 3));
        const float f = r.range(1.5f, 2.0f);
        EXPECT_GE(f, 1.5f);
        EXPECT_LT(f, 2.0f);
        const float u = r.value01();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
    EXPECT_EQ(exclusive, (std::set<int>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(inclusive, (std::set<int>{-2, -1, 0, 1, 2, 3}));
}

TEST(Random, EmptyAndExtremeRanges) {
    Random r(1);
    struct Case {
        int got, expected;
    };
    // An empty or reversed range gives its lower bound: (5, 4) yields 5 in both forms.
    const Case cases[] = {
        {r.range_exclusive(5, 5), 5},
        {r.range_exclusive(5, 4), 5},
        {r.range_exclusive(5, 6), 5},
        {r.range_inclusive(5, 5), 5},
        {r.range_inclusive(5, 4), 5},
        {r.range_exclusive(INT_MAX, INT_MAX), INT_MAX},
        {r.range_inclusive(INT_MAX, INT_MAX), INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    EXPECT_EQ(r.range(2.0f, 2.0f), 2.0f);
    // INT_MIN to INT_MAX inclusive holds 2^32 values, one more than a 32-bit unsigned width can
    // count.
    for (int i = 0; i < 1000; ++i) {
        const int wide = r.range_inclusive(INT_MIN, INT_MAX);
        (void)wide;
        EXPECT_LT(r.range_exclusive(INT_MIN, INT_MAX), INT_MAX);
    }
}

}  // namespace
}  // namespace viza

#include "engine/physics/collider_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace viza {
namespace {

GridBox around(float x, float z, float reach = 0.4f) {
    return {x - reach, -1, z - reach, x + reach, 1, z + reach};
}

std::vector<std::uint32_t> found(const ColliderGrid& grid, const GridBox& box) {
    std::vector<std::uint32_t> out;
    grid.query(box, [&](std::uint32_t handle) { out.push_back(handle); });
    std::sort(out.begin(), out.end());
    return out;
}

using Handles = std::vector<std::uint32_t>;

TEST(ColliderGridTest, QueriesFindWhatIsNearAsItMovesAcrossCells) {
    ColliderGrid grid(4.0f);
    const float places[6][2] = {{1, 1}, {-1, -1}, {3.9f, 0}, {4.1f, 0}, {-7.9f, 9}, {40, 40}};
    for (std::uint32_t i = 0; i < 6; ++i) {
        grid.insert(i, around(places[i][0], places[i][1]));
    }
    EXPECT_EQ(grid.size(), 6u);
    // Exactly the items whose bounds meet the box (touching counts), never a far one.
    EXPECT_EQ(found(grid, {0.5f, 0, 0.5f, 1.5f, 0, 1.5f}), (Handles{0}));
    EXPECT_EQ(found(grid, {-0.6f, 0, -0.6f, 0.6f, 0, 0.6f}), (Handles{0, 1}));
    EXPECT_EQ(found(grid, {3.5f, 0, -0.1f, 4.5f, 0, 0.1f}), (Handles{2, 3}));
    EXPECT_EQ(found(grid, {-8, 0, 8.5f, -7.5f, 0, 9.5f}), (Handles{4}));
    EXPECT_EQ(found(grid, {100, 0, 100, 101, 0, 101}), Handles{});
    EXPECT_EQ(found(grid, {0.5f, 5, 0.5f, 1.5f, 6, 1.5f}), Handles{});  // above them all

    // Walking across cells (negative ones included) and removing keep the lists straight, and
    // the other items' filing with them.
    grid.move(0, around(-30.5f, -0.5f));
    grid.remove(1);
    grid.remove(1);  // twice is harmless
    EXPECT_EQ(grid.size(), 5u);
    EXPECT_FALSE(grid.contains(1));
    EXPECT_EQ(found(grid, around(-30.5f, -0.5f, 0.1f)), (Handles{0}));
    EXPECT_EQ(found(grid, {-0.6f, 0, -0.6f, 0.6f, 0, 0.6f}), Handles{});
    grid.move(2, around(3.7f, 0));  // the same cell: its bounds change in place
    EXPECT_EQ(found(grid, {3.0f, 0, -1, 3.4f, 0, 1}), (Handles{2}));
    EXPECT_EQ(grid.box(2).x1, 3.7f + 0.4f);

    // A large item (reaching more than half a cell from its centre) is seen wherever it reaches.
    grid.move(5, around(40, 40, 70.0f));
    EXPECT_EQ(found(grid, {100, 0, 100, 101, 0, 101}), (Handles{5}));
    grid.move(5, around(40, 40));
    EXPECT_EQ(found(grid, {100, 0, 100, 101, 0, 101}), Handles{});

    // A box wider than everything filed (a cast kilometres long) finds the same, at once.
    EXPECT_EQ(found(grid, {-1e12f, -1e12f, -1e12f, 1e12f, 1e12f, 1e12f}), (Handles{0, 2, 3, 4, 5}));

    // Positions far off the level or not finite still file and leave cleanly; a handle let go
    // can be filed again.
    grid.move(3, around(1e30f, -1e30f));
    grid.move(4, around(NAN, 0));
    EXPECT_EQ(found(grid, {3.5f, 0, -0.1f, 4.5f, 0, 0.1f}), (Handles{2}));
    for (std::uint32_t i = 0; i < 6; ++i) {
        grid.remove(i);
    }
    EXPECT_EQ(grid.size(), 0u);
    grid.insert(1, around(1, 1));
    EXPECT_EQ(found(grid, around(1, 1)), (Handles{1}));
}

// The pairs of a crowd, of a few items reaching over several cells and of some filed far
// outside the window: exactly the pairs whose bounds meet, each once, before and after moves.
TEST(ColliderGridTest, PairsAreEveryMeetingPairOnce) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-20, 20), reach(0.05f, 1.9f);
    ColliderGrid grid(4.0f);
    std::vector<GridBox> boxes;
    const auto place = [&](std::uint32_t i) {
        const float r = i % 25 == 0 ? 6.0f : reach(rng);  // every 25th is large
        const float far = i % 40 == 1 ? 4e6f : 0.0f;      // beyond the window's reach
        boxes[i] = around(pos(rng) + far, pos(rng), r);
        boxes[i].y0 = pos(rng) / 10;  // some are above others
        boxes[i].y1 = boxes[i].y0 + 1.5f;
        grid.move(i, boxes[i]);
    };
    boxes.resize(300);
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        grid.insert(i, boxes[i]);
        place(i);
    }
    for (int round = 0; round < 3; ++round) {
        std::set<std::pair<std::uint32_t, std::uint32_t>> want, got;
        for (std::uint32_t a = 0; a < boxes.size(); ++a) {
            for (std::uint32_t b = a + 1; b < boxes.size(); ++b) {
                if (boxes[a].meets(boxes[b])) {
                    want.insert({a, b});
                }
            }
        }
        std::size_t visits = 0;
        grid.pairs([&](std::uint32_t a, std::uint32_t b) {
            ++visits;
            got.insert({std::min(a, b), std::max(a, b)});
        });
        EXPECT_EQ(got, want);
        EXPECT_EQ(visits, want.size());  // none twice
        EXPECT_GT(want.size(), 300u);
        for (std::uint32_t i = 0; i < boxes.size(); i += 2) {
            place(i);  // half of them move on, most into other cells
        }
    }
}

}  // namespace
}  // namespace viza

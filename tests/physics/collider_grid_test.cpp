#include "engine/physics/collider_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

}  // namespace
}  // namespace viza

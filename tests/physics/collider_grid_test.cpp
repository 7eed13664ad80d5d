#include "engine/physics/collider_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace viza {
namespace {

struct Item {
    GridSlot slot;
    float x = 0, z = 0, bound = 0.4f;
};

std::vector<int> found(const ColliderGrid& grid, float x0, float z0, float x1, float z1,
                       const std::array<Item, 6>& items) {
    std::vector<int> out;
    grid.query(x0, z0, x1, z1, [&](void* owner) {
        out.push_back(static_cast<int>(static_cast<const Item*>(owner) - items.data()));
    });
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ColliderGridTest, QueriesFindWhatIsNearAsItMovesAcrossCells) {
    ColliderGrid grid(4.0f);
    std::array<Item, 6> items;
    const float places[6][2] = {{1, 1}, {-1, -1}, {3.9f, 0}, {4.1f, 0}, {-7.9f, 9}, {40, 40}};
    for (int i = 0; i < 6; ++i) {
        Item& it = items[static_cast<std::size_t>(i)];
        it.slot.owner = &it;
        it.x = places[i][0];
        it.z = places[i][1];
        grid.insert(it.slot, it.x, it.z, it.bound);
    }
    EXPECT_EQ(grid.size(), 6u);
    // Every item whose cell lies within half a cell of the box; never a far one.
    EXPECT_EQ(found(grid, 0.5f, 0.5f, 1.5f, 1.5f, items), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(found(grid, -8, 8.5f, -7.5f, 9.5f, items), (std::vector<int>{4}));
    EXPECT_EQ(found(grid, 100, 100, 101, 101, items), std::vector<int>{});

    // Walking across cells (negative ones included) and removing keep the lists straight.
    grid.move(items[0].slot, -30.5f, -0.5f, 0.4f);
    grid.remove(items[1].slot);
    grid.remove(items[1].slot);  // twice is harmless
    EXPECT_EQ(grid.size(), 5u);
    EXPECT_EQ(found(grid, -31, -1, -30, 0, items), (std::vector<int>{0}));
    EXPECT_EQ(found(grid, 0.5f, 0.5f, 1.5f, 1.5f, items), (std::vector<int>{2}));
    grid.move(items[2].slot, 3.8f, 0, 0.4f);  // the same cell: nothing changes
    EXPECT_EQ(found(grid, 3, -1, 4, 1, items), (std::vector<int>{2, 3}));

    // A large item (more than half a cell about its centre) is seen by every query.
    grid.move(items[5].slot, 40, 40, 30.0f);
    EXPECT_EQ(found(grid, 100, 100, 101, 101, items), (std::vector<int>{5}));
    grid.move(items[5].slot, 40, 40, 0.4f);
    EXPECT_EQ(found(grid, 100, 100, 101, 101, items), std::vector<int>{});

    // A box wider than everything filed (a cast kilometres long) finds the same, at once.
    EXPECT_EQ(found(grid, -1e12f, -1e12f, 1e12f, 1e12f, items), (std::vector<int>{0, 2, 3, 4, 5}));

    // Positions far off the level or not finite still file and leave cleanly.
    grid.move(items[3].slot, 1e30f, -1e30f, 0.4f);
    grid.move(items[4].slot, NAN, 0, 0.4f);
    EXPECT_EQ(found(grid, 3, -1, 4, 1, items), (std::vector<int>{2}));
    for (Item& it : items) {
        grid.remove(it.slot);
    }
    EXPECT_EQ(grid.size(), 0u);
    EXPECT_EQ(found(grid, -1e9f, -1e9f, -1e9f, -1e9f, items), std::vector<int>{});
}

}  // namespace
}  // namespace viza

#include "engine/physics/pair_sweep.h"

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

// A crowd with a few items reaching over several cells, some filed far outside the grid's
// window and one whose bounds are not numbers, moved, removed and filed again over several
// rounds (the axis turns once the crowd is stretched along the other): the sweep gives exactly
// the pairs whose bounds meet, each once.
TEST(PairSweepTest, GivesEveryMeetingPairOnceAsTheCrowdChanges) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-20, 20), reach(0.05f, 1.9f);
    ColliderGrid grid(4.0f);
    PairSweep sweep;
    std::vector<GridBox> boxes(300);
    std::vector<bool> filed(boxes.size(), true);
    float stretch = 1;  // of the z axis
    const auto place = [&](std::uint32_t i) {
        const float r = i % 25 == 0 ? 6.0f : reach(rng);  // every 25th is large
        const float far = i % 40 == 1 ? 4e6f : 0.0f;      // beyond the window's reach
        const float y = pos(rng) / 10;                    // some are above others
        boxes[i] = {pos(rng) + far - r, y, pos(rng) * stretch - r, 0, y + 1.5f, 0};
        boxes[i].x1 = boxes[i].x0 + 2 * r;
        boxes[i].z1 = boxes[i].z0 + 2 * r;
        if (i == 7) {
            boxes[i].x0 = NAN;
        }
        grid.insert(i, boxes[i]);
    };
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        place(i);
    }
    for (int round = 0; round < 6; ++round) {
        std::set<std::pair<std::uint32_t, std::uint32_t>> want, got;
        for (std::uint32_t a = 0; a < boxes.size(); ++a) {
            for (std::uint32_t b = a + 1; b < boxes.size(); ++b) {
                if (filed[a] && filed[b] && boxes[a].meets(boxes[b])) {
                    want.insert({a, b});
                }
            }
        }
        std::size_t visits = 0;
        sweep.pairs(grid, [&](std::uint32_t a, std::uint32_t b) {
            ++visits;
            got.insert({std::min(a, b), std::max(a, b)});
        });
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(got, want);
        EXPECT_EQ(visits, want.size());  // none twice
        EXPECT_GT(want.size(), 40u);
        EXPECT_EQ(sweep.size(), grid.size());
        if (round == 2) {
            stretch = 5;
        }
        for (std::uint32_t i = 0; i < boxes.size(); ++i) {
            if (rng() % 2 == 0 && filed[i]) {
                place(i);  // half of them move on, most into other cells
            }
            if (rng() % 10 == 0) {
                filed[i] = !filed[i];  // some leave, some come back
                if (filed[i]) {
                    place(i);
                } else {
                    grid.remove(i);
                }
            }
        }
    }
}

}  // namespace
}  // namespace viza

#include <gtest/gtest.h>

#include <string>

#include "game/player/mission_arrow.h"

namespace viza::test {
namespace {

// Where the arrow goes and what it shows for a direction on screen: on the edge of a band that
// is not centred (from -1000 to 1200 across, -100 to 500 up), the nearest of the eight arrows.
TEST(MissionArrowPlace, OnTheBandsEdgeAlongTheDirection) {
    const UiRect band{{-1000, -100}, {1200, 500}};
    struct Case {
        Vec2 direction;
        Vec2 at;
        const char* glyph;
    };
    const Case cases[] = {
        {{1, 0}, {1200, 0}, "→"},      {{0, 1}, {0, 500}, "↑"},     {{-3, 0}, {-1000, 0}, "←"},
        {{0, -0.01f}, {0, -100}, "↓"}, {{1, 1}, {500, 500}, "↗"},   {{-1, -1}, {-100, -100}, "↙"},
        {{-1, 1}, {-500, 500}, "↖"},   {{1, -1}, {100, -100}, "↘"}, {{10, 1}, {1200, 120}, "→"},
        {{0, 0}, {0, -100}, "↓"},  // straight behind the view
    };
    for (const Case& c : cases) {
        const std::string what =
            std::to_string(c.direction.x) + "," + std::to_string(c.direction.y);
        const Vec2 at = MissionArrow::edge_point(c.direction, band);
        EXPECT_NEAR(at.x, c.at.x, 1e-2) << what;
        EXPECT_NEAR(at.y, c.at.y, 1e-2) << what;
        EXPECT_STREQ(MissionArrow::glyph_for(c.direction), c.glyph) << what;
    }
    // Margins wider than the screen leave no band: the centre.
    const Vec2 centre = MissionArrow::edge_point({1, 0}, {{100, 100}, {-100, -100}});
    EXPECT_NEAR(centre.x, 0, 1e-3);
}

// A student behind the camera is a turn to make: the arrow goes to that side, never down onto
// the girl below the centre, even when the student is low and straight behind.
TEST(MissionArrowPlace, BehindTheCameraPointsToTheSideToTurnTo) {
    struct Case {
        Vec3 local;
        Vec2 direction;
    };
    const Case cases[] = {
        {{3, -2, 10}, {3, -2}},       // ahead: across the screen as it is
        {{-0.5f, -4, -10}, {-1, 0}},  // behind and low, a little to the left
        {{0.2f, 1, -1}, {1, 0}},      // behind, a little to the right
        {{0, -3, -5}, {1, 0}},        // straight behind: either side will do
    };
    for (const Case& c : cases) {
        const Vec2 d = MissionArrow::screen_direction(c.local);
        EXPECT_NEAR(d.x, c.direction.x, 1e-6) << c.local.x << "," << c.local.y << "," << c.local.z;
        EXPECT_NEAR(d.y, c.direction.y, 1e-6) << c.local.x << "," << c.local.y << "," << c.local.z;
    }
}

}  // namespace
}  // namespace viza::test

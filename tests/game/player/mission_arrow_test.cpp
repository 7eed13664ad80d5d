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

}  // namespace
}  // namespace viza::test

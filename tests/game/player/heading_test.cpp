#include <gtest/gtest.h>

#include <cmath>

#include "game/player/heading.h"

namespace viza::test {
namespace {

// Ground-plane axes of a view or facing turned `yaw` degrees to the right of world forward.
Vec2 forward_of(float yaw) {
    const float r = glm::radians(yaw);
    return {std::sin(r), std::cos(r)};
}
Vec2 right_of(float yaw) {
    return forward_of(yaw + 90);
}
// The joystick direction for a deflection `angle` degrees to the right of straight up, with
// `length` 0..1: the stick reports the reverse of the deflection.
Vec2 stick(float angle, float length = 1) {
    const float r = glm::radians(angle);
    return -length * Vec2{std::sin(r), std::cos(r)};
}

struct Case {
    const char* what;
    Vec2 d;
    float camera_yaw;
    float player_yaw;
    float turn;
};

TEST(Heading, TurnTowardsTheStickRelativeToTheView) {
    const Case cases[] = {
        {"stick released", {0, 0}, 0, 40, 0},
        {"tiny deflection counts as released", {3e-6f, 0}, 0, 40, 0},
        {"straight up, facing the view", stick(0), 0, 0, 0},
        {"straight up, half way", stick(0, 0.5f), 90, 90, 0},
        {"straight down: x = 0 counts as positive", {0, 1}, 0, 0, 180},
        {"170 right while facing 30 left of the view wraps", stick(170), 0, -30, -160},
        {"170 left while facing 30 right wraps the other way", stick(-170), 0, 30, 160},
        {"90 right, facing the view", stick(90), 0, 0, 90},
        {"45 left, facing 45 right of the view", stick(-45), 0, 45, -90},
        {"up, facing away from the view", stick(0), 0, 180, 180},
        {"view turned 120 right, facing forward", stick(0), 120, 0, 120},
        {"deep wrap -200 to 160", stick(-110), 0, 90, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float t = heading::turn(c.d, forward_of(c.camera_yaw), right_of(c.camera_yaw),
                                      forward_of(c.player_yaw));
        EXPECT_NEAR(t, c.turn, 1e-3);
    }
}

TEST(Heading, AnglesFollowTheirDefinitions) {
    EXPECT_EQ(heading::sign(0.0f), 1);
    EXPECT_EQ(heading::sign(-0.0f), 1);
    EXPECT_EQ(heading::sign(-1e-30f), -1);
    EXPECT_NEAR(heading::angle({1, 0}, {0, 5}), 90, 1e-4);
    EXPECT_NEAR(heading::angle({1, 1}, {-2, -2}), 180, 1e-3);
    EXPECT_EQ(heading::angle({0, 0}, {1, 0}), 0);          // no direction: no angle
    EXPECT_EQ(heading::angle({1e-8f, 0}, {1e-8f, 0}), 0);  // root below 1e-15
    EXPECT_NEAR(heading::stick_angle(stick(30)), 30, 1e-3);
    EXPECT_NEAR(heading::stick_angle(stick(-30)), -30, 1e-3);
    EXPECT_NEAR(heading::body_angle(forward_of(-30), forward_of(0), right_of(0)), 30, 1e-3);
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/application.h"
#include "game/common/hud_paths.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

// The stick on the fixture's HUD: its pad covers the left half of a 1920 x 1080 screen and its
// knob and ring sit under the pad, whose origin is the screen centre.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.load();
    }
    Vec3 knob() { return run.at(hud::stick_knob).transform().local_position(); }
    Vec3 ring() { return run.at(hud::stick_ring).transform().local_position(); }
    void down(int finger, Vec2 hud) { run.touches().down(finger, run.pixels(hud)); }
    void move(int finger, Vec2 hud) { run.touches().move(finger, run.pixels(hud)); }
    void up(int finger, Vec2 hud) { run.touches().up(finger, run.pixels(hud)); }
    Vec2 direction() {
        run.ui().deliver_queued();
        return run.stick().GetDirection();
    }
    PlayerRun run;
    const Vec2 press{-700, -200};
};

TEST_F(JoystickTest, AtRestAndOnTouchDownThereIsNoDirection) {
    EXPECT_EQ(direction(), Vec2(0, 0));
    down(1, press);
    EXPECT_EQ(direction(), Vec2(0, 0));
    EXPECT_NEAR(glm::distance(Vec2(knob()), press), 0, 0.01);
    EXPECT_NEAR(glm::distance(Vec2(ring()), press), 0, 0.01);
}

TEST_F(JoystickTest, DirectionPointsBackToThePressPointWithinTheRadius) {
    const float max = 231.8889f;
    struct Case {
        Vec2 thumb;  // from the press point, HUD units
        Vec2 direction;
        Vec2 knob;  // from the press point
    } cases[] = {
        {{max / 2, 0}, {-0.5f, 0}, {max / 2, 0}},
        {{1000, 0}, {-1, 0}, {max, 0}},
        {{0, -80}, {0, 80 / max}, {0, -80}},
        {{300, 400}, {-0.6f, -0.8f}, {0.6f * max, 0.8f * max}},
    };
    // One press serves all cases: the direction is measured from the press point and not from the
    // previous move. The last thumb is 500 units out, so the knob is held at 231.8889 in the same
    // direction, about (139, 186).
    down(1, press);
    for (const Case& c : cases) {
        move(1, press + c.thumb);
        const Vec2 d = direction();
        EXPECT_NEAR(d.x, c.direction.x, 1e-3) << c.thumb.x << "," << c.thumb.y;
        EXPECT_NEAR(d.y, c.direction.y, 1e-3) << c.thumb.x << "," << c.thumb.y;
        EXPECT_NEAR(glm::distance(Vec2(knob()) - press, c.knob), 0, 0.05);
    }
}

TEST_F(JoystickTest, ReleaseReturnsTheKnobToThePressPointAndLeavesTheRing) {
    down(1, press);
    move(1, press + Vec2{100, 100});
    up(1, press + Vec2{100, 100});
    EXPECT_EQ(direction(), Vec2(0, 0));
    EXPECT_NEAR(glm::distance(Vec2(knob()), press), 0, 0.01);
    EXPECT_NEAR(glm::distance(Vec2(ring()), press), 0, 0.01);
}

TEST_F(JoystickTest, OtherFingersChangeNothingWhileOneHoldsTheStick) {
    down(1, press);
    move(1, press + Vec2{0, 100});
    const Vec2 held = direction();
    // A second finger on the pad, pressing, dragging and lifting.
    down(2, press + Vec2{-300, 50});
    move(2, press + Vec2{-500, 50});
    up(2, press + Vec2{-500, 50});
    EXPECT_EQ(direction(), held);
    // A press that was accepted would have moved the ring to the second finger's point.
    EXPECT_NEAR(glm::distance(Vec2(ring()), press), 0, 0.01);
    up(1, press + Vec2{0, 100});
    EXPECT_EQ(direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, TouchesMapToHudUnitsOfTheScreenHeight) {
    Application::of(run.engine).set_screen_size(1920, 1080);
    run.touches().down(1, {960 - 400, 540 + 100});  // 100 px above the centre
    run.ui().deliver_queued();
    EXPECT_NEAR(knob().y, 138.89f, 0.01);
    EXPECT_NEAR(knob().x, -400 * 1500 / 1080.0f, 0.01);
}

TEST_F(JoystickTest, AHiddenHudKeepsTheHeldDirectionUntilTheFingerLifts) {
    down(1, press);
    move(1, press + Vec2{0, 500});
    const Vec2 held = direction();
    ASSERT_NEAR(held.y, -1, 1e-4);
    run.at(hud::controls).set_active(false);  // a student's scene hides the controls
    run.frames(3);
    EXPECT_EQ(run.stick().GetDirection(), held);
    up(1, press + Vec2{0, 500});
    EXPECT_EQ(direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, AScreenWithoutSizeIgnoresMovesButNotTheRelease) {
    down(1, press);
    move(1, press + Vec2{60, 0});
    const Vec2 held = direction();
    Application::of(run.engine).set_screen_size(1920, 0);  // minimised while the thumb is down
    run.log.clear();
    run.touches().move(1, {100, 100});
    EXPECT_EQ(direction(), held);
    EXPECT_FALSE(std::isnan(knob().x) || std::isnan(knob().y));
    EXPECT_EQ(run.log.errors(), 1);
    run.touches().up(1, {100, 100});
    EXPECT_EQ(direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, ResetReturnsToRest) {
    down(1, press);
    move(1, press + Vec2{50, 0});
    run.ui().deliver_queued();
    run.stick().Reset();
    EXPECT_EQ(direction(), Vec2(0, 0));
    EXPECT_NEAR(glm::distance(Vec2(knob()), press), 0, 0.01);
    // The finger that held the stick stays down: its drags no longer move the knob.
    for (const Vec2 thumb : {Vec2{120, 0}, Vec2{0, -200}, Vec2{500, 500}}) {
        move(1, press + thumb);
        EXPECT_EQ(direction(), Vec2(0, 0));
        EXPECT_NEAR(glm::distance(Vec2(knob()), press), 0, 0.01);
    }
    down(2, press + Vec2{-100, 0});  // the stick follows any finger again
    move(2, press + Vec2{0, 0});
    EXPECT_NEAR(direction().x, -100 / 231.8889f, 1e-3);
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "game/player/touch_camera.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

class CameraRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.load();
    }
    TouchCamera& touch() { return *TouchCamera::Instance(run.engine); }
    // Sets the rig's pitch (and yaw) and applies one late tick with `axis` waiting.
    float pitch_after(float pitch, float axis_y) {
        run.rig().set_euler_angles({pitch, 0, 0});
        touch().Axis({0, axis_y});
        run.frames(1);
        return run.rig().euler_angles().x;
    }
    // A finger drags over the TouchCamera area by `delta` pixels.
    void drag(Vec2 delta) {
        const Vec2 from{1500, 500};
        run.touches().down(2, from);
        run.touches().move(2, from + delta);
        run.touches().up(2, from + delta);
    }
    PlayerRun run;
};

// Angles 0 to 60 look down, 300 to 360 look up. The stop follows the direction of the turn, not
// the wrapped result: 10 - 200 = -190 wraps to 170, which is nearer to 60, yet the view must end
// at 300.
TEST_F(CameraRigTest, PitchStaysWithinItsBands) {
    struct Case {
        const char* what;
        float pitch, axis_y, expected;
    } cases[] = {
        {"level stays level", 0, 0, 0},
        {"up from 10 by more than 70 stops at 300", 10, 80, 300},
        {"up from 10 by 200 also stops at 300", 10, 200, 300},
        {"down from 50 by 30 stops at 60", 50, -30, 60},
        {"down 10 from 355 stops at level", 355, -10, 0},
        {"within the lower band", 20, 5, 15},
        {"within the upper band", 320, 10, 310},
        // A turn of 120 or more would land in the opposite band and flip the view.
        {"down from 60 by 130 stays looking down", 60, -130, 60},
        {"down from 10 by 250 stays looking down", 10, -250, 60},
        {"up from 350 by 200 stays looking up", 350, 200, 300},
        {"up from 300 by 310 stays looking up", 300, 310, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float p = pitch_after(c.pitch, c.axis_y);
        // Compared as a difference of angles, because 300 and -60 are the same pitch and either
        // form may be read back.
        EXPECT_NEAR(math::delta_angle(p, c.expected), 0, 0.01) << p;
    }
}

TEST_F(CameraRigTest, ADragTurnsTheViewOnceAndIsReplacedNotAdded) {
    Application::of(run.engine).set_screen_size(1080, 720);
    const float yaw = run.rig().euler_angles().y;
    const Vec2 from{700, 500};  // over the right half
    run.touches().down(2, from);
    run.touches().move(2, from + Vec2{540, 0});
    run.touches().up(
        2, from + Vec2{540, 0});  // half of a 1080-pixel-wide screen: 100 degrees to the right
    run.frames(1);
    EXPECT_NEAR(math::delta_angle(yaw, run.rig().euler_angles().y), 100, 0.01);
    run.frames(3);  // consumed: no further turn
    EXPECT_NEAR(math::delta_angle(yaw, run.rig().euler_angles().y), 100, 0.01);

    // Two moves within one frame: only the last one's turn counts.
    run.touches().down(2, from);
    run.touches().move(2, from + Vec2{54, 0});
    run.touches().move(2, from + Vec2{54 + 27, 0});
    run.touches().up(2, from + Vec2{81, 0});
    run.frames(1);
    EXPECT_NEAR(math::delta_angle(yaw, run.rig().euler_angles().y), 105, 0.01);
}

TEST_F(CameraRigTest, ADragOnAScreenWithoutWidthIsIgnored) {
    const Quat before = run.rig().rotation();
    run.touches().down(2, {1500, 500});
    run.ui().deliver_queued();
    Application::of(run.engine).set_screen_size(0, 1080);  // minimised mid-drag
    run.log.clear();
    run.touches().move(2, {1600, 500});
    run.frames(1);
    EXPECT_EQ(run.log.errors(), 1);
    EXPECT_NEAR(math::angle(run.rig().rotation(), before), 0, 1e-3);
    EXPECT_EQ(touch().Axis(), Vec2(0, 0));
}

TEST_F(CameraRigTest, ADragUpwardTiltsTheViewUp) {
    run.rig().set_euler_angles({30, 0, 0});
    // Vertical pixels are scaled by the width too; the height of 1080 would give about 17.8
    // degrees.
    drag({0, 96});  // 96 px of 1920: 10 degrees
    run.frames(1);
    EXPECT_NEAR(run.rig().euler_angles().x, 20, 0.01);
}

TEST_F(CameraRigTest, TheRigOrbitsThePlayerAndKeepsItsYawWhenSheTurns) {
    run.rig().set_euler_angles({20, 40, 0});
    run.frames(1);
    const Vec3 centre = run.player().position() + Vec3{0, 1.6f, 0};
    EXPECT_NEAR(glm::distance(run.rig().position(), centre), 6, 1e-3);
    EXPECT_NEAR(glm::distance(run.rig().position() + run.rig().forward() * 6.0f, centre), 0, 1e-3);

    run.player().set_euler_angles({0, 130, 0});
    run.player().set_position({3, 0, 4});
    run.frames(1);
    EXPECT_NEAR(run.rig().euler_angles().y, 40, 0.01);
    const Vec3 moved = Vec3{3, 1.6f, 4};
    EXPECT_NEAR(glm::distance(run.rig().position() + run.rig().forward() * 6.0f, moved), 0, 1e-3);

    // Up a floor: the orbit's centre rises with her, 1.6 above her feet.
    run.player().set_position({-2, 2.5f, 1});
    run.frames(1);
    const Vec3 upstairs = Vec3{-2, 4.1f, 1};
    EXPECT_NEAR(glm::distance(run.rig().position(), upstairs), 6, 1e-3);
    EXPECT_NEAR(glm::distance(run.rig().position() + run.rig().forward() * 6.0f, upstairs), 0,
                1e-3);
}

TEST_F(CameraRigTest, AtTimeScaleZeroTheRigStandsAndDragsDoNotAccumulate) {
    const Quat before = run.rig().rotation();
    run.engine.time().set_time_scale(0);
    // 192 px is 20 degrees and the later 96 px is 10. The second drag replaces the first while
    // time stands still, so the first running frame turns by 10 and not by 30.
    drag({192, 0});
    run.frames(2);
    drag({96, 0});
    run.frames(2);
    EXPECT_EQ(run.rig().rotation(), before);
    run.engine.time().set_time_scale(1);
    const float yaw = run.rig().euler_angles().y;
    run.frames(1);
    EXPECT_NEAR(math::delta_angle(yaw, run.rig().euler_angles().y), 10, 0.01);  // the last drag
}

TEST_F(CameraRigTest, TheRigLeavesItsParentAndSwitchesItsCameraOnLater) {
    EXPECT_EQ(run.rig().parent(), nullptr);
    Camera& cam = *run.at("Rig").get_component<FancyCamera>()->cam;
    EXPECT_EQ(&cam, run.at("Rig/Camera").get_component<Camera>());
    EXPECT_EQ(cam.near_clip, 0.01f);  // the obstacle test brings it close to her head
    EXPECT_FALSE(cam.enabled());
    // Checked on both sides of the switch, so that neither an early nor a missing one passes.
    run.seconds(0.25);
    EXPECT_FALSE(cam.enabled());
    run.seconds(0.1);
    EXPECT_TRUE(cam.enabled());
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

// The rig's camera in the fixture: the rig looks level along +z from 6 units behind the head, so
// the camera's rest spot is (0, 1.6, -6) and the focus (0, 1.6, 0).
class CameraCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.load();
    }
    Transform& camera() { return run.at("Rig/Camera").transform(); }
    void wall_at(float z) {
        // Centred at head height across the camera's line. It is 0.2 thick, so the face towards
        // the head lies at z + 0.1.
        GameObject& wall = run.engine.create_object("Wall");
        wall.transform().set_position({0, 1.6f, z});
        wall.add_component<BoxCollider>().size = {4, 4, 0.2f};
    }
    PlayerRun run;
};

TEST_F(CameraCollisionTest, MarkersSitAtTheRestSpotAndTheFocusFacingTheCamera) {
    GameObject& spot = run.at("Rig/CameraSpot");
    GameObject& follow = run.at("Rig/CameraFollow");
    EXPECT_NEAR(glm::distance(spot.transform().position(), Vec3(0, 1.6f, -6)), 0, 1e-3);
    EXPECT_NEAR(glm::distance(follow.transform().position(), Vec3(0, 1.6f, 0)), 0, 1e-3);
    EXPECT_NEAR(glm::distance(follow.transform().forward(), Vec3(0, 0, -1)), 0, 1e-4);
}

TEST_F(CameraCollisionTest, AClearLineDrawsTheCameraBackAtFiveUnitsASecond) {
    // Half way to the rest spot. One frame covers 5 / 60 = 0.083, and the remaining 2.92 takes
    // about 0.58 s, well within the second that follows.
    camera().set_position({0, 1.6f, -3});
    run.frames(1);
    EXPECT_NEAR(camera().position().z, -3 - 5 / 60.0f, 1e-3);
    run.seconds(1);
    EXPECT_NEAR(camera().position().z, -6, 1e-3);  // arrived, never past the spot
    EXPECT_FALSE(run.log.contains_part("CameraFollow"));
}

TEST_F(CameraCollisionTest, AnObstacleNearerThanTheCameraPutsItInFrontAtOnce) {
    wall_at(-3);  // its near face at -2.9
    // The camera starts at -6, behind the wall, and one frame brings it to one unit in front of
    // the hit face: -2.9 + 1 = -1.9.
    run.frames(1);
    EXPECT_NEAR(camera().position().z, -1.9f, 0.02);
    EXPECT_NEAR(camera().position().y, 1.6f, 0.02);
}

TEST_F(CameraCollisionTest, AnObstacleBeyondTheCameraDrawsItInAtOneUnitASecond) {
    camera().set_position({0, 1.6f, -1.5f});
    wall_at(-3);
    run.frames(1);
    EXPECT_NEAR(camera().position().z, -1.5f - 1 / 60.0f, 1e-3);  // towards -1.9
}

TEST_F(CameraCollisionTest, WithinOneUnitOfTheFocusTheTargetIsTheFocus) {
    // At 0.8 from the focus the camera keeps closing in, to about -0.783, although the wall alone
    // would send it back towards -1.9.
    camera().set_position({0, 1.6f, -0.8f});
    wall_at(-3);
    run.frames(1);
    EXPECT_NEAR(camera().position().z, -0.8f + 1 / 60.0f, 1e-3);
}

TEST_F(CameraCollisionTest, LayerTwoIsNoObstacle) {
    wall_at(-3);
    // On its default layer the same wall pulls the camera to -1.9, so the layer alone makes the
    // difference.
    run.engine.find("Wall")->set_layer(2);
    run.frames(1);
    EXPECT_NEAR(camera().position().z, -6, 1e-3);
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/scene_loading.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_file.h"
#include "engine/standard/standard_engine.h"

namespace viza::test {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class CameraTest : public ::testing::Test {
protected:
    CameraTest() {
        Application::of(engine).set_screen_size(1920, 1080);
        camera = &engine.create_object("Camera").add_component<Camera>();
    }
    StandardEngine engine;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, DefaultsAndAspectFromTheScreen) {
    EXPECT_FLOAT_EQ(camera->field_of_view, 60.0f);
    EXPECT_FLOAT_EQ(camera->near_clip, 0.3f);
    EXPECT_FLOAT_EQ(camera->far_clip, 1000.0f);
    EXPECT_FLOAT_EQ(camera->depth, 0.0f);
    EXPECT_TRUE(camera->enabled());
    EXPECT_FLOAT_EQ(camera->aspect(), 1920.0f / 1080.0f);
}

// A camera at the origin looking along +z: the view's centre, its edges at tan(30 degrees) of the
// distance (times the aspect across), and the same from a camera turned and moved elsewhere.
TEST_F(CameraTest, ProjectsKnownPointsToPixels) {
    const float half_h = std::tan(glm::radians(30.0f));
    const float half_w = half_h * 1920.0f / 1080.0f;
    struct Case {
        Vec3 camera_position;
        Vec3 camera_euler;
        Vec3 world;
        Vec2 pixels;
        float depth;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {960, 540}, 10},
        {{0, 0, 0}, {0, 0, 0}, {half_w * 10, 0, 10}, {1920, 540}, 10},
        {{0, 0, 0}, {0, 0, 0}, {-half_w * 4, half_h * 4, 4}, {0, 1080}, 4},
        {{0, 0, 0}, {0, 0, 0}, {0, -half_h * 5, 5}, {960, 0}, 5},
        // Turned right by 90 degrees, the camera looks along +x; its right is -z.
        {{0, 0, 0}, {0, 90, 0}, {7, 0, 0}, {960, 540}, 7},
        {{0, 0, 0}, {0, 90, 0}, {7, 0, -half_w * 7}, {1920, 540}, 7},
        // Moved up and looking down by 90 degrees: its up is +z.
        {{1, 20, 2}, {90, 0, 0}, {1, 0, 2 + half_h * 20}, {960, 1080}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "world " << c.world.x << "," << c.world.y << ","
                                        << c.world.z << " euler " << c.camera_euler.y);
        camera->transform().set_position(c.camera_position);
        camera->transform().set_euler_angles(c.camera_euler);
        const ScreenPoint p = camera->world_to_screen(c.world);
        ASSERT_TRUE(p.ok());
        EXPECT_NEAR(p.pixels.x, c.pixels.x, 0.05f);
        EXPECT_NEAR(p.pixels.y, c.pixels.y, 0.05f);
        EXPECT_NEAR(p.depth, c.depth, 1e-4f);
    }
}

TEST_F(CameraTest, RaysThroughPixelsProjectBackToThesePixels) {
    camera->transform().set_position({3, 1.5f, -4});
    camera->transform().set_euler_angles({15, 200, 5});
    for (Vec2 pixels :
         {Vec2(960, 540), Vec2(0, 0), Vec2(1920, 1080), Vec2(100, 900), Vec2(1500.5f, 12.25f)}) {
        SCOPED_TRACE(testing::Message() << pixels.x << "," << pixels.y);
        const auto ray = camera->screen_point_to_ray(pixels);
        ASSERT_TRUE(ray.has_value());
        EXPECT_NEAR(glm::length(ray->direction), 1.0f, 1e-5f);
        // The ray starts on the near plane.
        const ScreenPoint start = camera->world_to_screen(ray->origin);
        EXPECT_NEAR(start.depth, 0.3f, 1e-4f);
        for (float distance : {1.0f, 25.0f, 400.0f}) {
            const ScreenPoint p = camera->world_to_screen(ray->point_at(distance));
            ASSERT_TRUE(p.ok());
            EXPECT_NEAR(p.pixels.x, pixels.x, 0.05f);
            EXPECT_NEAR(p.pixels.y, pixels.y, 0.05f);
        }
    }
    // The centre ray is the camera's forward.
    const auto centre = camera->screen_point_to_ray({960, 540});
    EXPECT_TRUE(math::approx(centre->direction, camera->transform().forward(), 1e-5f));
}

// The matrices a GL renderer takes: clip depth -1 on the near plane and +1 on the far one,
// x and y at +-w on the screen's edges.
TEST_F(CameraTest, MatricesFollowOpenGlConventions) {
    camera->transform().set_position({0, 2, 0});
    camera->transform().set_euler_angles({0, 180, 0});  // looking along -z
    const auto projection = camera->projection_matrix();
    ASSERT_TRUE(projection.has_value());
    const glm::mat4 view_projection = *projection * camera->view_matrix();
    auto ndc = [&](Vec3 world) {
        const Vec4 clip = view_projection * Vec4(world, 1);
        return Vec3(clip) / clip.w;
    };
    EXPECT_NEAR(ndc({0, 2, -0.3f}).z, -1.0f, 1e-4f);
    EXPECT_NEAR(ndc({0, 2, -1000}).z, 1.0f, 1e-4f);
    const float half_h = std::tan(glm::radians(30.0f));
    EXPECT_NEAR(ndc({0, 2 + half_h * 10, -10}).y, 1.0f, 1e-4f);
    // Its right is world -x now.
    EXPECT_NEAR(ndc({-half_h * 16 / 9 * 10, 2, -10}).x, 1.0f, 1e-4f);
}

TEST_F(CameraTest, PointsBehindAndInViewChecks) {
    EXPECT_EQ(camera->world_to_screen({0, 0, -5}).status, ScreenPoint::Status::behind);
    EXPECT_FLOAT_EQ(camera->world_to_screen({0, 0, -5}).depth, -5.0f);
    EXPECT_EQ(camera->world_to_screen({1, 1, 0}).status, ScreenPoint::Status::behind);
    const float half_h = std::tan(glm::radians(30.0f));
    struct Case {
        Vec3 world;
        bool in_view;
    } cases[] = {
        {{0, 0, 10}, true},
        {{0, 0, 0.31f}, true},
        {{0, 0, 0.29f}, false},  // nearer than the near plane
        {{0, 0, 999}, true},
        {{0, 0, 1001}, false},  // beyond the far plane
        {{0, half_h * 10 * 0.99f, 10}, true},
        {{0, half_h * 10 * 1.01f, 10}, false},  // above the top edge
        {{-half_h * 16 / 9 * 10 * 1.01f, 0, 10}, false},
        {{0, 0, -10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(camera->is_in_view(c.world), c.in_view)
            << c.world.x << "," << c.world.y << "," << c.world.z;
    }
}

// A minimised window or a screen not known yet, and clip values no projection can be made of.
TEST_F(CameraTest, NoProjectionWithoutAScreenOrWithUnusableClips) {
    auto expect_none = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_FALSE(camera->has_projection());
        EXPECT_FALSE(camera->projection_matrix().has_value());
        const ScreenPoint p = camera->world_to_screen({0, 0, 10});
        EXPECT_EQ(p.status, ScreenPoint::Status::no_projection);
        EXPECT_FALSE(std::isnan(p.pixels.x) || std::isnan(p.pixels.y) || std::isnan(p.depth));
        EXPECT_FALSE(camera->screen_point_to_ray({0, 0}).has_value());
        EXPECT_FALSE(camera->is_in_view({0, 0, 10}));
        const glm::mat4 view = camera->view_matrix();
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_FALSE(std::isnan(view[i][j]));
            }
        }
    };
    for (auto [w, h] : {std::pair{0, 0}, {1280, 0}, {0, 720}, {-5, 720}}) {
        Application::of(engine).set_screen_size(w, h);
        EXPECT_FLOAT_EQ(camera->aspect(), 0.0f);
        expect_none("screen without size");
    }
    Application::of(engine).set_screen_size(1280, 720);
    ASSERT_TRUE(camera->has_projection());

    struct Clips {
        float fov, near_clip, far_clip;
        const char* what;
    } bad[] = {
        {0, 0.3f, 1000, "field of view 0"},
        {180, 0.3f, 1000, "field of view 180"},
        {-60, 0.3f, 1000, "negative field"},
        {nan, 0.3f, 1000, "field of view NaN"},
        {60, 0, 1000, "near 0"},
        {60, -1, 1000, "near behind"},
        {60, 5, 5, "far at near"},
        {60, 5, 2, "far before near"},
        {60, 0.3f, INFINITY, "far at infinity"},
        {60, nan, 1000, "near NaN"},
    };
    for (const Clips& c : bad) {
        camera->field_of_view = c.fov;
        camera->near_clip = c.near_clip;
        camera->far_clip = c.far_clip;
        expect_none(c.what);
    }
    camera->field_of_view = 60;
    camera->near_clip = 0.01f;  // what a camera kept clear of walls sets
    camera->far_clip = 1000;
    EXPECT_TRUE(camera->has_projection());
    EXPECT_TRUE(camera->screen_point_to_ray({1, 2}).has_value());
    EXPECT_FALSE(camera->screen_point_to_ray({nan, 2}).has_value());
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneWithTheHighestDepth) {
    Camera& high = engine.create_object("High").add_component<Camera>();
    high.depth = 5;
    Camera& twin = engine.create_object("Twin").add_component<Camera>();
    twin.depth = 5;
    EXPECT_EQ(Camera::main(engine), &high);  // the first enabled of equal depths

    high.set_enabled(false);
    EXPECT_EQ(Camera::main(engine), &twin);
    twin.game_object().set_active(false);
    EXPECT_EQ(Camera::main(engine), camera);
    high.set_enabled(true);
    EXPECT_EQ(Camera::main(engine), &high);

    // Depth is read at the time of asking, not when the camera was enabled.
    camera->depth = 9;
    EXPECT_EQ(Camera::main(engine), camera);
    engine.destroy(&camera->game_object());
    EXPECT_EQ(Camera::main(engine), &high);  // a camera being destroyed draws no more
    engine.frame();
    EXPECT_EQ(Camera::main(engine), &high);

    high.set_enabled(false);
    EXPECT_EQ(Camera::main(engine), nullptr);
    const ScreenPoint none = Camera::main_world_to_screen(engine, {0, 0, 10});
    EXPECT_EQ(none.status, ScreenPoint::Status::no_camera);
    EXPECT_FALSE(none.ok());

    twin.game_object().set_active(true);
    const ScreenPoint seen = Camera::main_world_to_screen(engine, {0, 0, 10});
    EXPECT_TRUE(seen.ok());
    EXPECT_NEAR(seen.pixels.x, 960.0f, 0.05f);
}

// A rig that switches its camera on after a while: placed disabled, it becomes the main camera
// only when enabled.
TEST_F(CameraTest, SceneFilesPlaceCameras) {
    const char* text = R"({
      "scene": "Cameras",
      "objects": [
        {"name": "Rig", "position": [0, 1.6, -6], "children": [
          {"name": "Cam", "components": [
            {"type": "Camera", "enabled": false, "field_of_view": 45, "near_clip": 0.01,
             "far_clip": 250, "depth": 2}
          ]}
        ]}
      ]
    })";
    const SceneDesc desc = parse_scene(text, "cameras.json", TypeRegistry::global());
    const auto roots = build_scene(engine, desc);
    SceneLoading(engine).place_all(roots, engine.active_scene());
    Camera* cam = engine.find_path("Rig/Cam")->get_component<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->field_of_view, 45.0f);
    EXPECT_FLOAT_EQ(cam->near_clip, 0.01f);
    EXPECT_FLOAT_EQ(cam->far_clip, 250.0f);
    EXPECT_FLOAT_EQ(cam->depth, 2.0f);
    EXPECT_EQ(Camera::main(engine), camera);
    cam->set_enabled(true);
    EXPECT_EQ(Camera::main(engine), cam);
    EXPECT_NEAR(cam->world_to_screen({0, 1.6f, 4}).depth, 10.0f, 1e-4f);
}

}  // namespace
}  // namespace viza::test

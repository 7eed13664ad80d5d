#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/run/game_setup.h"
#include "app/window/game_window.h"
#include "app/window/png_writer.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/model/model.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/gles/skinned_meshes.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/render/render_system.h"
#include "engine/time/clock.h"
#include "tests/support/glb_fixture.h"
#include "tests/support/real_game.h"
#include "tests/window/xvfb.h"

namespace viza::test {
namespace {

// One character of the cast in front of a camera on a plain background, drawn in a window.
// VIZA_PICTURES=DIR keeps the pictures there.
class CastPicture : public DisplayTest,
                    public ::testing::WithParamInterface<WindowSettings::Profile> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        EngineConfig config;
        config.assets_dir = game_assets();
        config.clock = std::make_unique<SimulatedClock>();
        engine = make_game_engine(std::move(config), Options{});
        WindowSettings s;
        s.vsync = false;
        s.width = 480;
        s.height = 480;
        s.profile = GetParam();
        std::string error;
        window = GameWindow::open(*engine, s, error);
        ASSERT_NE(window, nullptr) << error;
        GameObject& eye = engine->create_object("Camera");
        eye.transform().set_position({0, 0.85f, -3.2f});
        camera = &eye.add_component<Camera>();
        camera->background = {0, 0, 0, 1};
        camera->field_of_view = 40;
    }
    void TearDown() override {
        window.reset();
        engine.reset();
    }
    // A person facing the camera: her right on the picture's left.
    GameObject& person(const char* model, const char* controller) {
        GameObject& go = engine->create_object("Person");
        go.transform().set_euler_angles({0, 180, 0});
        if (controller) {
            go.add_component<Animator>().set_controller(controller);
        }
        go.add_component<ModelRenderer>().model = model;
        return go;
    }
    void frames(int n, const char* name) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->step(i == n - 1));
        }
        if (const char* dir = std::getenv("VIZA_PICTURES")) {
            std::string error;
            EXPECT_TRUE(write_png(std::string(dir) + "/" + name + ".png", window->pixel_width(),
                                  window->pixel_height(), window->pixels(), error))
                << error;
        }
    }
    bool ink(int x, int y) const {
        const auto& p = window->pixels();
        const std::size_t i = (static_cast<std::size_t>(y) * window->pixel_width() + x) * 4;
        return p[i] + p[i + 1] + p[i + 2] > 30;
    }
    // The runs of ink along the picture's row at world height `y` (metres, at the person's
    // depth): where each begins and ends, in metres from her middle.
    std::vector<std::pair<float, float>> runs(float y) const {
        const ScreenPoint left = camera->world_to_screen({-1, y, 0});
        const ScreenPoint right = camera->world_to_screen({1, y, 0});
        EXPECT_TRUE(left.ok() && right.ok());
        const int row = static_cast<int>(left.pixels.y);
        const float per_metre = (right.pixels.x - left.pixels.x) / 2;
        std::vector<std::pair<float, float>> out;
        bool in = false;
        for (int x = 0; x < window->pixel_width(); ++x) {
            const bool here = ink(x, row);
            const float m = (x - (left.pixels.x + right.pixels.x) / 2) / per_metre;
            if (here && !in) {
                out.push_back({m, m});
            }
            if (here) {
                out.back().second = m;
            }
            in = here;
        }
        return out;
    }

    // The mean brightness (0..255, the three channels averaged) of the inked pixels inside the
    // screen rectangle of two world corners at the person's depth.
    float brightness(Vec3 a, Vec3 b) const {
        const ScreenPoint pa = camera->world_to_screen(a), pb = camera->world_to_screen(b);
        EXPECT_TRUE(pa.ok() && pb.ok());
        const auto& p = window->pixels();
        float sum = 0;
        int n = 0;
        for (int y = static_cast<int>(std::min(pa.pixels.y, pb.pixels.y));
             y <= static_cast<int>(std::max(pa.pixels.y, pb.pixels.y)); ++y) {
            for (int x = static_cast<int>(std::min(pa.pixels.x, pb.pixels.x));
                 x <= static_cast<int>(std::max(pa.pixels.x, pb.pixels.x)); ++x) {
                if (ink(x, y)) {
                    const std::size_t i =
                        (static_cast<std::size_t>(y) * window->pixel_width() + x) * 4;
                    sum += (p[i] + p[i + 1] + p[i + 2]) / 3.0f;
                    ++n;
                }
            }
        }
        EXPECT_GT(n, 50) << "she fills the rectangle";
        return n ? sum / static_cast<float>(n) : 0;
    }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
    Camera* camera = nullptr;
};

// Viza at the start of her startled pose, arms held out from her sides, skinned on the GPU in
// each kind of context: two legs with a gap between them, and arms apart from the body reaching
// past where today's capsule (0.6 m across) ends.
TEST_P(CastPicture, APosedCharacterHasArmsAndLegsWhereACapsuleHasNone) {
    GameObject& viza = person("models/viza_default.glb", "animators/player.json");
    ASSERT_TRUE(viza.get_component<Animator>()->play("Special", 0, 0.1f));
    frames(3, GetParam() == WindowSettings::Profile::gles ? "cast_viza_gles3" : "cast_viza_gl33");

    const auto legs = runs(0.3f);
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_LT(legs[0].second, -0.01f);  // nothing between the knees
    EXPECT_GT(legs[1].first, 0.01f);
    for (auto [from, to] : legs) {
        EXPECT_LT(to - from, 0.15f);
    }
    const auto arms = runs(0.9f);
    ASSERT_EQ(arms.size(), 3u);  // arm, body, arm
    EXPECT_LT(arms[0].first, -0.3f);
    EXPECT_GT(arms[2].second, 0.3f);
    EXPECT_LT(arms[1].first, 0.0f);
    EXPECT_GT(arms[1].second, 0.0f);
}

// A character receives the sun's shadow: the sun behind the camera lights her front; a slab
// between her and the sun, out of the picture, casts its shadow over her body, which darkens to
// about the ambient share. Without a caster the shadow map does not shade her herself.
TEST_P(CastPicture, ACharacterInAPropsShadowDarkens) {
    person("models/viza_default.glb", nullptr);
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({45, 0, 0});  // down and along +z, onto her front
    Light& light = sun.add_component<Light>();
    light.ambient = 0.3f;
    const Vec3 body_lo(-0.1f, 0.85f, 0), body_hi(0.1f, 1.15f, 0);

    frames(2, "shadow_off");
    const float open = brightness(body_lo, body_hi);
    light.shadows = true;
    frames(2, "shadow_no_caster");
    EXPECT_NEAR(brightness(body_lo, body_hi), open, open * 0.04f) << "no shade of her own";

    GameObject& slab_go = engine->create_object("Slab");
    slab_go.transform().set_position(Vec3(0, 1, 0) - sun.transform().forward() * 2.0f);
    const ScreenPoint under = camera->world_to_screen(slab_go.transform().position());
    EXPECT_TRUE(!under.ok() || under.pixels.y > 480) << "the slab is out of the picture";
    slab_go.add_component<MeshRenderer>().size = {1.5f, 0.1f, 1.5f};
    frames(2, "shadow_slab");
    const float shaded = brightness(body_lo, body_hi);
    EXPECT_LT(shaded, open * 0.6f) << "in the slab's shadow";
    EXPECT_GT(shaded, 0) << "ambient keeps her visible";
}

// A character just outside the picture still casts her shadow into it: the low sun throws her
// shadow across the ground in view, which darkens there (and is lit again once she walks off).
TEST_P(CastPicture, ACharacterJustOutOfViewCastsHerShadowIntoIt) {
    GameObject& viza = person("models/viza_default.glb", nullptr);
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({30, 90, 0});
    Light& light = sun.add_component<Light>();
    light.ambient = 0.3f;
    light.shadows = true;
    GameObject& ground_go = engine->create_object("Ground");
    ground_go.transform().set_position({0, -0.05f, 2});
    auto& ground = ground_go.add_component<MeshRenderer>();
    ground.size = {20, 0.1f, 20};
    ground.color = {0.8f, 0.8f, 0.8f, 1};
    ground.cast_shadows = false;
    const Vec3 way = sun.transform().forward();
    ASSERT_GT(way.x, 0.5f);  // the light travels towards +x, her shadow too
    viza.transform().set_position({-2.8f, 0, 0});
    // Where the shadow of her chest (1.15 m up) lands, and a patch of ground there.
    const Vec3 shade = Vec3(-2.8f, 1.15f, 0) + way * (1.15f / -way.y);
    const ScreenPoint at = camera->world_to_screen(shade);
    ASSERT_TRUE(at.ok());
    ASSERT_GT(at.pixels.x, 5);
    auto ground_brightness = [&] {
        const auto& p = window->pixels();
        float sum = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const std::size_t i =
                    (static_cast<std::size_t>(at.pixels.y + dy) * window->pixel_width() +
                     static_cast<std::size_t>(at.pixels.x + dx)) *
                    4;
                sum += p[i + 1];
            }
        }
        return sum / 25;
    };
    frames(2, "shadow_from_outside");
    const Frame& f = RenderSystem::of(*engine).last_frame();
    ASSERT_EQ(f.models.size(), 1u);
    EXPECT_FALSE(f.models[0].in_view) << "she is outside the picture";
    const float shaded = ground_brightness();
    viza.transform().set_position({-30, 0, 0});
    frames(2, "shadow_from_outside_gone");
    const float open = ground_brightness();
    EXPECT_LT(shaded, open * 0.8f) << "her shadow in view";
}

// A character wholly behind a wall that fills the picture is left out of it, and out of the sun's
// shadow map too (her shadow falls behind the wall and under the floor); the picture is the same
// to the byte as with her drawn. Once the wall moves out of the way she is drawn again, shadow
// and all.
TEST_P(CastPicture, ACharacterBehindAWallIsLeftOutUntilItMoves) {
    person("models/viza_default.glb", nullptr);
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({45, 0, 0});  // down and away from the camera
    sun.add_component<Light>().shadows = true;
    GameObject& ground = engine->create_object("Ground");
    ground.transform().set_position({0, -0.5f, 0});
    ground.add_component<MeshRenderer>().size = {60, 1, 60};
    GameObject& wall = engine->create_object("Wall");
    wall.transform().set_position({0, 0.85f, -1.8f});
    auto& box = wall.add_component<MeshRenderer>();
    box.size = {2.4f, 2.4f, 0.1f};
    box.color = {0.2f, 0.3f, 0.8f, 1};
    frames(2, "behind_wall");
    const gles::SkinnedMeshes& models = window->renderer().skinned_meshes();
    EXPECT_EQ(models.hidden_models(), 1);
    EXPECT_EQ(models.hidden_casters(), 1);
    const std::vector<std::uint8_t> culled = window->pixels();
    window->renderer().set_occlusion_culling(false);
    frames(1, "behind_wall_drawn");
    EXPECT_EQ(models.hidden_models(), 0);
    EXPECT_EQ(models.hidden_casters(), 0);
    EXPECT_TRUE(culled == window->pixels()) << "she cannot be seen there";
    window->renderer().set_occlusion_culling(true);
    wall.transform().set_position({4, 0.85f, -1.8f});  // out of the picture
    frames(1, "wall_moved");
    EXPECT_EQ(models.hidden_models(), 0);
    EXPECT_EQ(models.hidden_casters(), 0);
    EXPECT_FALSE(runs(1.0f).empty()) << "her body in view";
}

// A hit: the model is drawn white at once and fades back to its own colours when the flash is
// over (frames of 1/60 s).
TEST_P(CastPicture, AHitModelFlashesWhite) {
    GameObject& nerd = person("models/student_nerd.glb", nullptr);
    const Vec3 body_lo(-0.1f, 0.85f, 0), body_hi(0.1f, 1.15f, 0);
    frames(2, "flash_before");
    const float own = brightness(body_lo, body_hi);
    ASSERT_LT(own, 200);
    nerd.get_component<ModelRenderer>()->flash(0.5);
    frames(1, "flash_hit");
    EXPECT_GT(brightness(body_lo, body_hi), 245) << "white at the hit";
    frames(15, "flash_fading");
    const float fading = brightness(body_lo, body_hi);
    EXPECT_LT(fading, 245);
    EXPECT_GT(fading, own + 10);
    frames(20, "flash_after");
    EXPECT_NEAR(brightness(body_lo, body_hi), own, 1);
}

// Far off, where a character is a few dozen pixels tall, her simplified triangles draw the
// picture her far level's own do, running (the joints' triangles bend as they did), from fewer
// vertices.
TEST_P(CastPicture, ASmallCharacterLooksTheSameFromFewerTriangles) {
    GameObject& sun = engine->create_object("Sun");
    sun.transform().set_euler_angles({50, 30, 0});
    Light& light = sun.add_component<Light>();
    light.shadows = true;
    // Their bounding balls some 45 px across (the people about 28 px tall), 37 m off, running.
    for (int i = 0; i < 3; ++i) {
        GameObject& go = person(i == 0 ? "models/student_sport.glb" : "models/student_nerd.glb",
                                "animators/sport_student.json");
        go.transform().set_position({-1.5f + 1.5f * i, 0, 37.0f + 1.0f * i});
        Animator& a = *go.get_component<Animator>();
        a.set_float("CurrentSpeed", 4);
        ASSERT_TRUE(a.play("Walk", 0, 0.3f + 0.2f * i));
    }
    frames(3, "small_running");
    engine->time().set_time_scale(0);  // the same pose for both pictures
    frames(1, "small_simplified");
    ASSERT_EQ(RenderSystem::of(*engine).last_frame().models.size(), 3u);
    for (const FrameModel& fm : RenderSystem::of(*engine).last_frame().models) {
        ASSERT_TRUE(gles::SkinnedMeshes::draws_small(RenderSystem::of(*engine).last_frame(), fm))
            << gles::SkinnedMeshes::pixels_across(RenderSystem::of(*engine).last_frame(), fm)
            << " px, far " << (fm.far != nullptr);
    }
    const std::vector<std::uint8_t> simplified = window->pixels();
    const auto vertices = window->renderer().draw_stats().vertices;
    window->renderer().skinned_meshes().set_simplify_small(false);
    frames(1, "small_full");
    EXPECT_LT(vertices, window->renderer().draw_stats().vertices * 0.85);
    int inked = 0, differ = 0;
    for (std::size_t i = 0; i < simplified.size(); i += 4) {
        int most = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            most = std::max(most, std::abs(simplified[i + c] - window->pixels()[i + c]));
        }
        inked += ink(static_cast<int>(i / 4 % 480), static_cast<int>(i / 4 / 480)) ? 1 : 0;
        differ += most > 24 ? 1 : 0;
    }
    EXPECT_GT(inked, 300) << "three people in view";
    // A pixel here or there along an edge; a limb out of place is dozens.
    EXPECT_LT(differ, inked / 20) << "of " << inked << " inked pixels";
}

// A model with a base colour texture is drawn by the models' textured variant, compiled the first
// time a part with a texture is drawn (the cast has none): the two-joint strip with its 2 x 1
// texture shows the red texel at one side and the blue one at the other, as the texture lays
// them over it, where the same strip untextured is one colour from side to side.
class TexturedModelPicture : public DisplayTest {};

TEST_F(TexturedModelPicture, AModelShowsItsTexture) {
    const std::filesystem::path assets =
        std::filesystem::path(::testing::TempDir()) / "viza_textured_model";
    std::filesystem::create_directories(assets / "models");
    auto write = [&](const char* name, bool textured) {
        GlbWriter w = two_joint_skin();
        w.gltf["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"] = {1, 1, 1, 1};
        if (textured) {
            add_texture(w);
        }
        const std::vector<std::uint8_t> bytes = w.bytes();
        std::ofstream(assets / "models" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    write("plain.glb", false);
    write("textured.glb", true);

    EngineConfig config;
    config.assets_dir = assets;
    config.clock = std::make_unique<SimulatedClock>();
    std::unique_ptr<Engine> engine = make_game_engine(std::move(config), Options{});
    WindowSettings settings;
    settings.vsync = false;
    settings.width = 240;
    settings.height = 240;
    std::string error;
    std::unique_ptr<GameWindow> window = GameWindow::open(*engine, settings, error);
    ASSERT_NE(window, nullptr) << error;
    GameObject& eye = engine->create_object("Camera");
    eye.transform().set_position({0, 1, -1.2f});
    Camera& camera = eye.add_component<Camera>();
    camera.background = {0, 0, 0, 1};
    camera.field_of_view = 40;
    engine->create_object("Sun").add_component<Light>();
    GameObject& strip = engine->create_object("Strip");
    strip.transform().set_euler_angles({0, 180, 0});
    ModelRenderer& model = strip.add_component<ModelRenderer>();

    // Red minus blue at a quarter of the strip's width from either edge, at its middle height.
    auto sides = [&](const char* file) {
        model.model = file;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(window->step(i == 2));
        }
        const ScreenPoint left = camera.world_to_screen({-0.05f, 1, 0});
        const ScreenPoint right = camera.world_to_screen({0.05f, 1, 0});
        EXPECT_TRUE(left.ok() && right.ok());
        auto red_less_blue = [&](const ScreenPoint& at) {
            const auto& p = window->pixels();
            const std::size_t i = (static_cast<std::size_t>(at.pixels.y) * window->pixel_width() +
                                   static_cast<std::size_t>(at.pixels.x)) *
                                  4;
            EXPECT_GT(p[i] + p[i + 1] + p[i + 2], 40) << file << ": the strip is drawn there";
            return p[i] - p[i + 2];
        };
        return std::pair(red_less_blue(left), red_less_blue(right));
    };
    const auto [plain_left, plain_right] = sides("models/plain.glb");
    EXPECT_NEAR(plain_left, plain_right, 4) << "untextured: one colour across";
    const auto [left, right] = sides("models/textured.glb");
    EXPECT_GT(std::max(left, right), 60) << "red at one side";
    EXPECT_LT(std::min(left, right), -60) << "blue at the other";
    window.reset();
    engine.reset();
    std::filesystem::remove_all(assets);
}

// A character with a far level of detail is drawn with it once her bounding ball is less than
// SkinnedMeshes::far_pixels tall on screen, and with her full model nearer (or with the eye
// inside the ball, or without a far level).
TEST(FarLevelOfDetail, TakesOverWhereTheCharacterIsSmallOnScreen) {
    Model full, far;
    Frame frame;
    frame.height = 720;
    frame.camera.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 200.0f);
    frame.camera.view = glm::lookAt(Vec3(0, 1, 0), Vec3(0, 1, 1), Vec3(0, 1, 0));
    FrameModel fm;
    fm.model = &full;
    fm.far = &far;
    fm.bounds_radius = 1.0f;
    // The ball's height on screen: 2 r / d of the half-height's tan(30 degrees), in pixels.
    auto at = [&](float metres) {
        fm.bounds_center = Vec3(0, 1, metres);
        return gles::SkinnedMeshes::draws_far(frame, fm);
    };
    const float threshold = 720 / std::tan(glm::radians(30.0f)) / gles::SkinnedMeshes::far_pixels;
    EXPECT_FALSE(at(threshold * 0.9f));
    EXPECT_TRUE(at(threshold * 1.1f));
    EXPECT_TRUE(at(60));
    EXPECT_FALSE(at(0.5f)) << "the eye inside her ball";
    EXPECT_FALSE(at(-20)) << "behind the eye";
    fm.far = nullptr;
    EXPECT_FALSE(at(60));
}

INSTANTIATE_TEST_SUITE_P(Contexts, CastPicture,
                         ::testing::Values(WindowSettings::Profile::gles,
                                           WindowSettings::Profile::core),
                         [](const auto& info) {
                             return info.param == WindowSettings::Profile::gles ? "gles3"
                                                                                : "gl33core";
                         });

}  // namespace
}  // namespace viza::test

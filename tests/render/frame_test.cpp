#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/engine.h"
#include "engine/core/scene_loading.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/frame_builder.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/render_system.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/world_text.h"
#include "engine/scene/scene_builder.h"
#include "engine/scene/scene_file.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"
#include "engine/ui/widgets.h"

namespace viza::test {
namespace {

// A 1920 x 1080 screen seen by a camera at the origin looking along +z.
class FrameTest : public ::testing::Test {
protected:
    // The screen gets its size first because the projection depends on it: with a 0 x 0 screen the
    // frame reports no camera and holds no shapes.
    FrameTest() {
        Application::of(engine).set_screen_size(1920, 1080);
        camera = &engine.create_object("Camera").add_component<Camera>();
    }
    MeshRenderer& shape(const char* name, Vec3 position, Transform* parent = nullptr) {
        GameObject& go = engine.create_object(name, parent);
        go.transform().set_position(position);
        return go.add_component<MeshRenderer>();
    }
    // Returns the fixture's own frame, not a copy. Results kept from two calls are the same
    // object, so check the first before building again.
    const Frame& build() {
        build_frame(engine, frame);
        return frame;
    }
    // Where a frame's shape centre lands on the screen.
    Vec2 pixels_of(const FrameShape& s) const {
        // Works from the frame's own matrices and size, as a renderer would. Dividing by w gives
        // -1..1, halving and adding 0.5 gives 0..1, and the screen size scales that to pixels: a
        // point straight ahead has 0, becomes 0.5 and lands on (960, 540). The shape must not lie
        // in the camera's own plane, where w is 0.
        const Vec4 clip = frame.camera.projection * frame.camera.view * s.model * Vec4(0, 0, 0, 1);
        return (Vec2(clip) / clip.w * 0.5f + 0.5f) * Vec2(frame.width, frame.height);
    }
    // The engine owns the camera's object, so the pointer below holds only while that object has
    // not been destroyed.
    StandardEngine engine;
    Camera* camera = nullptr;
    Frame frame;
};

TEST_F(FrameTest, ShapesOfTheSceneWithTheirPlaceSizeAndColour) {
    MeshRenderer& box = shape("Box", {0, 0, 10});
    box.color = {1, 0, 0, 1};
    box.size = {2, -3, 4};  // negative extents count as positive
    MeshRenderer& ball = shape("Ball", {5, 0, 20});
    ball.shape = MeshShape::sphere;
    ball.center = {0, 1, 0};
    ball.transform().set_local_scale({2, 2, 2});

    const Frame& f = build();
    EXPECT_EQ(f.width, 1920);
    EXPECT_EQ(f.height, 1080);
    ASSERT_TRUE(f.has_camera);
    ASSERT_EQ(f.shapes.size(), 2u);
    EXPECT_EQ(f.shapes[0].shape, MeshShape::box);
    EXPECT_EQ(f.shapes[0].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(f.shapes[0].size, Vec3(2, 3, 4));
    EXPECT_NEAR(pixels_of(f.shapes[0]).x, 960.0f, 0.05f);
    EXPECT_NEAR(pixels_of(f.shapes[0]).y, 540.0f, 0.05f);
    // The centre offset is scaled with the object: 1 unit up at scale 2 is 2 metres up.
    EXPECT_EQ(f.shapes[1].shape, MeshShape::sphere);
    // Column 3 of the model matrix is its translation: the position (5, 0, 20) plus the offset (0,
    // 1, 0) times 2 gives (5, 2, 20).
    EXPECT_TRUE(math::approx(Vec3(f.shapes[1].model[3]), Vec3(5, 2, 20)));
    // Compared exactly, without a tolerance: the frame has to carry the same matrices the camera
    // itself hands out.
    EXPECT_EQ(f.camera.view, camera->view_matrix());
    EXPECT_EQ(f.camera.projection, *camera->projection_matrix());
    EXPECT_EQ(f.clear_color, camera->background);
}

TEST_F(FrameTest, OnlyEnabledShapesOnActiveObjectsWithFiniteTransforms) {
    GameObject& group = engine.create_object("Group");
    shape("Shown", {0, 0, 5}, &group.transform());
    // The chain climbs from the new renderer to its parent \"Off\" and deactivates that one. The
    // renderer and its own object stay switched on, so this covers a shape hidden only through an
    // ancestor.
    shape("Hidden", {0, 0, 5}, &engine.create_object("Off", &group.transform()).transform())
        .game_object()
        .transform()
        .parent()
        ->game_object()
        .set_active(false);
    shape("Disabled", {0, 0, 5}).set_enabled(false);
    MeshRenderer& gone = shape("Gone", {0, 0, 5});
    // No engine frame runs between destroy and build, so the shape has to be left out as soon as
    // its destruction is asked for.
    engine.destroy(&gone.game_object());
    // One NaN extent is enough to drop the shape; the next line does the same with an infinite
    // position.
    shape("Broken", {0, 0, 5}).size = {1, std::numeric_limits<float>::quiet_NaN(), 1};
    shape("Far away", {0, 0, std::numeric_limits<float>::infinity()});

    const Frame& f = build();
    // Six shapes were made and five are ruled out, each for a different reason. The assert also
    // guards the index below.
    ASSERT_EQ(f.shapes.size(), 1u);
    EXPECT_TRUE(math::approx(Vec3(f.shapes[0].model[3]), Vec3(0, 0, 5)));

    // Switching the group off takes away the last shape too, as its parent is now inactive.
    group.set_active(false);
    EXPECT_TRUE(build().shapes.empty());
}

TEST_F(FrameTest, WithoutAMainCameraOrProjectionNoWorldIsDrawnButTheHudIs) {
    shape("Box", {0, 0, 10});
    GameObject& hud = engine.create_object("UI Root");
    hud.add_component<UIRoot>();
    GameObject& label_go = engine.create_object("Label", &hud.transform());
    auto& label = label_go.add_component<UILabel>();
    label.set_text("被老师抓住了,下次小心!");
    label.set_size({800, 100});

    // With no enabled camera the clear colour falls back to a default Frame's instead of the
    // camera's background, while the label still appears because the HUD needs no camera.
    camera->set_enabled(false);
    const Frame& none = build();
    EXPECT_FALSE(none.has_camera);
    EXPECT_TRUE(none.shapes.empty());
    EXPECT_EQ(none.clear_color, Frame{}.clear_color);
    ASSERT_EQ(none.hud.size(), 1u);

    camera->set_enabled(true);
    // The camera is enabled here, but a screen without size gives it no projection, and the frame
    // treats that like having no camera.
    Application::of(engine).set_screen_size(0, 0);  // a minimised window
    const Frame& minimised = build();
    EXPECT_FALSE(minimised.has_camera);
    EXPECT_TRUE(minimised.shapes.empty());
    EXPECT_TRUE(minimised.hud.empty());  // nothing has a size on no screen

    // Nothing of the two empty frames may linger: once the size is back, the box is drawn again.
    Application::of(engine).set_screen_size(1920, 1080);
    EXPECT_EQ(build().shapes.size(), 1u);
}

TEST_F(FrameTest, TheFirstEnabledLightOrTheDefault) {
    EXPECT_EQ(build().light.direction, FrameLight{}.direction);
    GameObject& off = engine.create_object("Off light");
    // Created before the sun but disabled, so being first is not enough to be chosen.
    off.add_component<Light>().set_enabled(false);
    GameObject& sun = engine.create_object("Sun");
    // A light shines along its object's forward axis; a pitch of 90 degrees turns +z into (0, -1,
    // 0).
    sun.transform().set_euler_angles({90, 0, 0});  // looking straight down
    Light& light = sun.add_component<Light>();
    light.color = {1, 0.5f, 0.25f, 1};
    light.intensity = 2;
    light.ambient = 0.2f;
    // Enabled as well, but created later, so its default values must not show up in the frame.
    engine.create_object("Second").add_component<Light>();

    const Frame& f = build();
    EXPECT_TRUE(math::approx(f.light.direction, Vec3(0, -1, 0)));
    // Intensity is already multiplied into the colour: (1, 0.5, 0.25) times 2 is (2, 1, 0.5).
    // Alpha is left at 1.
    EXPECT_EQ(f.light.color, (Color{2, 1, 0.5f, 1}));
    EXPECT_FLOAT_EQ(f.light.ambient, 0.2f);
}

TEST_F(FrameTest, ParticlesOfLiveEffectsFadeOverTheirLifetime) {
    GameObject& go = engine.create_object("Burst");
    go.transform().set_position({0, 1, 8});
    auto& effect = go.add_component<ParticleEffect>();
    effect.count = 6;
    effect.speed = 2;
    effect.lifetime = 0.5f;
    effect.size = 0.2f;
    effect.color = {1, 1, 0, 1};
    for (int i = 0; i < 15; ++i) {  // 0.25 s of 1/60 s frames: half the lifetime
        engine.frame();
    }
    const Frame& f = build();
    ASSERT_EQ(f.particles.size(), 6u);
    // The expectations use the effect's own age, so they do not depend on how the 15 frame steps
    // were summed.
    const float age = static_cast<float>(effect.cycle_age());
    EXPECT_NEAR(age, 0.25f, 1e-3f);
    for (const FrameParticle& p : f.particles) {
        // Particles fly straight out from the object at constant speed: 2 units a second for 0.25
        // s puts all six 0.5 away.
        EXPECT_NEAR(glm::distance(p.position, Vec3(0, 1, 8)), 2 * age, 1e-4f);
        EXPECT_FLOAT_EQ(p.size, 0.2f);
        // Alpha falls linearly to 0 over the lifetime: 1 - 0.25 / 0.5 = 0.5 at this moment. The
        // size does not shrink.
        EXPECT_NEAR(p.color.a, 1 - age / 0.5f, 1e-4f);
    }
    camera->set_enabled(false);
    EXPECT_TRUE(build().particles.empty());
    camera->set_enabled(true);
    // The count is read again when the frame is built, so the change shows without restarting the
    // effect, and the cap applies at that point.
    effect.count = 1'000'000;  // scene data gone wild draws a bounded burst
    EXPECT_EQ(build().particles.size(), static_cast<std::size_t>(max_particles_per_effect));
    // 20 more frames bring the age to 35 / 60 = 0.58 s, beyond the lifetime of 0.5 s.
    for (int i = 0; i < 20; ++i) {
        engine.frame();
    }
    EXPECT_TRUE(build().particles.empty());  // past the lifetime
}

TEST_F(FrameTest, HudItemsInDrawingOrderWithTheirKinds) {
    GameObject& root = engine.create_object("UI Root");
    root.add_component<UIRoot>();
    // The tag argument only carries the widget type, which decltype(tag)::type reads back.
    // Returning auto& keeps the concrete type, so each caller can use setters such as set_value or
    // set_text.
    auto add = [&](const char* name, Vec2 position, auto tag) -> auto& {
        GameObject& go = engine.create_object(name, &root.transform());
        go.transform().set_local_position({position, 0});
        auto& w = go.template add_component<typename decltype(tag)::type>();
        w.set_size({200, 100});
        return w;
    };
    add("Pad", {0, 0}, std::type_identity<Widget>{});  // a touch area: not drawn
    auto& panel = add("Panel", {0, 0}, std::type_identity<UISprite>{});
    panel.set_sprite("window_panel");
    panel.set_color({0.1f, 0.1f, 0.15f, 0.5f});
    auto& bar = add("Bar", {0, -200}, std::type_identity<UIProgressBar>{});
    bar.set_value(0.25f);
    bar.set_depth(1);
    auto& attack = add("Attack", {300, 0}, std::type_identity<UIButton>{});
    // A disabled button is still drawn: its item stays in the list with enabled false, so a
    // renderer can show it differently.
    attack.set_enabled(false);
    attack.set_depth(2);
    auto& label = add("Label", {300, 0}, std::type_identity<UILabel>{});
    label.set_text("攻击");
    label.set_depth(3);
    label.game_object().transform().set_local_scale({2, 2, 1});
    // Two widgets with nothing to show, a label without text and a sprite with alpha 0; neither
    // may produce an item.
    add("Empty label", {0, 0}, std::type_identity<UILabel>{}).set_depth(3);
    add("Clear", {0, 0}, std::type_identity<UISprite>{}).set_alpha(0);
    auto& scroll = add("Scroll", {-600, 0}, std::type_identity<Scrollbar>{});
    scroll.set_value(1);
    scroll.set_depth(4);

    const Frame& f = build();
    // Of eight widgets five remain, ordered by depth: the panel, then the bar at 1, the button at
    // 2, the label at 3 and the scrollbar at 4.
    ASSERT_EQ(f.hud.size(), 5u);
    EXPECT_EQ(f.hud[0].kind, HudItem::Kind::panel);
    EXPECT_EQ(f.hud[0].sprite, "window_panel");
    EXPECT_FLOAT_EQ(f.hud[0].color.a, 0.5f);
    // 1080 pixels for 1500 units: 200 x 100 units at the centre.
    EXPECT_NEAR(f.hud[0].rect.min.x, 960 - 72, 1e-3f);
    // 200 units are 144 pixels and 100 units are 72, so the edges lie 72 and 36 pixels from the
    // centre (960, 540).
    EXPECT_NEAR(f.hud[0].rect.max.y, 540 + 36, 1e-3f);
    EXPECT_EQ(f.hud[1].kind, HudItem::Kind::bar);
    EXPECT_FLOAT_EQ(f.hud[1].value, 0.25f);
    EXPECT_EQ(f.hud[2].kind, HudItem::Kind::panel);
    EXPECT_TRUE(f.hud[2].button);
    EXPECT_FALSE(f.hud[2].enabled);
    EXPECT_EQ(f.hud[3].kind, HudItem::Kind::label);
    EXPECT_EQ(f.hud[3].text, "攻击");
    // 30 units of font size, times 0.72 pixels a unit, times the object's scale of 2, make 43.2
    // pixels.
    EXPECT_NEAR(f.hud[3].font_pixels, 30 * 0.72f * 2, 1e-3f);  // grows with its object
    EXPECT_EQ(f.hud[4].kind, HudItem::Kind::scrollbar);
    EXPECT_FLOAT_EQ(f.hud[4].value, 1.0f);
}

TEST_F(FrameTest, ThePresenterGetsTheFrameInTheRenderPhase) {
    shape("Box", {0, 0, 10});
    // Starts at -1 so that a presenter that was never called differs from one that got a frame
    // without shapes.
    int shapes_seen = -1;
    int frames = 0;
    RenderSystem::of(engine).set_presenter([&](const Frame& f) {
        shapes_seen = static_cast<int>(f.shapes.size());
        ++frames;
    });
    engine.frame();
    engine.frame();
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(shapes_seen, 1);
    // Clearing the presenter must leave the engine able to run: the third frame passes without a
    // call and the count stays at 2.
    RenderSystem::of(engine).set_presenter(nullptr);
    engine.frame();
    EXPECT_EQ(frames, 2);
}

TEST_F(FrameTest, AFlashWhitensTheShapeAndFadesBackToItsColour) {
    MeshRenderer& box = shape("Student", {0, 0, 10});
    box.color = {0.2f, 0.4f, 0.6f, 1};
    box.flash(0.2);
    EXPECT_EQ(build().shapes[0].color, (Color{1, 1, 1, 1}));
    for (int i = 0; i < 6; ++i) {  // 0.1 s: half way
        engine.frame();
    }
    const Color half = build().shapes[0].color;
    EXPECT_NEAR(half.r, 0.6f, 0.02f);
    EXPECT_NEAR(half.b, 0.8f, 0.02f);
    for (int i = 0; i < 7; ++i) {
        engine.frame();
    }
    EXPECT_EQ(build().shapes[0].color, box.color);
}

// A blade's trail remembers its edges only in frames that draw, newest first, and forgets them
// after its time.
TEST_F(FrameTest, TrailsRememberTheEdgeWhileEmittingInDrawnFramesOnly) {
    GameObject& blade = engine.create_object("Blade");
    auto& trail = blade.add_component<TrailRenderer>();
    trail.tip = {0, 1, 0};
    trail.time = 0.1f;
    trail.emitting = true;
    for (int i = 0; i < 3; ++i) {
        engine.frame();
    }
    EXPECT_TRUE(trail.moments().empty()) << "headless frames record nothing";

    RenderSystem::of(engine).set_presenter([](const Frame&) {});
    for (int i = 0; i < 3; ++i) {
        blade.transform().set_position({static_cast<float>(i), 0, 10});
        engine.frame();
    }
    const Frame& f = RenderSystem::of(engine).last_frame();
    ASSERT_EQ(f.trails.size(), 1u);
    ASSERT_EQ(f.trails[0].count, 3u);
    EXPECT_EQ(f.trail_points[f.trails[0].first], Vec3(2, 0, 10));      // newest base
    EXPECT_EQ(f.trail_points[f.trails[0].first + 1], Vec3(2, 1, 10));  // its tip
    EXPECT_EQ(f.trail_points[f.trails[0].first + 4], Vec3(0, 0, 10));  // oldest base

    trail.emitting = false;
    for (int i = 0; i < 8; ++i) {
        engine.frame();
    }
    EXPECT_TRUE(trail.moments().empty());
    EXPECT_TRUE(RenderSystem::of(engine).last_frame().trails.empty());
    RenderSystem::of(engine).set_presenter(nullptr);
}

TEST_F(FrameTest, WorldTextWithTextAndAUsableSize) {
    GameObject& sign = engine.create_object("Sign");
    sign.transform().set_position({0, 2, 10});
    auto& text = sign.add_component<WorldText>();
    text.text = "电脑社";
    text.size = {2, 0.5f};
    text.letter_height = 0.35f;
    ASSERT_EQ(build().texts.size(), 1u);
    EXPECT_EQ(frame.texts[0].text, "电脑社");
    EXPECT_EQ(Vec3(frame.texts[0].model[3]), Vec3(0, 2, 10));
    text.letter_height = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(build().texts.empty());
    text.letter_height = 0.35f;
    text.text.clear();
    EXPECT_TRUE(build().texts.empty());
}

// The scroll view's arithmetic: lengths in any one unit (here a box of 1000).
TEST(ScrollArithmetic, OffsetAndHandleFromValueContentAndBox) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value, content, expected_offset, expected_handle;
    };
    // The offset is (1 - value) x (content - box) and the handle is box / content. For value 0.25
    // and content 2500 that is 0.75 x 1500 = 1125 and 1000 / 2500 = 0.4. Content no longer than
    // the box, or not finite, gives offset 0 and a full handle.
    for (const Case& c : {
             Case{1, 2500, 0, 0.4f},         // the top
             Case{0, 2500, 1500, 0.4f},      // the bottom: all of the overflow
             Case{0.25f, 2500, 1125, 0.4f},  // three quarters of the way down
             Case{2, 2500, 0, 0.4f},         // values are clamped to 0..1
             Case{-1, 2500, 1500, 0.4f},
             Case{nan, 2500, 1500, 0.4f},  // as the scrollbar reads it: 0
             Case{0, 800, 0, 1},           // a text that fits does not move
             Case{0, 1000, 0, 1},
             Case{0, 0, 0, 1},
             Case{0, inf, 0, 1},  // not a length: nothing moves
             Case{0, nan, 0, 1},
         }) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << ", content " << c.content);
        EXPECT_FLOAT_EQ(scroll_offset(c.value, c.content, 1000), c.expected_offset);
        EXPECT_FLOAT_EQ(scroll_handle_size(c.content, 1000), c.expected_handle);
    }
    EXPECT_FLOAT_EQ(scroll_handle_size(2500, 0), 0);  // a box without height shows nothing
    EXPECT_FLOAT_EQ(scroll_handle_size(2500, -5), 0);
}

// A Text linked to a scrollbar on the 1920 x 1080 screen (0.72 pixels a unit): what the frame
// asks the renderer to draw, and what a reported content height does.
class ScrolledTextTest : public FrameTest {
protected:
    // Text and bar are siblings under one root: the text reaches 800 units right of the centre and
    // the bar starts at 820, so they do not overlap and a touch at either centre meets one of
    // them. The bar starts at the top (value 1) with a full handle, the state expected to last
    // until a height is reported.
    ScrolledTextTest() {
        GameObject& root = engine.create_object("UI Root");
        root.add_component<UIRoot>();
        GameObject& t = engine.create_object("Text", &root.transform());
        text = &t.add_component<Text>();
        text->set_size({1600, 1000});
        text->set_text("a long text");
        text->set_touchable(true);
        GameObject& b = engine.create_object("Scrollbar", &root.transform());
        b.transform().set_local_position({840, 0, 0});
        bar = &b.add_component<Scrollbar>();
        bar->set_size({40, 1000});
        bar->set_value(1);
        bar->set_handle_size(1);
        text->set_scrollbar(bar);
    }
    // Builds a new frame on each call and finds the item by its source widget, since its index
    // depends on drawing order. The reference points into frame.hud, so use it before the next
    // build.
    const HudItem& text_item() {
        build();
        for (const HudItem& item : frame.hud) {
            if (item.source == text) {
                return item;
            }
        }
        ADD_FAILURE() << "the text is not in the frame";
        return frame.hud.at(0);
    }
    // What a renderer would hand back: `pixels` for the text, nothing for the rest.
    void report(float pixels) {
        // The list runs parallel to frame.hud, one height per item, so it must be made from the
        // same build that is then reported. -1 marks an item as not measured.
        build();
        std::vector<float> heights(frame.hud.size(), -1.0f);
        for (std::size_t i = 0; i < frame.hud.size(); ++i) {
            if (frame.hud[i].source == text) {
                heights[i] = pixels;
            }
        }
        report_text_heights(frame, heights);
    }
    Text* text = nullptr;
    Scrollbar* bar = nullptr;
};

TEST_F(ScrolledTextTest, WithoutAMeasurementNothingMovesAndTheHandleStaysAsItIs) {
    // Value 0 asks for the bottom, which would scroll the text if a height were known; without one
    // the offset has to stay 0.
    bar->set_value(0);
    const HudItem& item = text_item();
    EXPECT_TRUE(item.clip);
    EXPECT_EQ(item.scroll, 0);
    EXPECT_EQ(bar->handle_size(), 1);
    EXPECT_FALSE(text->content_height());

    // A renderer's report of -1 (not measured) or of a label that is gone changes nothing.
    report_text_heights(frame, std::vector<float>(frame.hud.size(), -1.0f));
    // A list shorter than the HUD, here an empty one, is accepted as well and leaves the text
    // without a height.
    report_text_heights(frame, {});
    EXPECT_FALSE(text->content_height());
    EXPECT_EQ(bar->handle_size(), 1);
}

TEST_F(ScrolledTextTest, AMeasuredHeightSizesTheHandleAndTheValueMovesTheLines) {
    // Heights are reported in pixels but kept in units: 1800 / 0.72 = 2500. The overflow is 1500
    // units, or 1080 pixels, and the handle becomes 1000 / 2500 = 0.4.
    report(1800);  // 2500 units of content in a box of 1000
    ASSERT_TRUE(text->content_height());
    EXPECT_NEAR(*text->content_height(), 2500, 1e-2f);
    EXPECT_NEAR(bar->handle_size(), 0.4f, 1e-5f);
    EXPECT_NEAR(text_item().scroll, 0, 1e-3f);  // value 1: the top

    bar->set_value(0.25f);
    // The frame gives the scroll in pixels: 0.75 x 1500 units x 0.72 = 810.
    EXPECT_NEAR(text_item().scroll, 0.75f * 1500 * 0.72f, 1e-2f);
    bar->set_value(0);
    EXPECT_NEAR(text_item().scroll, 1500 * 0.72f, 1e-2f);

    // A drag on the scrollbar moves the value by its share of the free track (720 px x 0.6).
    UiSystem& ui = UiSystem::of(engine);
    // This is the centre of the track; at value 0 the handle fills only the lowest 288 of 720
    // pixels. Pressing there must not make the value jump: only the movement counts, 216 of the
    // 432 free pixels, which takes it from 0 to 0.5.
    const Vec2 handle = bar->screen_rect().center();
    ui.touch_down(1, handle);
    ui.touch_move(1, handle + Vec2(0, 0.5f * 720 * 0.6f));
    ui.touch_up(1, handle + Vec2(0, 0.5f * 720 * 0.6f));
    engine.frame();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);
    EXPECT_NEAR(text_item().scroll, 0.5f * 1500 * 0.72f, 1e-2f);

    // A drag on the text: the lines follow the finger (up by 108 px = a tenth of the overflow).
    const Vec2 middle = text->screen_rect().center();
    // Dragging the text works against the value: moving up shows later lines, so 108 of 1080
    // overflow pixels lower it from 0.5 to 0.4.
    ui.touch_down(2, middle);
    ui.touch_move(2, middle + Vec2(0, 108));
    ui.touch_up(2, middle + Vec2(0, 108));
    engine.frame();
    EXPECT_NEAR(bar->value(), 0.4f, 1e-5f);
    EXPECT_NEAR(text_item().scroll, 0.6f * 1500 * 0.72f, 1e-2f);
}

TEST_F(ScrolledTextTest, ATextThatFitsKeepsAFullHandleAndANewTextForgetsItsHeight) {
    report(1800);
    bar->set_value(0);
    // The shorter report replaces the earlier one: the handle grows from 0.4 back to full, and the
    // scroll is 0 although the value still stands at the bottom.
    report(500);  // fits: 694 units in 1000
    EXPECT_EQ(bar->handle_size(), 1);
    EXPECT_EQ(text_item().scroll, 0);
    UiSystem& ui = UiSystem::of(engine);
    const Vec2 middle = text->screen_rect().center();
    ui.touch_down(1, middle);
    ui.touch_move(1, middle + Vec2(0, 100));
    engine.frame();
    EXPECT_EQ(bar->value(), 0);  // nothing to scroll
    ui.touch_up(1, middle + Vec2(0, 100));

    report(1800);
    // A height belongs to the text and font size it was measured with. Changing either one drops
    // it, and the lines stay unscrolled until a renderer reports again.
    text->set_text("another text");
    EXPECT_FALSE(text->content_height());
    EXPECT_EQ(text_item().scroll, 0);
    report(1800);
    text->set_font_size(40);
    EXPECT_FALSE(text->content_height());
}

TEST_F(ScrolledTextTest, LabelsWithoutAScrollbarAreNotClippedButLearnTheirHeight) {
    // Unlinking comes before the report, so the height reaches the text but no longer resizes the
    // bar, whose handle keeps its full size.
    text->set_scrollbar(nullptr);
    report(1800);
    EXPECT_FALSE(text_item().clip);
    EXPECT_EQ(text_item().scroll, 0);
    ASSERT_TRUE(text->content_height());
    EXPECT_NEAR(*text->content_height(), 2500, 1e-2f);
    EXPECT_EQ(bar->handle_size(), 1);  // no longer linked: left alone
}

TEST(MeshRendererScene, ShapesComeFromSceneFilesAndUnknownShapesAreLoadErrors) {
    StandardEngine engine;
    const char* good = R"({"scene": "S", "objects": [
      {"name": "Wall", "position": [0, 1.5, 4], "components": [
        {"type": "BoxCollider", "size": [10, 3, 0.2], "static": true},
        {"type": "MeshRenderer", "shape": "box", "size": [10, 3, 0.2], "color": [0.8, 0.8, 0.7]}]},
      {"name": "Ball", "components": [{"type": "MeshRenderer", "shape": "capsule"}]}
    ]})";
    // Three steps in order: parse the text, build the objects, then place the roots in the active
    // scene, after which find() is used to look them up.
    const auto roots = build_scene(engine, parse_scene(good, "good.json", TypeRegistry::global()));
    SceneLoading(engine).place_all(roots, engine.active_scene());
    auto* wall = engine.find("Wall")->get_component<MeshRenderer>();
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->shape, MeshShape::box);
    EXPECT_EQ(wall->size, Vec3(10, 3, 0.2f));
    EXPECT_EQ(engine.find("Ball")->get_component<MeshRenderer>()->shape, MeshShape::capsule);

    const char* bad = R"({"scene": "S", "objects": [
      {"name": "Thing", "components": [{"type": "MeshRenderer", "shape": "teapot"}]}]})";
    // Parsing and building share the try block, so the error may come from either step. Its
    // message has to lead an author to the mistake: file, object, field and the rejected value.
    try {
        build_scene(engine, parse_scene(bad, "bad.json", TypeRegistry::global()));
        FAIL() << "an unknown shape loaded";
    } catch (const SceneError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("bad.json"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Thing"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("shape"));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("teapot"));
    }
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/application.h"
#include "engine/ui/anchor.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"

namespace viza::test {
namespace {

void expect_near(Vec2 actual, Vec2 expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

void expect_rect(const UiRect& r, Vec2 min, Vec2 max, const std::string& what) {
    expect_near(r.min, min, what + " min");
    expect_near(r.max, max, what + " max");
}

// A 16:9 screen's parent rectangle (2666.7 x 1500 HUD units, centred), a widget 200 x 100.
TEST(AnchorArithmetic, EachPresetStretchAndPivot) {
    const UiRect parent{{-1333.333f, -750}, {1333.333f, 750}};
    struct Case {
        const char* anchor;  // nullptr: unset
        Vec2 pivot;
        Vec2 position;
        Vec2 size;
        Vec2 pivot_at;
        Vec2 placed_size;
    };
    const Case cases[] = {
        {nullptr, {0.5f, 0.5f}, {30, 40}, {200, 100}, {30, 40}, {200, 100}},
        {"center", {0.5f, 0.5f}, {30, 40}, {200, 100}, {30, 40}, {200, 100}},
        {"top", {0.5f, 1}, {0, -20}, {200, 100}, {0, 730}, {200, 100}},
        {"bottom", {0.5f, 0}, {0, 20}, {200, 100}, {0, -730}, {200, 100}},
        {"left", {0, 0.5f}, {20, 0}, {200, 100}, {-1313.333f, 0}, {200, 100}},
        {"right", {1, 0.5f}, {-20, 0}, {200, 100}, {1313.333f, 0}, {200, 100}},
        {"top_left", {0, 1}, {20, -20}, {200, 100}, {-1313.333f, 730}, {200, 100}},
        {"top_right", {1, 1}, {-20, -20}, {200, 100}, {1313.333f, 730}, {200, 100}},
        {"bottom_left", {0, 0}, {20, 20}, {200, 100}, {-1313.333f, -730}, {200, 100}},
        {"bottom_right", {0.5f, 0.5f}, {-120, 70}, {200, 100}, {1213.333f, -680}, {200, 100}},
        // Stretched: size is span + size field; the pivot sits at its share of the span.
        {"stretch", {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {2666.667f, 1500}},
        {"stretch", {0.5f, 0.5f}, {0, 0}, {-40, -100}, {0, 0}, {2626.667f, 1400}},
        {"stretch_top", {0.5f, 1}, {0, -10}, {-200, 80}, {0, 740}, {2466.667f, 80}},
        {"stretch_bottom", {0.5f, 0}, {0, 0}, {0, 120}, {0, -750}, {2666.667f, 120}},
        {"stretch_left", {0, 0.5f}, {0, 0}, {90, 0}, {-1333.333f, 0}, {90, 1500}},
        {"stretch_right", {1, 0.5f}, {0, 0}, {90, -300}, {1333.333f, 0}, {90, 1200}},
        {"stretch_middle", {0.5f, 0.5f}, {0, 0}, {0, 60}, {0, 0}, {2666.667f, 60}},
        // The stick's half: pivot on the right edge puts the origin at the screen centre.
        {"left_half", {1, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1333.333f, 1500}},
        {"right_half", {0, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1333.333f, 1500}},
        // Margins wider than the span leave nothing, never a negative size.
        {"stretch_middle", {0.5f, 0.5f}, {0, 0}, {-3000, 60}, {0, 0}, {0, 60}},
    };
    for (const Case& c : cases) {
        const UiAnchor a = c.anchor ? UiAnchor::named(c.anchor) : UiAnchor{};
        ASSERT_EQ(a.set, c.anchor != nullptr) << c.anchor;
        const UiPlacement p = place_widget(a, parent, c.size, c.pivot, c.position);
        const std::string what = c.anchor ? c.anchor : "(unset)";
        expect_near(p.pivot_at, c.pivot_at, what + " pivot");
        expect_near(p.size, c.placed_size, what + " size");
    }
    EXPECT_FALSE(UiAnchor::named("top-left").set);
}

TEST(AnchorArithmetic, ScreenLessTheSafeArea) {
    struct Case {
        int w, h;
        UiInsets insets;
        Vec2 min, max;
    };
    const Case cases[] = {
        {1920, 1080, {}, {-1333.333f, -750}, {1333.333f, 750}},
        {1024, 768, {}, {-1000, -750}, {1000, 750}},
        {2560, 1080, {}, {-1777.778f, -750}, {1777.778f, 750}},
        // 1080 px high: 108 px is 150 units.
        {2340, 1080, {108, 0, 0, 0}, {-1475, -750}, {1625, 750}},
        {2340, 1080, {0, 108, 54, 0}, {-1625, -750}, {1475, 675}},
        // Negative and NaN insets count as none; insets that cross meet in a point.
        {1920, 1080, {-50, NAN, 0, 0}, {-1333.333f, -750}, {1333.333f, 750}},
        {1000, 1000, {0, 0, 800, 800}, {-750, 0}, {750, 0}},
        {0, 1080, {}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        expect_rect(screen_layout_rect(c.w, c.h, c.insets), c.min, c.max, what);
    }
}

TEST(AnchorField, NamesPointsPairsAndRefusals) {
    struct NoRefs : RefResolver {
        GameObject* resolve(std::string_view, GameObject&) override { return nullptr; }
    } refs;
    Hud hud;
    GameObject& owner = hud.engine.create_object("Owner");
    auto read = [&](const char* text) {
        UiAnchor a;
        FieldTraits<UiAnchor>::read(Json::parse(text), a, owner, refs);
        return a;
    };
    UiAnchor a = read("\"top_right\"");
    expect_near(a.min, {1, 1}, "name");
    a = read("[0.25, 1]");
    expect_near(a.min, {0.25f, 1}, "point");
    EXPECT_FALSE(a.stretches_x());
    a = read("[[0, 0.1], [1, 0.1]]");
    EXPECT_TRUE(a.stretches_x());
    EXPECT_FALSE(a.stretches_y());
    EXPECT_FALSE(read("null").set);
    // What is written back reads the same.
    for (const char* text : {"\"stretch_top\"", "[0.25, 1]", "[[0, 0.1], [1, 0.2]]"}) {
        const UiAnchor back = read(FieldTraits<UiAnchor>::write(read(text)).dump().c_str());
        expect_near(back.min, read(text).min, text);
        expect_near(back.max, read(text).max, text);
    }
    for (const char* bad : {"\"middle\"", "[1, 0, 0]", "[[1, 0], [0, 1]]", "3", "[\"a\", 1]"}) {
        EXPECT_THROW(read(bad), FieldError) << bad;
    }
}

// Widgets in a HUD: anchors follow the screen's shape, the safe area moves what is anchored to
// the screen unless it asks for the whole screen, and a group passes the screen on.
TEST(AnchoredWidgets, FollowTheScreenTheSafeAreaAndTheirParents) {
    Hud hud;
    Widget& corner = hud.add("Corner", {20, -20}, {200, 100});
    corner.set_anchor(UiAnchor::named("top_left"));
    corner.set_pivot({0, 1});
    Widget& dim = hud.add<UISprite>("Dim", {0, 0}, {0, 0});
    dim.set_anchor(UiAnchor::named("stretch"));
    dim.set_keeps_safe_area(false);
    GameObject& group = hud.engine.create_object("Group", &hud.root->transform());
    group.transform().set_local_position({100, 0, 0});
    Widget& bar = hud.add("Bar", {0, 0}, {-100, 50}, 0, &group);
    bar.set_anchor(UiAnchor::named("stretch_bottom"));
    bar.set_pivot({0.5f, 0});
    Widget& panel = hud.add("Panel", {0, 0}, {400, 300});
    Widget& close = hud.add("Close", {-10, -10}, {60, 60}, 1, &panel.game_object());
    close.set_anchor(UiAnchor::named("top_right"));
    close.set_pivot({1, 1});
    panel.transform().set_local_position({100, 50, 0});
    Widget& backdrop = hud.add<UISprite>("Backdrop", {0, 0}, {0, 0}, 0, &panel.game_object());
    backdrop.set_anchor(UiAnchor::named("screen"));

    // 2000 x 1500 pixels: a pixel is a HUD unit, the screen runs from (-1000, -750).
    expect_rect(corner.hud_rect(), {-980, 630}, {-780, 730}, "corner");
    expect_rect(dim.hud_rect(), {-1000, -750}, {1000, 750}, "dim");
    expect_rect(bar.hud_rect(), {-950, -750}, {950, -700}, "bar");
    expect_rect(close.hud_rect(), {230, 130}, {290, 190}, "close");
    expect_rect(backdrop.hud_rect(), {-1000, -750}, {1000, 750}, "backdrop below the panel");
    EXPECT_EQ(hud.hit({-900, 700}), "Corner");
    EXPECT_EQ(hud.hit({260, 160}), "Close");

    // 21:9 at the same height: the corner and the bar follow the edges, the panel stays.
    Application::of(hud.engine).set_screen_size(3500, 1500);
    expect_rect(corner.hud_rect(), {-1730, 630}, {-1530, 730}, "corner 21:9");
    expect_rect(bar.hud_rect(), {-1700, -750}, {1700, -700}, "bar 21:9");
    expect_rect(close.hud_rect(), {230, 130}, {290, 190}, "close 21:9");
    expect_rect(backdrop.hud_rect(), {-1750, -750}, {1750, 750}, "backdrop 21:9");
    EXPECT_EQ(hud.ui.widget_at(hud_to_screen(Vec2(-1700, 700), 3500, 1500)), &corner);

    // A notch of 150 px on the left and 60 px at the top.
    hud.ui.set_safe_area({150, 0, 60, 0});
    expect_rect(corner.hud_rect(), {-1580, 570}, {-1380, 670}, "corner, safe area");
    expect_rect(dim.hud_rect(), {-1750, -750}, {1750, 750}, "dim ignores it");
    expect_rect(bar.hud_rect(), {-1550, -750}, {1700, -700}, "bar through the group");
    expect_rect(close.hud_rect(), {230, 130}, {290, 190}, "close keeps to its panel");
    expect_rect(backdrop.hud_rect(), {-1750, -750}, {1750, 750}, "backdrop ignores it");

    // The renderer's list places every widget where hud_rect says.
    for (const UiDrawItem& d : hud.ui.draw_list()) {
        const UiRect want = d.widget->screen_rect();
        expect_rect(d.screen_rect, want.min, want.max, d.widget->game_object().name());
    }
}

}  // namespace
}  // namespace viza::test

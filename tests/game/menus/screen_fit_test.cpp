#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/render/frame.h"
#include "engine/render/frame_builder.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/ads/extra_info_module.h"
#include "game/game_types.h"
#include "game/menus/menu_controller.h"
#include "game/progress/customization_script.h"
#include "tests/core/recorder.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

// The phones and tablets the HUD and menus must fit: 4:3, 16:9 twice, 19.5:9, 21:9 and a small
// 4:3 screen.
const std::pair<int, int> screens[] = {{1024, 768},  {1280, 720},  {1920, 1080},
                                       {2340, 1080}, {2560, 1080}, {800, 600}};

// Covers by design: the knob sits on its ring, and the unmute button takes the mute button's
// place while the sound is off.
const std::set<std::pair<std::string, std::string>> deliberate_covers = {
    {hud::stick_ring, hud::stick_knob},
    {hud::mute_button, hud::unmute_sprite},
    {"UI Root/ProgressBar/Foreground", "UI Root/ProgressBar/Thumb"},
};

constexpr float rounding = 0.5f;  // pixels

bool overlap(const UiRect& a, const UiRect& b) {
    return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > rounding &&
           std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > rounding;
}

bool covers_screen(const UiRect& r, int w, int h) {
    return r.min.x <= rounding && r.min.y <= rounding && r.max.x >= w - rounding &&
           r.max.y >= h - rounding;
}

// What a player sees of a widget: a plain touch area or group shows nothing, a label only its
// text, anything else its colour.
bool drawn(const Widget& w) {
    if (w.type_info() == TypeRegistry::global().find("UIWidget")) {
        return false;
    }
    if (const auto* t = dynamic_cast<const TextWidget*>(&w); t && t->text().empty()) {
        return false;
    }
    return w.final_color().a > 0.0f && !w.screen_rect().empty();
}

// Every HUD and menu element on screen, and apart from the others, in each state of the three
// scenes a player can reach, on every screen of the list.
class ScreenFitTest : public ::testing::Test {
protected:
    static EngineConfig config() { return real_game_config(); }

    std::vector<Widget*> shown_widgets() {
        std::vector<Widget*> shown;
        t.engine.for_each_object([&](GameObject& go) {
            if (go.active_in_hierarchy() && !go.is_destroying()) {
                for (Widget* w : go.get_components<Widget>()) {
                    shown.push_back(w);
                }
            }
        });
        return shown;
    }

    // The drawn widget nearest above `w` that is not a backdrop, or nullptr.
    Widget* element_above(const Widget& w, int sw, int sh) {
        for (Transform* p = w.transform().parent(); p; p = p->parent()) {
            for (Widget* above : p->game_object().get_components<Widget>()) {
                if (drawn(*above) && !covers_screen(above->screen_rect(), sw, sh)) {
                    return above;
                }
            }
        }
        return nullptr;
    }

    void check(const std::string& state) {
        for (auto [sw, sh] : screens) {
            Application::of(t.engine).set_screen_size(sw, sh);
            // Scripts that place widgets by the screen (the mission arrow) do so in their
            // update, before the frame is drawn, as a window's resize reaches them.
            t.engine.frame();
            SCOPED_TRACE(state + " at " + std::to_string(sw) + "x" + std::to_string(sh));
            check_now(sw, sh);
            if (sw > 2 * sh) {
                // A wide phone held either way round: a notch at both sides and the home
                // indicator at the bottom. What is drawn keeps out of them.
                const UiInsets notch{100, 100, 0, 40};
                UiSystem::of(t.engine).set_safe_area(notch);
                t.engine.frame();
                SCOPED_TRACE("with a notch");
                check_now(sw, sh, notch);
                UiSystem::of(t.engine).set_safe_area({});
            }
        }
        Application::of(t.engine).set_screen_size(1920, 1080);
    }

    void check_now(int sw, int sh, const UiInsets& insets = {}) {
        const std::vector<Widget*> shown = shown_widgets();
        ASSERT_FALSE(shown.empty());
        Widget* blocker = UiSystem::of(t.engine).blocking_widget();
        auto below = [](const Widget& w, const Widget& top) {
            return &w.transform() == &top.transform() || w.transform().is_child_of(top.transform());
        };
        auto in_blocker = [&](const Widget& w) { return blocker && below(w, *blocker); };
        // A drawn backdrop over the whole screen (a loading panel) lies over everything beneath.
        std::vector<Widget*> backdrops;
        for (Widget* w : shown) {
            if (drawn(*w) && covers_screen(w->screen_rect(), sw, sh)) {
                backdrops.push_back(w);
            }
        }
        auto overlay_of = [&](const Widget& w) -> const Widget* {
            for (const Widget* b : backdrops) {
                if (&w != b && below(w, *b)) {
                    return b;
                }
            }
            return nullptr;
        };
        // Elements: drawn widgets that are not backdrops, grouped by the element above them.
        struct Element {
            Widget* widget;
            Widget* above;
            UiRect rect;
        };
        std::vector<Element> elements;
        for (Widget* w : shown) {
            const UiRect r = w->screen_rect();
            const std::string name = object_path(w->game_object());
            if (!r.empty()) {
                EXPECT_TRUE(r.min.x >= -rounding && r.min.y >= -rounding &&
                            r.max.x <= sw + rounding && r.max.y <= sh + rounding)
                    << name << " leaves the screen: (" << r.min.x << ", " << r.min.y << ")-("
                    << r.max.x << ", " << r.max.y << ")";
                if (drawn(*w) && !covers_screen(r, sw, sh)) {
                    EXPECT_TRUE(r.min.x >= insets.left - rounding &&
                                r.min.y >= insets.bottom - rounding &&
                                r.max.x <= sw - insets.right + rounding &&
                                r.max.y <= sh - insets.top + rounding)
                        << name << " lies in the safe area's insets";
                }
            }
            if (drawn(*w) && !covers_screen(r, sw, sh)) {
                elements.push_back({w, element_above(*w, sw, sh), r});
            }
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            for (std::size_t j = i + 1; j < elements.size(); ++j) {
                const Element& a = elements[i];
                const Element& b = elements[j];
                // Only neighbours: two top-level elements, or two parts of one element. A part
                // exactly the size of its element is its backdrop (a tab's marker).
                if (a.above != b.above ||
                    a.widget->game_object().transform().is_child_of(
                        b.widget->game_object().transform()) ||
                    b.widget->game_object().transform().is_child_of(
                        a.widget->game_object().transform())) {
                    continue;
                }
                auto same = [](const UiRect& x, const UiRect& y) {
                    return x.min == y.min && x.max == y.max;
                };
                if (a.above && (same(a.above->screen_rect(), a.rect) ||
                                same(a.above->screen_rect(), b.rect))) {
                    continue;
                }
                // A blocking panel lies over what it blocks, a backdrop over what it hides.
                if (in_blocker(*a.widget) != in_blocker(*b.widget) ||
                    overlay_of(*a.widget) != overlay_of(*b.widget)) {
                    continue;
                }
                const std::string na = object_path(a.widget->game_object());
                const std::string nb = object_path(b.widget->game_object());
                if (deliberate_covers.count({na, nb}) || deliberate_covers.count({nb, na})) {
                    continue;
                }
                EXPECT_FALSE(overlap(a.rect, b.rect)) << na << " overlaps " << nb;
            }
        }
        if (blocker) {
            const Vec2 probes[] = {{1, 1},
                                   {sw - 1.0f, 1},
                                   {1, sh - 1.0f},
                                   {sw - 1.0f, sh - 1.0f},
                                   {sw * 0.5f, sh * 0.5f},
                                   {sw * 0.2f, sh * 0.3f}};
            for (Vec2 p : probes) {
                Widget* hit = UiSystem::of(t.engine).widget_at(p);
                EXPECT_TRUE(hit && in_blocker(*hit))
                    << "a touch at " << p.x << ", " << p.y << " reaches "
                    << (hit ? object_path(hit->game_object()) : "nothing") << " beneath "
                    << object_path(blocker->game_object());
            }
        }
    }

    GameObject& at(std::string_view path) { return object_at(t.engine, path); }
    MenuController& menu() { return *at(hud::root).get_component<MenuController>(); }
    void load(const char* scene) {
        ASSERT_TRUE(SceneManager::of(t.engine).load_now(scene));
        t.engine.frame();
    }
    // Shows `path` for one check and hides it again.
    void check_shown(std::string_view path, const std::string& state) {
        at(path).set_active(true);
        check(state);
        at(path).set_active(false);
    }

    TestEngine t{config()};
};

TEST_F(ScreenFitTest, MainMenuWardrobeDialogsAndPrivacyPanels) {
    load("MainMenuScene");
    GameObject& names = at(hud::names_panel);
    names.set_active(true);
    names.transform().find("Label")->game_object().get_component<UILabel>()->set_text("樱井");
    check("main menu");
    names.set_active(false);
    check_shown("AdEmpty/CustomCanvas/Panel/RewardDialog", "reward dialog");
    check_shown("AdEmpty/CustomCanvas/Panel/LoopDialog", "loop dialog");
    check_shown("ExtraInfoModule/ExtraInfoPanel", "privacy list");
    check_shown("ExtraInfoModule/ShowInfoPanel", "privacy text");
    check_shown("AdEmpty/CustomCanvas/Loading2", "loading panel");

    menu().PressCostumazeMenu();
    at("AdEmpty/CustomCanvas/Loading2").set_active(false);  // its flash is over in 2 s
    auto* shop = at("Customization Manager").get_component<CustomizationScript>();
    check("wardrobe, accessories");
    shop->GlassesTopic();
    check("wardrobe, glasses");
    shop->UniformTopic();
    check("wardrobe, uniforms");
    menu().SetActiveStoreBlockButton();
    check("not enough coins");
}

TEST_F(ScreenFitTest, SchoolHudPauseMenuWindowAndGameOver) {
    load("MainMenuScene");
    load("MainScene");
    at("AdEmpty/CustomCanvas/RewardButton").set_active(false);  // as a new game hides it
    at(hud::school_unmute_sprite).set_active(true);
    check("playing, muted");
    for (auto [sw, sh] : screens) {
        Application::of(t.engine).set_screen_size(sw, sh);
        const UiRect stick = at(hud::stick).get_component<Widget>()->screen_rect();
        const UiRect view = at(hud::view_area).get_component<Widget>()->screen_rect();
        EXPECT_NEAR(stick.min.x, 0, rounding) << sw << "x" << sh;
        EXPECT_NEAR(stick.max.x, sw / 2.0f, rounding) << sw << "x" << sh;
        EXPECT_NEAR(view.min.x, sw / 2.0f, rounding) << sw << "x" << sh;
        EXPECT_NEAR(view.max.x, sw, rounding) << sw << "x" << sh;
        EXPECT_TRUE(covers_screen({{0, stick.min.y}, {sw * 1.0f, stick.max.y}}, sw, sh));
        EXPECT_TRUE(covers_screen({{0, view.min.y}, {sw * 1.0f, view.max.y}}, sw, sh));
    }
    at(hud::nerd_group).set_active(false);
    check_shown(hud::sport_group, "sport mission");
    check_shown(hud::bikini_group, "bikini mission");
    at(hud::nerd_group).set_active(true);
    at(hud::draw_button).set_active(false);
    check_shown(hud::put_away_button, "weapon drawn");
    at(hud::draw_button).set_active(true);
    check_shown(hud::message_window, "message window");
    check_shown(hud::game_over_panel, "game over");
    menu().PressPauseMenu();
    check("paused");
}

TEST_F(ScreenFitTest, LoadingScene) {
    load("LoadingScene");
    check("loading");
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

float linear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float luminance(const Color& c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}
Color over(const Color& top, const Color& below) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a),
            top.b * a + below.b * (1 - a), 1};
}
// The contrast of text on a panel, at its worst over whatever the panel lies on (black to white).
float worst_contrast(const Color& text, const Color& panel) {
    float worst = INFINITY;
    for (const Color& world : {Color{0, 0, 0, 1}, Color{1, 1, 1, 1}}) {
        const float a = luminance(over(text, over(panel, world)));
        const float b = luminance(over(panel, world));
        worst = std::min(worst, (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f));
    }
    return worst;
}

class CoinDisplayTest : public ScreenFitTest {
protected:
    // A drawn coin: a round gold sprite (not a white square) with a rim, shown beside `label`
    // inside `panel`.
    void expect_coin_beside(std::string_view coin, std::string_view label, std::string_view panel) {
        SCOPED_TRACE(coin);
        GameObject& icon = at(coin);
        ASSERT_TRUE(icon.active_in_hierarchy());
        const auto* disc = icon.get_component<UISprite>();
        ASSERT_NE(disc, nullptr);
        EXPECT_NE(disc->sprite().find("circle"), std::string::npos) << disc->sprite();
        const Color c = disc->color();
        EXPECT_GT(c.r - c.b, 0.5f) << "a gold coin, not a white or grey square";
        Transform* rim = icon.transform().find("Rim");
        ASSERT_NE(rim, nullptr);
        EXPECT_NE(rim->game_object().get_component<UISprite>()->sprite().find("ring"),
                  std::string::npos);
        const UiRect r = disc->hud_rect();
        const UiRect l = at(label).get_component<Widget>()->hud_rect();
        const UiRect p = at(panel).get_component<Widget>()->hud_rect();
        EXPECT_TRUE(r.max.x <= l.min.x || l.max.x <= r.min.x) << "beside the count";
        EXPECT_TRUE(r.min.x >= p.min.x && r.max.x <= p.max.x && r.min.y >= p.min.y &&
                    r.max.y <= p.max.y)
            << "inside its panel";
    }
    void expect_legible(std::string_view label, std::string_view panel) {
        SCOPED_TRACE(label);
        const Color text = at(label).get_component<TextWidget>()->color();
        const Color back = at(panel).get_component<Widget>()->color();
        EXPECT_GE(worst_contrast(text, back), 4.5f);
    }
};

TEST_F(CoinDisplayTest, TheBalanceAndEveryPriceAreLegibleBesideADrawnCoin) {
    load("MainMenuScene");
    menu().PressCostumazeMenu();
    EXPECT_EQ(at(hud::gold_label).get_component<UILabel>()->text(), "200");
    expect_legible(hud::gold_label, hud::gold);
    expect_coin_beside(hud::coin_icon, hud::gold_label, hud::gold);
    auto* shop = at("Customization Manager").get_component<CustomizationScript>();
    const std::pair<const char*, std::function<void()>> tabs[] = {
        {"AccTopic/Acc", [&] { shop->AccessoriesTopic(); }},
        {"GlaTopic/Gla", [&] { shop->GlassesTopic(); }},
        {"UniTopic/Uni", [&] { shop->UniformTopic(); }}};
    for (const auto& [tab, open] : tabs) {
        open();
        const std::string base = std::string("UI Root/UICustomize_Part_2/") + tab;
        const std::string buy = base + "Buy/1";
        expect_legible((buy + "/Caption").c_str(), buy.c_str());
        expect_coin_beside((buy + "/Coin").c_str(), (buy + "/Caption").c_str(), buy.c_str());
        expect_legible((base + "Try/1/Caption").c_str(), (base + "Try/1").c_str());
    }
    load("MainScene");
    EXPECT_EQ(at(hud::gold_label).get_component<UILabel>()->text(), "200");
    expect_legible(hud::gold_label, hud::gold);
    expect_coin_beside(hud::coin_icon, hud::gold_label, hud::gold);
    // The pause button's caption reads on its button.
    expect_legible("UI Root/PauseMenu/Label", hud::pause_button);
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

// From the menu's new game to the school: every frame of the loading scene shows one loading
// label (fading out with the rest of the loading screen), and the school's first frame draws
// its world with its HUD.
TEST_F(ScreenFitTest, OneLoadingLabelAndTheSchoolArrivesWithItsWorld) {
    load("MainMenuScene");
    menu().PressStartNewGame();
    Frame f;
    int loading_frames = 0;
    int frames_with_a_label = 0;
    for (int i = 0; i < 60 * 20 && SceneManager::of(t.engine).active_scene_index() != 1; ++i) {
        t.engine.frame();
        build_frame(t.engine, f);
        if (SceneManager::of(t.engine).active_scene_name() != "LoadingScene") {
            continue;
        }
        ++loading_frames;
        int labels = 0;
        for (const HudItem& item : f.hud) {
            labels +=
                item.kind == HudItem::Kind::label && item.text == "加载中…" && item.color.a > 0.02f;
        }
        EXPECT_LE(labels, 1) << "frame " << loading_frames;
        frames_with_a_label += labels;
    }
    ASSERT_EQ(SceneManager::of(t.engine).active_scene_index(), 1);
    // Shown until the fades, 2 s into the loading scene at least.
    EXPECT_GE(frames_with_a_label, 120);
    EXPECT_GT(loading_frames, frames_with_a_label);  // and faded out before the switch
    build_frame(t.engine, f);
    EXPECT_TRUE(f.has_camera);
    EXPECT_FALSE(f.shapes.empty());
    EXPECT_FALSE(f.hud.empty());
}

}  // namespace
}  // namespace viza::test

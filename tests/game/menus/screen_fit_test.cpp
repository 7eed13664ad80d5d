#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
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

namespace viza::test {
namespace {

// The phones and tablets the HUD and menus must fit: 4:3, 16:9 twice, 19.5:9, 21:9 and a small
// 4:3 screen.
const std::pair<int, int> screens[] = {{1024, 768},  {1280, 720},  {1920, 1080},
                                       {2340, 1080}, {2560, 1080}, {800, 600}};

// Covers by design: the knob sits on its ring, and the unmute button takes the mute button's
// place while the sound is off.
const std::set<std::pair<std::string, std::string>> deliberate_covers = {
    {"UI Root/UI/Joystick/joystickBG", "UI Root/UI/Joystick/joystickImage"},
    {"UI Root/MainMenu/MuteButton", "UI Root/MainMenu/unMuteSprite"},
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
    static EngineConfig config() {
        register_game_types(TypeRegistry::global());
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
        return c;
    }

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
            SCOPED_TRACE(state + " at " + std::to_string(sw) + "x" + std::to_string(sh));
            check_now(sw, sh);
        }
        Application::of(t.engine).set_screen_size(1920, 1080);
    }

    void check_now(int sw, int sh) {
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

    GameObject& at(const char* path) {
        GameObject* go = t.engine.find_path(path);
        EXPECT_NE(go, nullptr) << path;
        return *go;
    }
    MenuController& menu() { return *at("UI Root").get_component<MenuController>(); }
    void load(const char* scene) {
        ASSERT_TRUE(SceneManager::of(t.engine).load_now(scene));
        t.engine.frame();
    }
    // Shows `path` for one check and hides it again.
    void check_shown(const char* path, const std::string& state) {
        at(path).set_active(true);
        check(state);
        at(path).set_active(false);
    }

    TestEngine t{config()};
};

TEST_F(ScreenFitTest, MainMenuWardrobeDialogsAndPrivacyPanels) {
    load("MainMenuScene");
    GameObject& names = at("UI Root/Names/NamePanel");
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
    at("UI Root/unMuteSprite").set_active(true);
    check("playing, muted");
    for (auto [sw, sh] : screens) {
        Application::of(t.engine).set_screen_size(sw, sh);
        const UiRect stick = at("UI Root/UI/Joystick").get_component<Widget>()->screen_rect();
        const UiRect view = at("UI Root/UI/TouchCamera").get_component<Widget>()->screen_rect();
        EXPECT_NEAR(stick.min.x, 0, rounding) << sw << "x" << sh;
        EXPECT_NEAR(stick.max.x, sw / 2.0f, rounding) << sw << "x" << sh;
        EXPECT_NEAR(view.min.x, sw / 2.0f, rounding) << sw << "x" << sh;
        EXPECT_NEAR(view.max.x, sw, rounding) << sw << "x" << sh;
        EXPECT_TRUE(covers_screen({{0, stick.min.y}, {sw * 1.0f, stick.max.y}}, sw, sh));
        EXPECT_TRUE(covers_screen({{0, view.min.y}, {sw * 1.0f, view.max.y}}, sw, sh));
    }
    at("UI Root/UI/Missions/NerdGroup").set_active(false);
    check_shown("UI Root/UI/Missions/SportGroup", "sport mission");
    check_shown("UI Root/UI/Missions/BikiniGroup", "bikini mission");
    at("UI Root/UI/Missions/NerdGroup").set_active(true);
    at("UI Root/UI/DrawButton").set_active(false);
    check_shown("UI Root/UI/PutAwayButton", "weapon drawn");
    at("UI Root/UI/DrawButton").set_active(true);
    check_shown("UI Root/window", "message window");
    check_shown("UI Root/GameOverPanel", "game over");
    menu().PressPauseMenu();
    check("paused");
}

TEST_F(ScreenFitTest, LoadingScene) {
    load("LoadingScene");
    check("loading");
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/game_types.h"
#include "game/menus/menu_controller.h"
#include "game/progress/customization_script.h"
#include "tests/core/recorder.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

// The real scenes, as the player (and the autoplay bot, which taps button centres) meets them:
// every button on screen has a size and no two of them share a point.
class SceneLayoutTest : public ::testing::Test {
protected:
    static EngineConfig config() { return real_game_config(); }
    void expect_buttons_apart(const char* state) {
        SCOPED_TRACE(state);
        std::vector<ButtonBase*> shown;
        t.engine.for_each_object([&](GameObject& go) {
            if (go.active_in_hierarchy()) {
                for (ButtonBase* b : go.get_components<ButtonBase>()) {
                    shown.push_back(b);
                }
            }
        });
        ASSERT_FALSE(shown.empty());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const UiRect a = shown[i]->hud_rect();
            const std::string name_a = object_path(shown[i]->game_object());
            EXPECT_FALSE(a.empty()) << name_a;
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const UiRect b = shown[j]->hud_rect();
                const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y ||
                                   b.max.y <= a.min.y;
                EXPECT_TRUE(apart)
                    << name_a << " overlaps " << object_path(shown[j]->game_object());
            }
        }
    }
    // Error lines other than those the wardrobe and the player write at error level by design on
    // every dressing pass with the default items equipped.
    int unexpected_errors() const {
        int n = 0;
        for (const LogLine& line : t.log.lines()) {
            const bool by_design =
                line.text == "hearUniformIndex = 0" ||
                line.text == "PointsScript.instance.hearUniformIndex = 0" ||
                line.text == "PointsScript.instance.hearAccessoryIndex = 0 | name = Acc00_None" ||
                line.text == "PointsScript.instance.hearGlassesIndex = 0 | name = Glasses0_None";
            if (line.level == LogLevel::error && !by_design) {
                ++n;
            }
        }
        return n;
    }
    MenuController& menu() {
        GameObject* root = t.engine.find(hud::root);
        EXPECT_NE(root, nullptr);
        return *root->get_component<MenuController>();
    }

    TestEngine t{config()};
};

TEST_F(SceneLayoutTest, MainMenuButtonsAreApartInTheMenuAndInTheWardrobe) {
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
    t.engine.frame();
    expect_buttons_apart("main menu");
    menu().PressCostumazeMenu();
    // The tab panels share one place on screen; only the chosen one is shown.
    expect_buttons_apart("wardrobe, accessories tab");
    GameObject* manager = t.engine.find("Customization Manager");
    ASSERT_NE(manager, nullptr);
    CustomizationScript* shop = manager->get_component<CustomizationScript>();
    ASSERT_NE(shop, nullptr);
    shop->GlassesTopic();
    expect_buttons_apart("wardrobe, glasses tab");
    shop->UniformTopic();
    expect_buttons_apart("wardrobe, uniforms tab");
    EXPECT_EQ(unexpected_errors(), 0);
}

// Two deliberate covers: the shop's blocker lies in front of the whole wardrobe, and the unmute
// button sits exactly over the mute button while the sound is off.
TEST_F(SceneLayoutTest, CoversLieInFrontOfWhatTheyCover) {
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
    t.engine.frame();
    auto button = [&](std::string_view path) {
        return object_at(t.engine, path).get_component<UIButton>();
    };
    menu().PressCostumazeMenu();
    menu().SetActiveStoreBlockButton();
    UIButton* blocker = button(hud::store_blocker);
    t.engine.for_each_object([&](GameObject& go) {
        for (ButtonBase* b : go.get_components<ButtonBase>()) {
            if (b != blocker && go.active_in_hierarchy()) {
                EXPECT_LT(b->depth(), blocker->depth()) << object_path(go);
            }
        }
    });
    menu().PressCloseStoreBlockButton();
    menu().PressBackToMainMenu();
    menu().PressMuteSound();
    UIButton* mute = button(hud::mute_button);
    UIButton* unmute = button(hud::unmute_sprite);
    EXPECT_EQ(unmute->hud_rect().min, mute->hud_rect().min);
    EXPECT_EQ(unmute->hud_rect().max, mute->hud_rect().max);
    EXPECT_GT(unmute->depth(), mute->depth());
    EXPECT_EQ(unexpected_errors(), 0);
}

TEST_F(SceneLayoutTest, SchoolButtonsAreApartBesideWhatTheMenuKeeps) {
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
    t.engine.frame();
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainScene"));
    t.engine.frame();
    expect_buttons_apart("playing");
    menu().PressPauseMenu();
    expect_buttons_apart("paused");
    EXPECT_EQ(unexpected_errors(), 0);
}

TEST_F(SceneLayoutTest, LoadingSceneLoadsCleanly) {
    ASSERT_TRUE(SceneManager::of(t.engine).load_now("LoadingScene"));
    t.engine.frame();
    EXPECT_TRUE(t.log.contains("Loading Start"));
    EXPECT_EQ(unexpected_errors(), 0);
}

}  // namespace
}  // namespace viza::test

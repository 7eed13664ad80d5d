/*
 * Checks the menu's button handlers by calling them directly on a controller built in code.
 * Effects are read from the engine's services: opened pages, the quit request, the time scale, the
 * active scene and the log. Fields left unset are part of the tests, since a handler must report
 * the gap and still carry out its remaining steps. The sound check runs on the controller's first
 * frame, so its sprite is assigned before that frame.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio_system.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"
#include "game/ads/ad_empty.h"
#include "game/menus/menu_controller.h"
#include "game/menus/social_pages.h"
#include "tests/game/menus/menus_fixture.h"

namespace viza::test {
namespace {

class MenuControllerTest : public ::testing::Test {
protected:
    MenuControllerTest() {
        menu = &t.engine.create_object("UI Root").add_component<MenuController>();
    }
    // The returned object belongs to the engine, so tests may store its address in the
    // controller's fields.
    GameObject& object(const char* name, bool active) {
        GameObject& go = t.engine.create_object(name);
        go.set_active(active);
        return go;
    }
    MenusEngine t;
    MenuController* menu;
};

TEST_F(MenuControllerTest, SocialButtonsOpenTheGamesOwnHttpsPages) {
    menu->PressFaceBookButton();
    menu->PressTwitterButton();
    menu->PressYouTubeButton();
    // The order matters: it must match the order of the three presses above.
    const std::vector<std::string> expected = {std::string(social_pages::social_network),
                                               std::string(social_pages::microblog),
                                               std::string(social_pages::video_channel)};
    EXPECT_EQ(Application::of(t.engine).opened_pages(), expected);
    for (const std::string& url : expected) {
        EXPECT_TRUE(Application::is_safe_https_url(url)) << url;
    }
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(MenuControllerTest, QuitEndsTheApplication) {
    // Saving comes first to show that it does not itself request a quit.
    menu->PressSaveGame();
    EXPECT_FALSE(Application::of(t.engine).quit_requested());
    menu->PressQuitGame();
    EXPECT_TRUE(Application::of(t.engine).quit_requested());
}

TEST_F(MenuControllerTest, AnUnsetFieldIsReportedAndTheOtherStepsStillRun) {
    // Two fields are set and UI is left empty, so the single error below belongs to UI alone.
    menu->MainMenu = &object("PauseMenuPanel", false);
    menu->PauseMenu = &object("PauseButton", true);
    menu->PressPauseMenu();
    EXPECT_EQ(t.engine.time().time_scale(), 0.0f);
    EXPECT_TRUE(menu->MainMenu->active_self());
    EXPECT_FALSE(menu->PauseMenu->active_self());
    EXPECT_EQ(t.log.errors(), 1);
    EXPECT_TRUE(t.log.contains_part("UI is not set"));
}

TEST_F(MenuControllerTest, WithoutABridgeTheFlowStillRuns) {
    ASSERT_FALSE(AdEmpty::Instance);
    // An unusual scale makes the return to 1 visible; starting from 1 would prove nothing.
    t.engine.time().set_time_scale(0.25f);
    menu->PressStartNewGame();
    t.engine.frame();
    // Index 2 is LoadingScene in the fixture's build list, so a new game passes through the
    // loading screen.
    EXPECT_EQ(t.scene(), 2);
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
    EXPECT_EQ(t.log.errors(), 0);
}

// The sound check on the first frame shows the indicator when muted and never hides it.
TEST(MenuControllerSoundCheck, ShowsTheIndicatorOnlyWhenMuted) {
    for (bool muted : {false, true}) {
        for (bool shown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "muted " << muted << " shown " << shown);
            MenusEngine t;
            // Set before the controller exists, because the state is looked at on its first frame.
            AudioSystem::of(t.engine).set_paused(muted);
            GameObject& sprite = t.engine.create_object("unMuteSprite");
            sprite.set_active(shown);
            t.engine.create_object("UI Root").add_component<MenuController>().unMuteSprite =
                &sprite;
            t.engine.frame();
            // Of the four combinations, only unmuted and hidden ends hidden. Unmuted but already
            // shown stays shown, which is the case that catches a check that also hides.
            EXPECT_EQ(sprite.active_self(), muted || shown);
        }
    }
}

}  // namespace
}  // namespace viza::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/common/hud_paths.h"
#include "game/common/tags.h"
#include "game/player/touch_camera.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

// The player, the rig and the HUD as the real school scene holds them, reached from the main
// menu as a player would (the progress store and the ad bridge come along).
class PlayerSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SceneManager::of(run.engine).load_now("MainMenuScene"));
        // The menu gets a frame of its own so that its objects run their set-up before MainScene
        // is loaded.
        run.engine.frame();
        ASSERT_TRUE(SceneManager::of(run.engine).load_now("MainScene"));
        run.engine.frame();
    }
    std::vector<GameObject*> tagged_children(GameObject& skin, const char* tag) {
        std::vector<GameObject*> out;
        // The true argument takes in inactive objects too. The weapons need it: none is active
        // before a draw, yet four are expected under every skin.
        for (Transform* t : skin.get_components_in_children<Transform>(true)) {
            if (t->game_object().compare_tag(tag)) {
                out.push_back(&t->game_object());
            }
        }
        return out;
    }
    // Counts objects that are active as well as tagged. The skins hold 4 x 4 = 16 tagged weapons,
    // yet the count is 0 before a draw.
    int active_weapons() {
        return static_cast<int>(run.engine.find_all_with_tag(Tags::Weapon).size());
    }
    PlayerRun run;
};

TEST_F(PlayerSceneTest, ThePlayerStandsOnTheFloorWithEverythingHerControllerNeeds) {
    GameObject& player = run.at("Player");
    EXPECT_EQ(player.tag(), "Player");
    EXPECT_EQ(player.transform().parent(), nullptr);
    EXPECT_NE(player.get_component<Rigidbody>(), nullptr);
    auto* capsule = player.get_component<CapsuleCollider>();
    ASSERT_NE(capsule, nullptr);
    EXPECT_NEAR(capsule->center.y - capsule->height / 2, 0, 1e-4);  // her feet at y 0
    EXPECT_EQ(run.at("Player/head").transform().parent(), &player.transform());

    VizaController& v = run.viza();
    ASSERT_EQ(v.PlayerSkins.size(), 4u);
    for (const auto& skin : v.PlayerSkins) {
        SCOPED_TRACE(skin->name());
        EXPECT_EQ(skin->tag(), "PlayerSkin");
        for (const auto& [tag, count] : {std::pair{Tags::Accessories, 12}, {Tags::Glasses, 9}}) {
            const auto found = tagged_children(*skin, tag);
            EXPECT_EQ(static_cast<int>(found.size()), count) << tag;
            // Hierarchy order is name order, so the store's dressing pass agrees with hers.
            EXPECT_TRUE(std::is_sorted(found.begin(), found.end(), [](auto* a, auto* b) {
                return a->name() < b->name();
            })) << tag;
        }
        const auto weapons = tagged_children(*skin, Tags::Weapon);
        std::vector<std::string> names;
        for (GameObject* w : weapons) {
            names.push_back(w->name());
            auto* hit = w->get_component<SphereCollider>();
            ASSERT_NE(hit, nullptr) << w->name();
            EXPECT_TRUE(hit->trigger) << w->name();
        }
        EXPECT_THAT(names,
                    ::testing::ElementsAre("A_CosplaySword", "B_Kendo", "C_Katana", "D_Scythe"));
    }
    EXPECT_EQ(v.LabelGroups.size(), 3u);
    EXPECT_TRUE(run.shown(hud::nerd_group));
    EXPECT_TRUE(run.shown(hud::pause_button));
    EXPECT_FALSE(
        run.at(hud::pause_button).transform().is_child_of(run.at(hud::controls).transform()));
    EXPECT_FALSE(
        run.at(hud::message_window).transform().is_child_of(run.at(hud::controls).transform()));
    EXPECT_NE(TouchCamera::Instance(run.engine), nullptr);
    EXPECT_NE(run.at("CameraRig/Main Camera").get_component<Camera>(), nullptr);
}

TEST_F(PlayerSceneTest, OneWeaponTaggedWeaponIsActiveWhileDrawn) {
    EXPECT_EQ(active_weapons(), 0);
    ASSERT_TRUE(run.tap(hud::draw_button));
    EXPECT_EQ(active_weapons(), 1);
    run.viza().WeaponCheck(2);
    EXPECT_EQ(active_weapons(), 1);
    ASSERT_TRUE(run.tap(hud::put_away_button));
    run.seconds(1.1);
    EXPECT_EQ(active_weapons(), 0);
}

TEST_F(PlayerSceneTest, TheStickAndTheDragAreaShareTheScreenUnderTheButtons) {
    UiSystem& ui = run.ui();
    const int w = Application::of(run.engine).screen_width(),
              h = Application::of(run.engine).screen_height();
    EXPECT_EQ(ui.widget_at({w * 0.25f, h * 0.5f}), run.at(hud::stick).get_component<Widget>());
    EXPECT_EQ(ui.widget_at({w * 0.6f, h * 0.5f}), run.at(hud::view_area).get_component<Widget>());
    for (const HudPath& button :
         {hud::attack_button, hud::draw_button, hud::action_button, hud::pause_button}) {
        EXPECT_TRUE(touch_target(run.engine, button).lands()) << button.path;
    }
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/frame_builder.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/game_types.h"
#include "game/progress/wardrobe_stand.h"
#include "tests/core/recorder.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

// The wardrobe of the shipped main menu: the dressed girl stands between the shop's panels on
// every screen, turns, wears what is tried at once and goes home when the wardrobe closes.
class WardrobeStandTest : public ::testing::Test {
protected:
    static EngineConfig config() { return real_game_config(); }
    void SetUp() override {
        Application::of(t.engine).set_screen_size(1280, 720);
        ASSERT_TRUE(SceneManager::of(t.engine).load_now("MainMenuScene"));
        t.engine.frame();
    }
    GameObject& at(std::string_view path) { return object_at(t.engine, path); }
    void tap(std::string_view path) {
        ASSERT_TRUE(test::tap(t.engine, path, 1));
        t.engine.frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            t.engine.frame();
        }
    }
    // The union of the shown widgets' rectangles below `path`, in pixels.
    UiRect panel(const char* path) {
        UiRect all{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
        for (Widget* w : at(path).get_components_in_children<Widget>(false)) {
            if (!w->screen_rect().empty()) {
                all.min = glm::min(all.min, w->screen_rect().min);
                all.max = glm::max(all.max, w->screen_rect().max);
            }
        }
        return all;
    }
    // The stand's heading about the vertical, in degrees.
    float heading() {
        const Vec3 f = stand().transform().rotation() * Vec3(0, 0, 1);
        return glm::degrees(std::atan2(f.x, f.z));
    }
    GameObject& stand() { return at("Wardrobe"); }
    std::size_t models_drawn() {
        build_frame(t.engine, frame_);
        return frame_.models.size();
    }

    TestEngine t{config()};
    Frame frame_;
};

TEST_F(WardrobeStandTest, StandsBetweenTheShopsPanelsOnEveryScreenAndGoesHomeAfter) {
    const Vec3 home = stand().transform().position();
    const Quat home_turn = stand().transform().rotation();
    tap(hud::wardrobe_button);
    Camera* lens = at("Camera_2").get_component<Camera>();
    ASSERT_NE(lens, nullptr);
    const std::pair<int, int> screens[] = {{1024, 768},  {1280, 720},  {1920, 1080},
                                           {2340, 1080}, {2560, 1080}, {800, 600}};
    for (auto [w, h] : screens) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Application::of(t.engine).set_screen_size(w, h);
        frames(1);
        const Vec3 feet = stand().transform().position();
        const ScreenPoint chest = lens->world_to_screen(feet + Vec3(0, 1.0f, 0));
        const ScreenPoint top = lens->world_to_screen(feet + Vec3(0, 1.8f, 0));
        const ScreenPoint bottom = lens->world_to_screen(feet);
        ASSERT_TRUE(chest.ok() && top.ok() && bottom.ok());
        const UiRect left = panel("UI Root/UICustumize_Part_1");
        const UiRect right = panel("UI Root/UICustomize_Part_2");
        // Half a figure's width (about 0.3 m at 4.5 m) clear of either panel.
        EXPECT_GT(chest.pixels.x, left.max.x + 0.04f * h);
        EXPECT_LT(chest.pixels.x, right.min.x - 0.04f * h);
        EXPECT_LT(top.pixels.y, h);
        EXPECT_GT(bottom.pixels.y, 0);
    }
    const float before = heading();
    frames(60);  // one second
    const float turned = std::remainder(heading() - before, 360.0f);
    EXPECT_NEAR(std::abs(turned), 30.0f, 1.0f);

    tap(hud::back_button);
    frames(1);
    EXPECT_EQ(stand().transform().position(), home);
    EXPECT_NEAR(std::abs(glm::dot(stand().transform().rotation(), home_turn)), 1.0f, 1e-5f);
}

TEST_F(WardrobeStandTest, ATriedAccessoryShowsOnHerHeadAtOnce) {
    tap(hud::wardrobe_button);
    frames(2);
    GameObject& crown = at("Wardrobe/Uniform0_Default/Acc05_Crown");
    ASSERT_FALSE(crown.active_in_hierarchy());
    const std::size_t drawn = models_drawn();
    tap("UI Root/UICustomize_Part_2/AccTopic/AccTry/5");
    ASSERT_TRUE(crown.active_in_hierarchy());
    EXPECT_EQ(models_drawn(), drawn + 1);
    // On her head wherever the stand took her, not where the scene file put it.
    const Vec3 feet = stand().transform().position();
    const Vec3 on = crown.transform().position() - feet;
    EXPECT_LT(std::hypot(on.x, on.z), 0.3f);
    EXPECT_GT(on.y, 1.3f);
    EXPECT_LT(on.y, 2.0f);
}

}  // namespace
}  // namespace viza::test

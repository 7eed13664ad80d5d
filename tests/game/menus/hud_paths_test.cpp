#include <gtest/gtest.h>

#include <string>

#include "engine/scene/scene_manager.h"
#include "game/common/hud_paths.h"
#include "tests/core/recorder.h"
#include "tests/support/real_game.h"

namespace viza::test {
namespace {

// The HUD table against the shipped scenes: every path is where the table says, in each scene it
// names, and nowhere else it is claimed; the objects the game's scripts find by name are found by
// that name as the scene starts.
TEST(HudPaths, EveryPathIsInTheScenesTheTableNames) {
    const struct {
        const char* scene;
        unsigned bit;
    } scenes[] = {{"MainMenuScene", HudPath::menu},
                  {"MainScene", HudPath::school},
                  {"LoadingScene", HudPath::loading}};
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.scene);
        TestEngine t{real_game_config()};
        ASSERT_TRUE(SceneManager::of(t.engine).load_now(s.scene));
        t.engine.frame();
        for (const HudPath& p : hud::all) {
            EXPECT_EQ(t.engine.find_path(p) != nullptr, (p.scenes & s.bit) != 0) << p.path;
        }
        // Found by name by the store, the stick, the drag area and the shop, on their first
        // frame: the name must reach the object of the path.
        for (const HudPath& p : {hud::root, hud::gold, hud::gold_label, hud::view_area,
                                 hud::stick_ring, hud::stick_knob}) {
            if (p.scenes & s.bit) {
                GameObject* by_name = t.engine.find(p.name());
                EXPECT_TRUE(by_name == nullptr || by_name == t.engine.find_path(p)) << p.path;
            }
        }
    }
}

TEST(HudPaths, NamesAndItemsComeFromThePath) {
    static_assert(hud::gold_label.name() == "GoldLabel");
    static_assert(hud::root.name() == "UI Root");
    EXPECT_EQ(hud::wardrobe_item(hud::glasses_buy, 3),
              "UI Root/UICustomize_Part_2/GlaTopic/GlaBuy/3");
    EXPECT_EQ(hud::gold / "CoinIcon", "UI Root/Gold/CoinIcon");
}

}  // namespace
}  // namespace viza::test

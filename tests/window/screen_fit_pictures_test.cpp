#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/run/game_setup.h"
#include "app/window/game_window.h"
#include "app/window/png_writer.h"
#include "engine/platform/application.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"
#include "engine/ui/widgets.h"
#include "game/menus/menu_controller.h"
#include "tests/support/real_game.h"
#include "tests/window/xvfb.h"

namespace viza::test {
namespace {

// The menu, the free-coins dialog, the wardrobe, the school and its game over drawn in a 4:3 and
// a 21:9 window: every button shown is
// inside the picture and its colour is there to see (not hidden under something else). With
// VIZA_PICTURES=DIR set, the pictures are kept there as PNG files to look at.
class ScreenFitPictures : public DisplayTest {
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
        std::string error;
        window = GameWindow::open(*engine, s, error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        window.reset();
        engine.reset();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(window->step(i == n - 1));
        }
    }
    float channel(int x, int y, int c) const {
        const auto& p = window->pixels();
        return p[(static_cast<std::size_t>(y) * window->pixel_width() + x) * 4 + c];
    }

    // Every shown button lies in the picture, and at least two of the four points just inside
    // its corners show what the frame's panels there composite to over any world colour.
    void check_buttons(const std::string& name) {
        const int w = window->pixel_width();
        const int h = window->pixel_height();
        const Frame& f = RenderSystem::of(*engine).last_frame();
        int checked = 0;
        for (std::size_t i = 0; i < f.hud.size(); ++i) {
            const HudItem& b = f.hud[i];
            if (!b.button) {
                continue;
            }
            const UiRect r = b.rect;
            EXPECT_TRUE(r.min.x >= -0.5f && r.min.y >= -0.5f && r.max.x <= w + 0.5f &&
                        r.max.y <= h + 0.5f)
                << name << ": a button at (" << r.min.x << ", " << r.min.y << ")-(" << r.max.x
                << ", " << r.max.y << ") leaves the " << w << "x" << h << " picture";
            if (!b.enabled || b.color.a < 0.5f) {
                continue;
            }
            int matching = 0;
            const Vec2 inset(std::max(3.0f, r.size().x * 0.06f), std::max(3.0f, r.size().y * 0.1f));
            const Vec2 corners[4] = {r.min + inset,
                                     {r.max.x - inset.x, r.min.y + inset.y},
                                     {r.min.x + inset.x, r.max.y - inset.y},
                                     r.max - inset};
            for (Vec2 p : corners) {
                float lo[3] = {0, 0, 0};
                float hi[3] = {255, 255, 255};
                for (std::size_t j = 0; j < f.hud.size(); ++j) {
                    const HudItem& over = f.hud[j];
                    if (over.kind != HudItem::Kind::panel || !over.rect.contains(p)) {
                        continue;
                    }
                    const float a = std::clamp(over.color.a, 0.0f, 1.0f);
                    const float c[3] = {over.color.r, over.color.g, over.color.b};
                    for (int k = 0; k < 3; ++k) {
                        const float ink =
                            255 * std::clamp(over.button && !over.enabled ? c[k] * 0.5f : c[k],
                                             0.0f, 1.0f);
                        lo[k] = lo[k] * (1 - a) + ink * a;
                        hi[k] = hi[k] * (1 - a) + ink * a;
                    }
                }
                const int x = std::clamp(static_cast<int>(p.x), 0, w - 1);
                const int y = std::clamp(static_cast<int>(p.y), 0, h - 1);
                bool ok = true;
                for (int k = 0; k < 3; ++k) {
                    const float v = channel(x, y, k);
                    ok = ok && v >= lo[k] - 10 && v <= hi[k] + 10;
                }
                matching += ok ? 1 : 0;
            }
            EXPECT_GE(matching, 2)
                << name << ": the button at (" << r.min.x << ", " << r.min.y << ")-(" << r.max.x
                << ", " << r.max.y << ") does not show its colour";
            ++checked;
        }
        EXPECT_GT(checked, 0) << name;
        if (const char* dir = std::getenv("VIZA_PICTURES")) {
            std::string error;
            EXPECT_TRUE(
                write_png(std::string(dir) + "/" + name + ".png", w, h, window->pixels(), error))
                << error;
        }
    }

    void at_each_size(const std::string& name) {
        for (auto [sw, sh] : {std::pair{1024, 768}, std::pair{2560, 1080}}) {
            SDL_SetWindowSize(window->sdl_window(), sw, sh);
            frames(3);
            ASSERT_EQ(window->pixel_width(), sw);
            ASSERT_EQ(window->pixel_height(), sh);
            frames(10);
            check_buttons(name + "-" + std::to_string(sw) + "x" + std::to_string(sh));
        }
    }

    MenuController& menu() { return *engine->find(hud::root)->get_component<MenuController>(); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
};

TEST_F(ScreenFitPictures, MenuWardrobeAndSchoolAt4By3And21By9) {
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainMenuScene"));
    at_each_size("menu");
    engine->find_path("AdEmpty/CustomCanvas/Panel/RewardDialog")->set_active(true);
    at_each_size("free-coins");
    engine->find_path("AdEmpty/CustomCanvas/Panel/RewardDialog")->set_active(false);
    menu().PressCostumazeMenu();
    frames(130);  // the loading flash is over after 2 s
    at_each_size("wardrobe");
    ASSERT_TRUE(SceneManager::of(*engine).load_now("MainScene"));
    engine->find_path("AdEmpty/CustomCanvas/RewardButton")->set_active(false);
    at_each_size("school");
    engine->find_path(hud::game_over_panel)->set_active(true);
    at_each_size("game-over");
}

}  // namespace
}  // namespace viza::test

// Touch routing through a HUD of 500 widgets: 50 panels of a background sprite, a caption, a
// progress bar and seven buttons, the panels spread over the screen in a grid, one level of
// grouping in between (as the game's HUD and menus are built).
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace viza {
namespace {

// Builds the widget tree once and counts clicks, so a benchmark can check that its touches landed.
// The 500 widgets are 50 panels times 10; the root and the group objects are not counted.
struct Hud {
    static constexpr int panels = 50;
    static constexpr int per_panel = 10;

    Hud() : ui(UiSystem::of(engine)) {
        GameObject& root = engine.create_object("UI Root");
        root.add_component<UIRoot>();
        for (int p = 0; p < panels; ++p) {
            GameObject& group =
                engine.create_object("Group " + std::to_string(p), &root.transform());
            GameObject& panel =
                engine.create_object("Panel " + std::to_string(p), &group.transform());
            // Ten columns by five rows of 260 x 280 cells, centred on the origin: panel 0 lands at
            // (-1170, -560) and panel 49 at (1170, 560). Panels of 250 x 270 leave a gap of 10, so
            // neighbours never overlap.
            const float x = -1300.0f + static_cast<float>(p % 10) * 260.0f + 130.0f;
            const float y = -700.0f + static_cast<float>(p / 10) * 280.0f + 140.0f;
            panel.transform().set_local_position({x, y, 0});
            panel.add_component<UISprite>().set_size({250, 270});
            GameObject& caption = engine.create_object("Caption", &panel.transform());
            caption.add_component<UILabel>().set_size({240, 40});
            GameObject& bar = engine.create_object("Bar", &panel.transform());
            bar.add_component<UIProgressBar>().set_size({240, 20});
            // The sprite, caption and bar take three of the ten places, leaving seven buttons.
            for (int b = 0; b < per_panel - 3; ++b) {
                GameObject& button =
                    engine.create_object("Button " + std::to_string(b), &panel.transform());
                // Buttons sit 35 apart from x = -105 to 105, and at 30 wide they do not touch.
                button.transform().set_local_position(
                    {-105.0f + static_cast<float>(b) * 35.0f, -60.0f, 0});
                UIButton& ui_button = button.add_component<UIButton>();
                ui_button.set_size({30, 30});
                ui_button.set_depth(1);
                // The listener keeps this pointer, so the Hud must stay where it was built.
                ui_button.add_listener([this] { ++clicks; });
            }
        }
        // Over the last panel's first button.
        target = hud_to_screen({1170.0f - 105.0f, 560.0f - 60.0f},
                               Application::of(engine).screen_width(),
                               Application::of(engine).screen_height());
    }

    // Must stay declared before ui, which is initialised from it.
    StandardEngine engine;
    UiSystem& ui;
    // Screen position of HUD point (1065, 500).
    Vec2 target{0, 0};
    long clicks = 0;
};

void BM_TapThrough500Widgets(benchmark::State& state) {
    Hud hud;
    for (auto _ : state) {
        hud.ui.touch_down(1, hud.target);
        hud.ui.touch_up(1, hud.target);
        hud.ui.deliver_queued();
    }
    // Exactly one click per iteration is expected, so a missed or doubled click fails the run.
    if (hud.clicks != static_cast<long>(state.iterations())) {
        state.SkipWithError("the tap missed its button");
    }
    state.SetLabel("down + up with click, 500 widgets");
}
BENCHMARK(BM_TapThrough500Widgets);

void BM_DragMoveOnPressedWidget(benchmark::State& state) {
    Hud hud;
    // The press is delivered before timing starts and never released, so the loop handles moves
    // only.
    hud.ui.touch_down(1, hud.target);
    hud.ui.deliver_queued();
    float dx = 0;
    for (auto _ : state) {
        // Cycles through 0 to 11, so every move differs from the one before.
        dx = dx > 10 ? 0 : dx + 1;
        hud.ui.touch_move(1, hud.target + Vec2(dx, 0));
        hud.ui.deliver_queued();
    }
    state.SetLabel("one move event, no hit test");
}
BENCHMARK(BM_DragMoveOnPressedWidget);

void BM_DrawList500Widgets(benchmark::State& state) {
    Hud hud;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hud.ui.draw_list());
    }
}
BENCHMARK(BM_DrawList500Widgets);

}  // namespace
}  // namespace viza

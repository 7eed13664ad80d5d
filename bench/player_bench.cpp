// The player's share of a frame: the controller steering her by a held stick, the camera rig
// turning under a drag and orbiting her, the camera's obstacle cast, on the test fixture's player
// with its rig and HUD (tests/fixtures/player). The whole frame (physics step, animator, touch
// delivery) is measured twice, with and without the player's behaviours; the difference is what
// the player costs a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/ui_system.h"
#include "game/game_types.h"
#include "game/player/control_collision.h"
#include "game/player/fancy_camera.h"
#include "game/player/viza_controller.h"

namespace viza {
namespace {

struct PlayerScene {
    static EngineConfig config() {
        register_game_types(TypeRegistry::global());
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
        return c;
    }
    explicit PlayerScene(bool with_player) : engine(config()), ui(UiSystem::of(engine)) {
        engine.log().set_enabled(false);
        SceneManager::of(engine).load_file_now(std::filesystem::path(VIZA_SOURCE_DIR) /
                                               "tests/fixtures/player/player.json");
        engine.frame();
        // The thumb holds the stick pushed up and to the right; she runs in circles.
        ui.touch_down(1, stick_press);
        ui.touch_move(1, stick_press + Vec2{60, 60});
        engine.frame();
        if (!with_player) {
            engine.find("Player")->get_component<VizaController>()->set_enabled(false);
            engine.find("Rig")->get_component<FancyCamera>()->set_enabled(false);
            engine.find_path("Rig/Camera")->get_component<ControlCollision>()->set_enabled(false);
        }
        ui.touch_down(2, drag_from);
    }
    // One frame with a drag move of the right thumb, back and forth.
    void frame() {
        drag_from.x += (frames++ % 2 == 0) ? 8.0f : -8.0f;
        ui.touch_move(2, drag_from);
        engine.frame();
    }

    StandardEngine engine;
    UiSystem& ui;
    Vec2 stick_press{300, 300};
    Vec2 drag_from{1500, 500};
    long frames = 0;
};

void BM_FrameWithPlayerRigAndHud(benchmark::State& state) {
    PlayerScene scene(true);
    for (auto _ : state) {
        scene.frame();
    }
}
BENCHMARK(BM_FrameWithPlayerRigAndHud);

void BM_FrameWithoutThePlayersBehaviours(benchmark::State& state) {
    PlayerScene scene(false);
    for (auto _ : state) {
        scene.frame();
    }
}
BENCHMARK(BM_FrameWithoutThePlayersBehaviours);

}  // namespace
}  // namespace viza

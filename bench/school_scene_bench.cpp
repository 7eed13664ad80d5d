// The whole school scene, headless: thirty students walking their routes, the teacher on patrol,
// the named characters, the player, the camera rig and the HUD, with physics, navigation,
// animation and touch input, as the game runs it after a new game from the main menu. One
// iteration is one frame of 1/60 s.
#include <benchmark/benchmark.h>

#include "app/game_setup.h"
#include "engine/scene/scene_manager.h"

namespace viza {
namespace {

std::unique_ptr<Engine> school(int warm_frames) {
    Options options;
    EngineConfig config = game_config(options);
    config.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
    config.profile_dir.clear();  // a fresh temporary profile
    auto engine = make_game_engine(std::move(config), options);
    SceneManager& scenes = SceneManager::of(*engine);
    scenes.load_now("MainMenuScene");
    engine->frame();
    scenes.load_now("MainScene");
    engine->run_frames(warm_frames);
    return engine;
}

void BM_SchoolFrame(benchmark::State& state) {
    auto engine = school(600);  // ten seconds in: everyone is on the move
    for (auto _ : state) {
        engine->frame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SchoolFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

// The whole school scene, headless: thirty students walking their routes, the teacher on patrol,
// the named characters, the player, the camera rig and the HUD, with physics, navigation,
// animation and touch input, as the game runs it after a new game from the main menu. One
// iteration is one frame of 1/60 s.
//
// BM_SchoolFrame is the figure to quote. BM_SchoolFrameBreakdown runs the same frames with the
// engine's frame profile on and reports, in microseconds a frame, each phase of the loop and each
// service's hook (`PhysicsWorld.fixed_step`, `behaviours.update`, ...); timing them costs a few
// tens of nanoseconds each, so its total reads a little above BM_SchoolFrame.
#include <benchmark/benchmark.h>

#include "app/run/game_setup.h"
#include "bench/frame_breakdown.h"
#include "engine/core/frame_profile.h"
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

// One timed frame; a function of its own so that a profiler can be told to look at these
// frames only, not the set-up and warm-up (callgrind's call counts take in the warm-up frames
// too: divide its instructions by the iterations, not by the calls).
[[gnu::noinline]] void timed_frame(Engine& engine) {
    engine.frame();
}

void BM_SchoolFrame(benchmark::State& state) {
    auto engine = school(600);  // ten seconds in: everyone is on the move
    for (auto _ : state) {
        timed_frame(*engine);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SchoolFrame)->Unit(benchmark::kMicrosecond);
// Six hundred frames whatever they cost, for a profiler's slowdown:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*timed_frame*'
//     school_scene_bench --benchmark_filter='iterations'
BENCHMARK(BM_SchoolFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_SchoolFrameBreakdown(benchmark::State& state) {
    auto engine = school(600);
    FrameProfile profile;
    engine->set_frame_profile(&profile);
    for (auto _ : state) {
        engine->frame();
    }
    engine->set_frame_profile(nullptr);
    bench::report_breakdown(state, profile);
}
BENCHMARK(BM_SchoolFrameBreakdown)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

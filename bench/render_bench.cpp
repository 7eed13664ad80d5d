// What filling the frame description costs for the school scene as it is, and for the school as
// it will be drawn (see school_stand_in.h).
#include <benchmark/benchmark.h>

#include "bench/school_stand_in.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/frame_builder.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "game/game_types.h"

namespace viza {
namespace {

// Returns the school warmed up and ready to describe, or null when MainScene does not load, which
// the caller must check before using the engine.
std::unique_ptr<Engine> school(bool with_shapes) {
    register_game_types(TypeRegistry::global());
    EngineConfig config;
    config.assets_dir = VIZA_SOURCE_DIR "/assets";
    config.screen_width = 1280;
    config.screen_height = 720;
    auto engine = std::make_unique<StandardEngine>(std::move(config));
    engine->log().set_enabled(false);
    if (!SceneManager::of(*engine).load_now("MainScene")) {
        return nullptr;
    }
    for (int i = 0; i < 60; ++i) {
        engine->frame();
    }
    if (with_shapes) {
        bench::add_school_stand_in(*engine);
    } else {
        bench::add_stand_in_camera(*engine);
    }
    return engine;
}

void BM_FrameDescriptionSchool(benchmark::State& state) {
    auto engine = school(state.range(0) != 0);
    if (!engine) {
        state.SkipWithError("the school scene does not load");
        return;
    }
    Frame frame;
    // The engine is not stepped here, so each iteration describes the same scene state into the
    // same Frame.
    for (auto _ : state) {
        build_frame(*engine, frame);
        benchmark::DoNotOptimize(frame.shapes.data());
    }
    state.counters["shapes"] = static_cast<double>(frame.shapes.size());
    state.counters["hud"] = static_cast<double>(frame.hud.size());
}
// Arg 1 adds 333 mesh renderers: one floor, 300 walls and 32 characters.
BENCHMARK(BM_FrameDescriptionSchool)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

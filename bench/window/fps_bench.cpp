// Frames per second of the school (seen by the stand-in camera of school_stand_in.h until the
// scene has one) in a 1280 x 720 window:
// the engine's frame, the frame description, drawing and presenting. Run it under Xvfb with Mesa's
// software renderer:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/window_fps_bench
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/run/game_setup.h"
#include "app/window/game_window.h"
#include "app/window/png_writer.h"
#include "bench/school_stand_in.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/model/model.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/gles/skinned_meshes.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"

namespace viza {
namespace {

void BM_SchoolWindowFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    EngineConfig config;
    config.assets_dir = VIZA_SOURCE_DIR "/assets";
    config.clock = std::make_unique<SimulatedClock>();
    auto engine = make_game_engine(std::move(config), Options{});
    engine->log().set_enabled(false);
    WindowSettings settings;
    settings.vsync = false;
    std::string error;
    auto window = GameWindow::open(*engine, settings, error);
    if (!window || !SceneManager::of(*engine).load_now("MainScene")) {
        state.SkipWithError(window ? "the school does not load" : error.c_str());
        return;
    }
    bench::add_stand_in_camera(*engine);
    for (int i = 0; i < 60; ++i) {
        window->step();
    }
    for (auto _ : state) {
        window->step();
        window->renderer().finish();
    }
    // VIZA_BENCH_PICTURE=FILE keeps a picture of what was measured.
    if (const char* picture = std::getenv("VIZA_BENCH_PICTURE")) {
        window->step(true);
        write_png(picture, window->pixel_width(), window->pixel_height(), window->pixels(), error);
    }
    // What the frame drew: the models in view, how many of them at their far level of detail,
    // and their triangles at the level drawn (the shadow map's not counted).
    const Frame& drawn = RenderSystem::of(*engine).last_frame();
    std::size_t triangles = 0, far = 0;
    for (const FrameModel& m : drawn.models) {
        const bool coarse = gles::SkinnedMeshes::draws_far(drawn, m);
        far += coarse ? 1 : 0;
        triangles += (coarse ? m.far : m.model)->triangle_count;
    }
    state.counters["models"] = static_cast<double>(drawn.models.size());
    state.counters["far_models"] = static_cast<double>(far);
    state.counters["model_triangles"] = static_cast<double>(triangles);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(window->gl_version());
}
BENCHMARK(BM_SchoolWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace viza

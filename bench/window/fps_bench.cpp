// Frames per second of the school (seen by the stand-in camera of school_stand_in.h until the
// scene has one) in a 1280 x 720 window:
// the engine's frame, the frame description, drawing and presenting. Run it under Xvfb with Mesa's
// software renderer:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/window_fps_bench
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/window/game_window.h"
#include "app/window/png_writer.h"
#include "bench/window/process_status.h"
#include "bench/window/school_window.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/model/model.h"
#include "engine/render/camera.h"
#include "engine/render/frame.h"
#include "engine/render/gles/skinned_meshes.h"
#include "engine/render/model_library.h"
#include "engine/render/render_system.h"

namespace viza {
namespace {

void BM_SchoolWindowFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    bench::SchoolWindow school;
    std::string error;
    if (!bench::open_school_window(school, 60, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine* engine = school.engine.get();
    GameWindow* window = school.window.get();
    // CPU time of every thread (the driver's rasterisers too), which a loaded machine stretches
    // less than the wall clock.
    auto process_cpu_seconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    // The main thread's own CPU time: with a software rasteriser it runs the game, the vertex
    // shaders and the driver's state checks, a share no count of cores shortens.
    auto thread_cpu_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double cpu_before = process_cpu_seconds();
    const double main_before = thread_cpu_seconds();
    // Each frame's wall time, for its median: other work on the same cores stretches some frames
    // by a scheduler's slice or more, which the mean takes in and the median mostly does not.
    std::vector<double> frame_ms;
    frame_ms.reserve(4096);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        window->step();
        window->renderer().finish();
        frame_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    const double frames = static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    const double cpu_per_frame = (process_cpu_seconds() - cpu_before) / frames;
    const double main_per_frame = (thread_cpu_seconds() - main_before) / frames;
    // VIZA_BENCH_PICTURE=FILE keeps a picture of what was measured.
    if (const char* picture = std::getenv("VIZA_BENCH_PICTURE")) {
        window->step(true);
        write_png(picture, window->pixel_width(), window->pixel_height(), window->pixels(), error);
    }
    // What the frame drew: the models in view, how many of them at their far level of detail,
    // and their triangles at the level drawn (the shadow map's not counted).
    const Frame& drawn = RenderSystem::of(*engine).last_frame();
    std::size_t triangles = 0, far = 0, small = 0;
    std::size_t seen = 0;
    for (const FrameModel& m : drawn.models) {
        if (!m.in_view) {
            continue;  // in the shadow map only
        }
        ++seen;
        const bool coarse = gles::SkinnedMeshes::draws_far(drawn, m);
        far += coarse ? 1 : 0;
        small += gles::SkinnedMeshes::draws_small(drawn, m) ? 1 : 0;
        triangles += (coarse ? m.far : m.model)->triangle_count;
    }
    state.counters["models"] = static_cast<double>(seen);
    // Of those, left out as hidden behind a wall (see BoxOccluders); the counts below take them in.
    state.counters["hidden_models"] = window->renderer().skinned_meshes().hidden_models();
    // Characters left out of the shadow map: their shadows fall only where walls hide.
    state.counters["hidden_casters"] = window->renderer().skinned_meshes().hidden_casters();
    state.counters["far_models"] = static_cast<double>(far);
    // Of those, drawn with their simplified triangles (the count below is before simplifying).
    state.counters["small_models"] = static_cast<double>(small);
    state.counters["model_triangles"] = static_cast<double>(triangles);
    // Memory: the process's resident set now and at its peak (the GL driver's code and heap
    // included), the models as loaded (vertices, indices, encoded images) and what the renderer
    // gave the GL for them.
    state.counters["all_threads_cpu_ms"] = cpu_per_frame * 1e3;
    state.counters["main_thread_cpu_ms"] = main_per_frame * 1e3;
    // What the last frame asked of the GL (see DrawStats).
    const gles::DrawStats& gl = window->renderer().draw_stats();
    state.counters["draws"] = gl.draws;
    state.counters["shadow_draws"] = gl.shadow_draws;
    state.counters["vertices"] = static_cast<double>(gl.vertices);
    state.counters["shadow_vertices"] = static_cast<double>(gl.shadow_vertices);
    state.counters["state_changes"] = gl.state_changes;
    state.counters["uniform_calls"] = gl.uniform_calls;
    state.counters["uploads"] = gl.uploads;
    state.counters["upload_kB"] = static_cast<double>(gl.upload_bytes) / 1024.0;
    state.counters["rss_MB"] = status_megabytes("VmRSS:");
    state.counters["peak_rss_MB"] = status_megabytes("VmHWM:");
    state.counters["model_MB"] =
        static_cast<double>(RenderSystem::of(*engine).models().loaded_bytes()) / (1 << 20);
    state.counters["model_gl_MB"] =
        static_cast<double>(window->renderer().skinned_meshes().uploaded_bytes()) / (1 << 20);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (!frame_ms.empty()) {
        const auto middle = frame_ms.begin() + static_cast<long>(frame_ms.size() / 2);
        std::nth_element(frame_ms.begin(), middle, frame_ms.end());
        state.counters["median_frame_ms"] = *middle;
        state.counters["median_fps"] = 1e3 / *middle;
    }
    state.SetLabel(window->gl_version());
}
BENCHMARK(BM_SchoolWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace viza

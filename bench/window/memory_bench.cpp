// Memory of the window run with the school, against the floor this machine's GL sets: the same
// kind of process (an SDL window with an OpenGL ES 3.0 context, bench/window/floor.cpp) that only
// clears and swaps. Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/window_memory_bench
// Counters (megabytes): floor_rss and floor_heap (the bare context's resident set and malloc'd
// bytes: the driver's own), rss and peak_rss of the school run, heap (malloc'd bytes in use, from
// mallinfo2: the game's and the driver's, GL texture and buffer storage included under a software
// renderer), game_rss and game_heap (the school run less the floor), gl_textures and gl_buffers
// (what the renderer asked the GL to hold: shadow maps, atlas, surface textures with their mip
// chains; shapes' meshes and per-frame streams), model_gl (the models' buffers and textures),
// model_cpu (the models as loaded, kept for bones and for uploading again), and programs;
// loaded_heap (the window open and the school loaded, nothing drawn yet: the GL compiler's
// first program included) and first_frame_heap (after one frame: the driver's compiled shader
// variants, the models' buffers; the next frames add what the rasteriser holds of the frame it
// is still drawing while the next one is built).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/window/game_window.h"
#include "bench/window/process_status.h"
#include "bench/window/school_window.h"
#include "engine/core/engine.h"
#include "engine/render/model_library.h"
#include "engine/render/render_system.h"

namespace viza {
namespace {

constexpr double megabyte = 1 << 20;

double heap_megabytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / megabyte;
}

struct Floor {
    double rss = 0, peak_rss = 0, heap = 0;
};

// Runs the floor program and reads its line; false when it did not print one.
bool measure_floor(Floor& floor, std::string& error) {
    FILE* pipe = popen(VIZA_FLOOR_EXECUTABLE " 120", "r");
    if (!pipe) {
        error = "cannot start " VIZA_FLOOR_EXECUTABLE;
        return false;
    }
    long rss = 0, peak = 0;
    unsigned long long heap = 0;
    int frames = 0;
    const int read = std::fscanf(pipe, "rss_kB=%ld peak_rss_kB=%ld heap_bytes=%llu frames=%d", &rss,
                                 &peak, &heap, &frames);
    const int status = pclose(pipe);
    if (read != 4 || status != 0) {
        error = "the floor program printed no figures (exit status " + std::to_string(status) + ")";
        return false;
    }
    floor.rss = static_cast<double>(rss) / 1024.0;
    floor.peak_rss = static_cast<double>(peak) / 1024.0;
    floor.heap = static_cast<double>(heap) / megabyte;
    return true;
}

void BM_SchoolWindowMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    Floor floor;
    std::string error;
    if (!measure_floor(floor, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bench::SchoolWindow school;
    if (!bench::open_school_window(school, 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine* engine = school.engine.get();
    GameWindow* window = school.window.get();
    const double loaded_heap = heap_megabytes();
    window->step();
    window->renderer().finish();
    const double first_frame_heap = heap_megabytes();
    for (int i = 1; i < 120; ++i) {
        window->step();
    }
    for (auto _ : state) {
        window->step();
        window->renderer().finish();
    }
    const double rss = status_megabytes("VmRSS:");
    const double heap = heap_megabytes();
    const auto gl = window->renderer().gl_memory();
    const auto& models = window->renderer().skinned_meshes();
    state.counters["floor_rss_MB"] = floor.rss;
    state.counters["floor_heap_MB"] = floor.heap;
    state.counters["rss_MB"] = rss;
    state.counters["peak_rss_MB"] = status_megabytes("VmHWM:");
    state.counters["heap_MB"] = heap;
    state.counters["loaded_heap_MB"] = loaded_heap;
    state.counters["first_frame_heap_MB"] = first_frame_heap;
    state.counters["game_rss_MB"] = rss - floor.rss;
    state.counters["game_heap_MB"] = heap - floor.heap;
    state.counters["gl_textures_MB"] = static_cast<double>(gl.texture_bytes) / megabyte;
    state.counters["gl_buffers_MB"] = static_cast<double>(gl.buffer_bytes) / megabyte;
    state.counters["model_gl_MB"] = static_cast<double>(models.uploaded_bytes()) / megabyte;
    state.counters["model_cpu_MB"] =
        static_cast<double>(RenderSystem::of(*engine).models().loaded_bytes()) / megabyte;
    state.counters["programs"] = gl.programs + models.programs();
    state.SetLabel(window->gl_version());
}
BENCHMARK(BM_SchoolWindowMemory)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace viza

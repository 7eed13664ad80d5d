#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

// Does next to nothing in update, so that the cost measured is the engine's dispatch and not the
// behaviour's own work.
class Spinner : public Behaviour {
public:
    // The generated scene sets these fields by name, so a name changed here must change in the
    // JSON too.
    static void describe(TypeInfo<Spinner>& t) {
        t.field("speed", &Spinner::speed)
            .field("target", &Spinner::target)
            .field("label", &Spinner::label);
    }
    float speed = 0;
    Ref<GameObject> target;
    std::string label;
    int ticks = 0;

protected:
    void update() override { ++ticks; }
};

// The temporary directory merely gives the engine an existing assets folder; the scene benchmark
// passes its file by full path.
EngineConfig quiet_config() {
    EngineConfig c;
    c.assets_dir = std::filesystem::temp_directory_path();
    return c;
}

// One frame of the whole loop with N trivial behaviours; per_update is the frame's time / N.
void BM_UpdateDispatch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StandardEngine engine(quiet_config());
    for (int i = 0; i < n; ++i) {
        std::string name = "S";
        name += std::to_string(i);
        engine.create_object(name).add_component<Spinner>();
    }
    engine.frame();
    for (auto _ : state) {
        engine.frame();
    }
    state.counters["per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Arg(0) shows what a frame costs with no behaviours, the baseline for the 10,000 case.
BENCHMARK(BM_UpdateDispatch)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What the hardware asks of BM_UpdateDispatch's updates, with no engine at all: a plain loop that
// does what Spinner::update does (++ticks) to N behaviours. Arg 1 walks the very Spinners the
// engine made (by pointer, in the order they were made, as the frame loop does); arg 0 the same
// number of objects of Spinner's size in one array. Each writes one cache line an object, and
// 10,000 of those lines (640 KB) do not fit in a core's 512 KB L2, so each frame fetches every
// line again and writes back the one it evicts. per_update is the floor the dispatch has above it.
void BM_UpdateFloor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Spinner*> spinners;
    std::unique_ptr<StandardEngine> engine;
    std::unique_ptr<Batched<Spinner>[]> dense;
    if (state.range(1)) {
        engine = std::make_unique<StandardEngine>(quiet_config());
        for (int i = 0; i < n; ++i) {
            std::string name = "S";
            name += std::to_string(i);
            spinners.push_back(&engine->create_object(name).add_component<Spinner>());
        }
    } else {
        dense.reset(new Batched<Spinner>[static_cast<std::size_t>(n)]);
        for (int i = 0; i < n; ++i) {
            spinners.push_back(&dense[static_cast<std::size_t>(i)]);
        }
    }
    for (auto _ : state) {
        for (Spinner* s : spinners) {
            ++s->ticks;
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_update"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["object_bytes"] = sizeof(Batched<Spinner>);
}
BENCHMARK(BM_UpdateFloor)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

// The frame that destroys N root objects (each with a Spinner) at once: their callbacks, their
// removal from the scene's root list and their deletion. per_root is that frame's time / N.
void BM_DestroyRoots(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    StandardEngine engine(quiet_config());
    std::vector<GameObject*> roots;
    for (auto _ : state) {
        state.PauseTiming();
        roots.clear();
        for (int i = 0; i < n; ++i) {
            std::string name = "R";
            name += std::to_string(i);
            roots.push_back(&engine.create_object(name));
            roots.back()->add_component<Spinner>();
        }
        engine.frame();
        for (GameObject* r : roots) {
            engine.destroy(r);
        }
        state.ResumeTiming();
        engine.frame();
    }
    state.counters["per_root"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * n,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DestroyRoots)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// A generated scene of `roots` objects with four children each; every object has a Spinner with
// three fields, one of them a reference.
std::string generated_scene(int roots) {
    // The Desk template adds two children to each room's desk. The text is assembled by hand, so
    // the pieces must join into valid JSON.
    std::string s =
        R"({"scene": "Generated", "templates": {"Desk": {"components": [{"type": "BenchSpinner", "speed": 2.5}],
      "children": [{"name": "Leg"}, {"name": "Top", "position": [0, 1, 0]}]}}, "objects": [)";
    for (int r = 0; r < roots; ++r) {
        // A comma goes before each room but the first, since JSON allows no trailing comma.
        if (r) {
            s += ",";
        }
        std::string name = "Room ";
        name += std::to_string(r);
        // The references are relative paths: the room points down to its own Chair, and the chair
        // goes up one level to its sibling Lamp. The desk gives speed 4 where its template has
        // 2.5.
        s += R"({"name": ")" + name +
             R"(", "position": [1, 2, 3], "components": [{"type": "BenchSpinner", "speed": 1,
               "target": "@./Chair", "label": "房间"}], "children": [{"name": "Chair", "components": [{"type": "BenchSpinner",
               "target": "@../Lamp"}]}, {"name": "Lamp", "rotation": [0, 90, 0]},
               {"name": "Desk", "template": "Desk", "fields": {"BenchSpinner.speed": 4}}]})";
    }
    return s + "]}";
}

// Sets up the scene file for as long as a benchmark runs. The type is registered first because the
// generated text refers to it as BenchSpinner.
struct GeneratedFile {
    GeneratedFile() {
        TypeRegistry::global().add<Spinner>("BenchSpinner");
        std::string tmpl = (std::filesystem::temp_directory_path() / "viza_bench_XXXXXX").string();
        // A constructor cannot return a failure, and without the folder there is nothing to
        // measure.
        if (!::mkdtemp(tmpl.data())) {
            std::abort();
        }
        dir = tmpl;
        file = dir / "generated.json";
        // 1000 rooms: room, chair, lamp, desk, leg, top = 6 objects each... 834 rooms make 5004.
        text = generated_scene(834);
        std::ofstream(file, std::ios::binary) << text;
    }
    ~GeneratedFile() {
        // The overload taking an error code reports a failure there instead of throwing out of a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir, file;
    std::string text;
};

void BM_SceneParse(benchmark::State& state) {
    GeneratedFile g;
    for (auto _ : state) {
        // Parses the text held in memory, so file reading is not part of this figure.
        SceneDesc d = parse_scene(g.text, "generated.json", TypeRegistry::global());
        benchmark::DoNotOptimize(d);
    }
    state.counters["objects"] = 834 * 6;
}
BENCHMARK(BM_SceneParse)->Unit(benchmark::kMillisecond);

// Read, parse, build, place (awake/on_enable) and replace the previous copy.
void BM_SceneLoad(benchmark::State& state) {
    GeneratedFile g;
    // Declared after the fixture, so the engine is destroyed before the scene's folder is removed.
    StandardEngine engine(quiet_config());
    for (auto _ : state) {
        if (!SceneManager::of(engine).load_file_now(g.file)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["objects"] = 834 * 6;
}
BENCHMARK(BM_SceneLoad)->Unit(benchmark::kMillisecond);

// A million seconds is more than eleven days, far beyond what the benchmark is meant to reach, so
// these routines stay parked.
Routine long_wait() {
    for (;;) {
        co_await WaitSeconds{1e6};
    }
}
// The caller's counter must outlive the routine, which writes through the pointer at each resume.
Routine every_frame(int* count) {
    for (;;) {
        ++*count;
        co_await WaitNextFrame{};
    }
}
Routine every_tick() {
    for (;;) {
        co_await WaitFixedStep{};
    }
}

// 10,000 routines standing at a wait; cost of one whole frame. Arg 0: game seconds (none due),
// 1: next frame (all resume), 2: physics tick (all resume at the 0.02 s steps).
void BM_ConcurrentWaits(benchmark::State& state) {
    StandardEngine engine(quiet_config());
    auto& host = engine.create_object("Host").add_component<Spinner>();
    int count = 0;
    for (int i = 0; i < 10000; ++i) {
        // One run starts 10,000 routines of a single kind, all on the same host, so the three
        // arguments can be compared directly.
        switch (state.range(0)) {
            case 0:
                host.start_routine(long_wait());
                break;
            case 1:
                host.start_routine(every_frame(&count));
                break;
            default:
                host.start_routine(every_tick());
                break;
        }
    }
    engine.frame();
    for (auto _ : state) {
        engine.frame();
    }
    benchmark::DoNotOptimize(count);
    // Divides the whole frame by 10,000 whether or not the waits resumed in it: a 500 µs frame
    // reads as 50 ns.
    state.counters["per_wait"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConcurrentWaits)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

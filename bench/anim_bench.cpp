/*
 * Measures the animation system's update phase over many animators that share one controller file.
 * The benchmark writes that file to a fresh temporary folder, registers the event receiver, builds
 * the objects and then times update_phase alone, without the rest of the engine's frame. The
 * folder is removed after the engine is gone.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

// Receives the footstep event, as a character model's relay would.
class Feet : public Behaviour {
public:
    // The name given here must match the "operation" of the Walk event in the controller below.
    static void describe(TypeInfo<Feet>& t) { t.operation("Step", &Feet::Step); }
    void Step() { ++steps; }
    int steps = 0;
};

// Idle and Walk switch on CurrentSpeed at 0.1. The benchmark sets neither Attack nor Cry, so the
// two "*" transitions are present without their conditions being raised.
const char* const controller = R"({
  "parameters": [{"name": "CurrentSpeed", "type": "float"}, {"name": "Attack", "type": "trigger"},
                 {"name": "Cry", "type": "bool"}],
  "layers": [{"default": "Idle", "states": [
      {"name": "Idle", "length": 1.5, "loop": true},
      {"name": "Walk", "length": 0.8, "loop": true, "events": [{"time": 0.5, "operation": "Step"}]},
      {"name": "Atk1", "length": 0.6},
      {"name": "Cry", "length": 2, "loop": true}],
    "transitions": [
      {"from": "*", "to": "Atk1", "conditions": [{"parameter": "Attack"}]},
      {"from": "*", "to": "Cry", "conditions": [{"parameter": "Cry", "is": true}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "CurrentSpeed", "above": 0.1}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "CurrentSpeed", "below": 0.1}]},
      {"from": "Atk1", "to": "Idle", "exit_time": 1.0}]}]
})";

// 1,000 controllers, half walking (footstep events), advanced by one 1/60 s update phase.
void BM_AdvanceControllers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "viza_anim_bench_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer, and tmpl
    // then holds the real folder name.
    if (::mkdtemp(tmpl.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::filesystem::path dir = tmpl;
    std::filesystem::create_directories(dir / "animators");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before an
    // animator asks for it.
    std::ofstream(dir / "animators/npc.json") << controller;
    {
        // The inner block ends the engine's life before remove_all deletes its assets folder.
        TypeRegistry::global().add<Feet>("BenchFeet");
        EngineConfig config;
        config.assets_dir = dir;
        StandardEngine engine(std::move(config));
        for (int i = 0; i < count; ++i) {
            GameObject& go = engine.create_object("NPC " + std::to_string(i));
            go.add_component<Feet>();
            Animator& a = go.add_component<Animator>();
            a.set_controller("animators/npc.json");
            // Odd objects get 1.0, above the 0.1 threshold for Walk; even ones get 0.0 and have no
            // reason to leave Idle.
            a.set_float("CurrentSpeed", i % 2 ? 1.0f : 0.0f);
        }
        AnimationSystem& system = AnimationSystem::of(engine);
        for (auto _ : state) {
            system.update_phase(1.0f / 60);
        }
        state.SetItemsProcessed(state.iterations() * count);
        // An inverted rate is elapsed seconds per item: 100 iterations over 1000 controllers in
        // 0.01 s give 1e-7, or 100 ns.
        state.counters["ns_per_controller"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * count,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AdvanceControllers)->Arg(1000)->Arg(10000);

}  // namespace
}  // namespace viza

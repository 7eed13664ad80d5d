// What spawned effects cost: copying a 20-object prefab, a frame of the whole loop while N
// self-removing effects age (none due yet), and frames in which a steady stream of them is
// spawned and removed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/particle_effect.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "game/effects/self_removing_effect.h"
#include "game/game_types.h"

namespace viza {
namespace {

EngineConfig quiet_config() {
    EngineConfig c;
    c.assets_dir = std::filesystem::temp_directory_path();
    return c;
}

GameObject& effect(Engine& engine, float duration) {
    GameObject& go = engine.create_object("Slash");
    go.add_component<ParticleEffect>().duration = duration;
    go.add_component<SelfRemovingEffect>();
    return go;
}

// One copy of a prefab of 20 objects (a root, four arms of four sparks and a glow under the
// root), each with a particle effect, the root also with a self-removing effect. The copies are
// removed again outside the timing, a thousand at a time.
void BM_InstantiatePrefab20(benchmark::State& state) {
    register_game_types(TypeRegistry::global());
    const auto dir = std::filesystem::temp_directory_path() / "viza_prefab_bench";
    std::filesystem::create_directories(dir);
    std::string arms;
    for (int a = 0; a < 4; ++a) {
        std::string sparks;
        for (int s = 0; s < 3; ++s) {
            sparks += std::string(s ? "," : "") + R"({"name": "Spark)" + std::to_string(s) +
                      R"(", "position": [0, 0.1, 0], "components": [{"type": "ParticleEffect"}]})";
        }
        arms += std::string(a ? "," : "") + R"({"name": "Arm)" + std::to_string(a) +
                R"(", "rotation": [0, 90, 0], "components": [{"type": "ParticleEffect"}],
                 "children": [)" +
                sparks + "]}";
    }
    std::ofstream(dir / "bench.json")
        << R"({"prefabs": {"Slash": {"components": [{"type": "ParticleEffect", "duration": 0.4},
              {"type": "SelfRemovingEffect"}], "children": [)"
        << arms << R"(, {"name": "Glow", "components": [{"type": "ParticleEffect"}]},
              {"name": "Trail", "components": [{"type": "ParticleEffect"}]},
              {"name": "Flash", "components": [{"type": "ParticleEffect"}]}]}},
           "objects": []})";
    StandardEngine engine(quiet_config());
    if (!SceneManager::of(engine).load_file_now(dir / "bench.json")) {
        state.SkipWithError("the prefab scene did not load");
        return;
    }
    GameObject& prefab = *SceneManager::of(engine).prefab("Slash");
    int objects = 0;
    std::vector<GameObject*> stack{&prefab};
    while (!stack.empty()) {
        GameObject* go = stack.back();
        stack.pop_back();
        ++objects;
        for (Transform* c : go->transform().children()) {
            stack.push_back(&c->game_object());
        }
    }
    int live = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.instantiate(prefab, {1, 2, 3}, math::identity()));
        if (++live == 1000) {
            state.PauseTiming();
            engine.for_each_object([&engine](GameObject& go) {
                if (!go.transform().parent()) {
                    engine.destroy(&go);
                }
            });
            engine.frame();
            live = 0;
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = objects;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_InstantiatePrefab20)->Unit(benchmark::kMicrosecond);

// Time per frame with N live effects; Arg(0) is the empty frame to subtract.
void BM_EffectsAgeing(benchmark::State& state) {
    register_game_types(TypeRegistry::global());
    const int n = static_cast<int>(state.range(0));
    StandardEngine engine(quiet_config());
    for (int i = 0; i < n; ++i) {
        effect(engine, 1e9f);
    }
    engine.frame();
    for (auto _ : state) {
        engine.frame();
    }
    state.counters["per_effect"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (n > 0 ? n : 1),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectsAgeing)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Ten effects of a quarter second spawned every frame: about 150 live, ten removed a frame.
void BM_EffectsStream(benchmark::State& state) {
    register_game_types(TypeRegistry::global());
    StandardEngine engine(quiet_config());
    GameObject& original = effect(engine, 0.25f);
    original.set_active(false);
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            GameObject* copy = engine.instantiate(original, {0, 0, 0}, math::identity());
            copy->set_active(true);
        }
        engine.frame();
    }
}
BENCHMARK(BM_EffectsStream)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

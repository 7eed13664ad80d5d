// What self-removing effects cost: a frame of the whole loop while N of them age (none due yet),
// and a frame in which a steady stream of them is spawned and removed.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/render/particle_effect.h"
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

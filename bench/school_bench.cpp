// The school's population per frame: club students walking their routes, the teacher on patrol
// and the named characters watching their zones, on the school test scene (player, HUD, doors).
// "Population" runs the game's behaviours; "Walkers" the same agents, colliders and animators
// with a minimal route walker instead, so the difference is what the behaviours themselves cost.
// "Ticks" times only the behaviours' frame ticks (students, teacher, greeters, conversations),
// between whole frames that are not timed. "PopulationBreakdown" is "Population" with the
// engine's frame profile on: each phase and service in microseconds a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/frame_breakdown.h"
#include "engine/core/engine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "game/game_types.h"
#include "game/school/bikini_club_npc_script.h"
#include "game/school/nerd_npc_script.h"
#include "game/school/sport_club_npc_script.h"

namespace viza {
namespace {

// Sends its agent to the next of two points whenever it is close to the current one.
class Walker : public Behaviour {
public:
    Vec3 a{0, 0, 0};
    Vec3 b{0, 0, 0};

protected:
    void start() override { agent_ = game_object().get_component<NavMeshAgent>(); }
    void update() override {
        if (agent_->remaining_distance() < 0.5f) {
            agent_->set_destination(to_b_ ? b : a);
            to_b_ = !to_b_;
        }
    }

private:
    NavMeshAgent* agent_ = nullptr;
    bool to_b_ = false;
};

EngineConfig config() {
    register_game_types(TypeRegistry::global());
    EngineConfig c;
    c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
    return c;
}

// Loads the school test scene and brings its three students up to `students`, each with a route
// of its own (two points 4 m apart somewhere on the 60 x 120 m floor).
void populate(Engine& engine, int students, bool behaviours) {
    engine.log().set_enabled(false);
    SceneManager::of(engine).load_file_now(std::filesystem::path(VIZA_SOURCE_DIR) /
                                           "tests/fixtures/school/school.json");
    const char* originals[3] = {"Nerd", "Sport", "Bikini"};
    std::vector<GameObject*> all;
    for (const char* name : originals) {
        all.push_back(engine.find(name));
    }
    for (int i = 3; i < students; ++i) {
        GameObject& original = *all[static_cast<std::size_t>(i % 3)];
        const float x = -8.0f + static_cast<float>((i * 7) % 56);
        const float z = -28.0f + static_cast<float>((i * 13) % 116);
        all.push_back(engine.instantiate(original, {x, 0, z}, Quat{1, 0, 0, 0}));
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        GameObject& s = *all[i];
        const Vec3 p = s.transform().position();
        GameObject& p1 = engine.create_object("P1");
        GameObject& p2 = engine.create_object("P2");
        p1.transform().set_position(p + Vec3{0, 0, 2});
        p2.transform().set_position(p + Vec3{0, 0, -2});
        const std::vector<Ref<Transform>> route = {&p1.transform(), &p2.transform()};
        if (behaviours) {
            if (auto* n = s.get_component<NerdNPCScript>())
                n->points = route;
            if (auto* sp = s.get_component<SportClubNPCScript>())
                sp->points = route;
            if (auto* b = s.get_component<BikiniClubNPCScript>())
                b->points = route;
        } else {
            for (Behaviour* b : s.get_components<Behaviour>()) {
                if (b->type_info() &&
                    std::string(b->type_name()).find("NPCScript") != std::string::npos) {
                    engine.destroy(b);
                }
            }
            auto& w = s.add_component<Walker>();
            w.a = p1.transform().position();
            w.b = p2.transform().position();
        }
    }
    if (!behaviours) {
        for (const char* name : {"Sensei", "Anko", "Nagisa", "Riruvo", "Vaduzo"}) {
            for (Behaviour* b : engine.find(name)->get_components<Behaviour>()) {
                const std::string type = b->type_info() ? b->type_name() : "";
                if (type.find("Script") != std::string::npos) {
                    engine.destroy(b);
                }
            }
        }
    }
    engine.run_frames(120);  // everyone set up and under way
}

void run(benchmark::State& state, bool behaviours) {
    StandardEngine engine(config());
    populate(engine, static_cast<int>(state.range(0)), behaviours);
    for (auto _ : state) {
        engine.frame();
    }
    state.counters["students"] = static_cast<double>(state.range(0));
}

// Calls a behaviour's frame tick from outside the engine, for timing it alone.
struct Tick : Behaviour {
    static void update_of(Behaviour& b) { (b.*(&Tick::update))(); }
};

void BM_Ticks(benchmark::State& state) {
    StandardEngine engine(config());
    populate(engine, static_cast<int>(state.range(0)), true);
    std::vector<Behaviour*> ticking;
    engine.for_each_object([&](GameObject& go) {
        for (Behaviour* b : go.get_components<Behaviour>()) {
            const std::string type = b->type_info() ? b->type_name() : "";
            if (type.find("NPCScript") != std::string::npos || type == "SenseiScript" ||
                type == "AnkoSagaraScript" || type == "NagisaIbukiScript" ||
                type == "RiruvoUeharaScript" || type == "ConversationScript") {
                ticking.push_back(b);
            }
        }
    });
    for (auto _ : state) {
        engine.frame();  // the world moves on, untimed
        const auto t0 = std::chrono::steady_clock::now();
        for (Behaviour* b : ticking) {
            Tick::update_of(*b);
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["behaviours"] = static_cast<double>(ticking.size());
}

void BM_Population(benchmark::State& state) {
    run(state, true);
}
void BM_PopulationBreakdown(benchmark::State& state) {
    StandardEngine engine(config());
    populate(engine, static_cast<int>(state.range(0)), true);
    FrameProfile profile;
    engine.set_frame_profile(&profile);
    for (auto _ : state) {
        engine.frame();
    }
    engine.set_frame_profile(nullptr);
    bench::report_breakdown(state, profile);
    state.counters["students"] = static_cast<double>(state.range(0));
}
void BM_Walkers(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_Population)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PopulationBreakdown)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Walkers)->Arg(30)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ticks)->Arg(30)->Arg(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

// Physics and navigation cost per frame: agents walking a walled grid past trigger volumes, and
// sphere casts in a school-sized level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/frame_breakdown.h"
#include "engine/core/engine.h"
#include "engine/core/frame_profile.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/standard/standard_engine.h"

namespace viza {
namespace {

// Side of a square grid cell in metres; floor size, wall size and cell centres all derive from it.
constexpr float cell = 5.0f;

// Cells a side: 20 (a 100 m square) up to 10,000 agents; bigger crowds get a bigger level at the
// density of 10,000 agents, with walls and trigger volumes in the same proportion.
int grid_for(int agents) {
    // Area grows with the square of the side, hence the root: 40,000 agents give 20 * 2 = 40 cells
    // a side, and 100,000 give 63.2, rounded to 63.
    return agents > 10000 ? static_cast<int>(std::lround(20 * std::sqrt(agents / 10000.0))) : 20;
}

// Totals shared by all the trigger volumes of one world.
struct Counts {
    long enters = 0;
    long exits = 0;
};

// Sits on a trigger volume and adds its events to the shared totals. The pointer must be set
// before the first event, as the handlers do not check it.
class Counter : public Behaviour {
public:
    Counts* counts = nullptr;

protected:
    void on_trigger_enter(Collider&) override { ++counts->enters; }
    void on_trigger_exit(Collider&) override { ++counts->exits; }
};

// Walks to a random free cell, and to another once there.
class Walker : public Behaviour {
public:
    // Both pointers borrow from the GridWorld. Sharing one generator means that the order in which
    // walkers draw from it affects where they go.
    const std::vector<Vec3>* free_cells = nullptr;
    std::mt19937* rng = nullptr;
    NavMeshAgent* agent = nullptr;

protected:
    void start() override { agent = game_object().get_component<NavMeshAgent>(); }
    void update() override {
        // Within 5 cm counts as arrived.
        if (agent->remaining_distance() < 0.05f) {
            std::uniform_int_distribution<std::size_t> pick(0, free_cells->size() - 1);
            // A cell reaches 2.5 m from its centre, so an offset of up to 1.5 m keeps the goal at
            // least 1 m inside the free cell, clear of neighbouring walls for an agent of radius
            // 0.4.
            std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
            agent->set_destination((*free_cells)[pick(*rng)] + Vec3(jitter(*rng), 0, jitter(*rng)));
        }
    }
};

// Position is the centre of the box. Solid boxes are marked static and trigger boxes are not;
// walkable is passed as true just for floors.
GameObject& level_box(Engine& engine, Vec3 position, Vec3 size, bool walkable, bool trigger) {
    GameObject& go = engine.create_object("Box");
    go.transform().set_position(position);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.trigger = trigger;
    c.is_static = !trigger;
    c.walkable = walkable;
    return go;
}

// Builds the whole level in its constructor: floor and walls, then the navigation data, then
// trigger volumes and agents. Components keep pointers to its members, so the object must stay
// where it is while the engine runs.
struct GridWorld {
    std::unique_ptr<Engine> engine = std::make_unique<StandardEngine>();
    std::vector<Vec3> free_cells;
    // A fixed seed, so the starting positions are drawn from the same sequence on each run.
    std::mt19937 rng{12345};
    Counts counts;

    explicit GridWorld(int agents) {
        Engine& e = *engine;
        e.log().set_enabled(false);
        const int grid = grid_for(agents);
        const float side = static_cast<float>(grid) * cell;
        // One metre thick and centred at -0.5, so its top lies at height 0; it spans 0 to side in
        // x and z.
        level_box(e, {side / 2, -0.5f, side / 2}, {side, 1, side}, true, false);
        std::vector<int> cells(static_cast<std::size_t>(grid * grid));
        for (int i = 0; i < grid * grid; ++i) {
            cells[static_cast<std::size_t>(i)] = i;
        }
        std::mt19937 layout(7);  // the same 10% of cells are walls on every run
        std::shuffle(cells.begin(), cells.end(), layout);
        // The first tenth of the shuffled cells become walls: 40 of 400, which leaves 360 free.
        const auto walls = static_cast<std::size_t>(grid * grid / 10);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int c = cells[i];
            // The cell number splits into column and row. With a grid of 20, cell 45 is column 5,
            // row 2, and its centre is (27.5, 0, 12.5).
            const Vec3 centre{(static_cast<float>(c % grid) + 0.5f) * cell, 0,
                              (static_cast<float>(c / grid) + 0.5f) * cell};
            if (i < walls) {
                // Fills its cell completely and, centred at 1.5 with height 3, stands on the
                // floor.
                level_box(e, centre + Vec3(0, 1.5f, 0), {cell, 3, cell}, false, false);
            } else {
                free_cells.push_back(centre);
            }
        }
        // Runs once floor and walls exist, and before the volumes and agents are added.
        NavWorld::of(e).build({0.4f, 2.0f, 0.4f, 45.0f});
        // One volume for every 20 cells: 20 on the smallest grid, 198 on a grid of 63.
        const int volumes = 20 * grid * grid / 400;
        for (int i = 0; i < volumes; ++i) {
            // Steps of 17 spread the volumes over the free cells. There are at most grid * grid /
            // 20 of them, so i * 17 stays below the nine tenths of cells that are free and no cell
            // is used twice.
            GameObject& v = level_box(
                e,
                free_cells[static_cast<std::size_t>(i * 17) % free_cells.size()] + Vec3(0, 1.5f, 0),
                {4, 3, 4}, false, true);
            v.add_component<Counter>().counts = &counts;
        }
        std::uniform_int_distribution<std::size_t> pick(0, free_cells.size() - 1);
        // Up to 2 m from the centre leaves half a metre to the cell's edge, more than the agent's
        // radius of 0.4, so nobody starts inside a wall.
        std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);
        for (int i = 0; i < agents; ++i) {
            GameObject& go = e.create_object("Agent");
            go.transform().set_position(free_cells[pick(rng)] + Vec3(jitter(rng), 0, jitter(rng)));
            go.add_component<SphereCollider>().radius = 0.4f;
            auto& a = go.add_component<NavMeshAgent>();
            a.speed = 1.4f;
            a.radius = 0.4f;
            auto& w = go.add_component<Walker>();
            w.free_cells = &free_cells;
            w.rng = &rng;
        }
    }
};

// One timed frame; a function of its own so that a profiler can be told to look at these
// frames only (valgrind --tool=callgrind --toggle-collect='*timed_frame*'), not the set-up.
// Callgrind then counts the events of the timed frames only, though its call counts take in the
// warm-up frames too: divide instructions and misses by the iterations, not by the calls.
[[gnu::noinline]] void timed_frame(Engine& engine) {
    engine.frame();
}

void BM_AgentsFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GridWorld world(n);
    world.engine->run_frames(120);  // every agent under way
    const long enters0 = world.counts.enters;
    for (auto _ : state) {
        timed_frame(*world.engine);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["per_agent"] =
        benchmark::Counter(frames * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["enters_per_frame"] =
        static_cast<double>(world.counts.enters - enters0) / frames;
}
BENCHMARK(BM_AgentsFrame)
    ->Arg(30)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);
// Twelve frames whatever they cost, for a profiler whose slowdown would leave the timed runs
// above one frame each (which may hold no physics step):
//   valgrind --tool=callgrind --cache-sim=yes --LL=33554432,16,64 --collect-atstart=no
//     --toggle-collect='*timed_frame*' physics_bench --benchmark_filter='iterations'
BENCHMARK(BM_AgentsFrame)->Arg(10000)->Arg(100000)->Iterations(12)->Unit(benchmark::kMicrosecond);

// The same frames with the engine's frame profile on: microseconds a frame in each phase.
void BM_AgentsFrameBreakdown(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GridWorld world(n);
    world.engine->run_frames(120);
    FrameProfile profile;
    world.engine->set_frame_profile(&profile);
    for (auto _ : state) {
        timed_frame(*world.engine);
    }
    world.engine->set_frame_profile(nullptr);
    bench::report_breakdown(state, profile);
}
BENCHMARK(BM_AgentsFrameBreakdown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Times the GridWorld constructor: level, navigation build and agents.
void BM_Setup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        GridWorld world(n);
        benchmark::DoNotOptimize(world.free_cells.data());
        state.PauseTiming();
        // Destroys the engine early, with the clock stopped; the world's small remaining members
        // go when the scope ends.
        world.engine.reset();  // teardown is not set-up
        state.ResumeTiming();
    }
}
// Building a world is slow, so the iteration count is fixed at three instead of being left to the
// library.
BENCHMARK(BM_Setup)->Arg(30)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A school-sized level: a 60 x 40 m floor, 60 walls and desks, 30 students with trigger capsules,
// a dozen trigger volumes.
void BM_SphereCast(benchmark::State& state) {
    StandardEngine engine;
    engine.log().set_enabled(false);
    std::mt19937 rng(3);
    // x and z keep centres at least 1 m inside the floor's edges; u supplies direction parts and,
    // through its absolute value, wall lengths of 2 to 6 m.
    std::uniform_real_distribution<float> x(1, 59), z(1, 39), u(-1, 1);
    level_box(engine, {30, -0.5f, 20}, {60, 1, 40}, true, false);
    for (int i = 0; i < 60; ++i) {
        level_box(engine, {x(rng), 1, z(rng)}, {2 + 4 * std::abs(u(rng)), 2, 0.5f}, false, false);
    }
    for (int i = 0; i < 12; ++i) {
        level_box(engine, {x(rng), 1.5f, z(rng)}, {4, 3, 4}, false, true);
    }
    for (int i = 0; i < 30; ++i) {
        GameObject& s = engine.create_object("Student");
        s.transform().set_position({x(rng), 0.9f, z(rng)});
        auto& c = s.add_component<CapsuleCollider>();
        c.radius = 0.3f;
        c.height = 1.7f;
        c.trigger = true;
    }
    engine.run_frames(3);
    PhysicsWorld& physics = PhysicsWorld::of(engine);
    // The casts are drawn in advance so that random number generation is not timed. They start 1 m
    // up and run level, since y of the direction is 0.
    std::vector<std::pair<Vec3, Vec3>> casts;
    for (int i = 0; i < 256; ++i) {
        casts.emplace_back(Vec3(x(rng), 1, z(rng)), Vec3(u(rng), 0, u(rng)));
    }
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        // Cycles through the 256 prepared casts: iteration 256 uses cast 0 again.
        const auto& [from, dir] = casts[i++ % casts.size()];
        auto hit = physics.sphere_cast(from, 0.3f, dir, 10);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    // Share of casts that hit something, a check that the level is neither empty nor blocked
    // everywhere.
    state.counters["hit_ratio"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SphereCast)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

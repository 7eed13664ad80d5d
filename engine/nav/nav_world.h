#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "engine/core/service.h"
#include "engine/math/math.h"
#include "engine/nav/nav_agents.h"

namespace viza {

class TypeRegistry;
class Engine;
class NavMeshAgent;
class Transform;

// What the navigation mesh is built for: the scene file's "navigation" section,
// {"agent_radius": 0.4, "agent_height": 2, "step_height": 0.4, "max_slope": 45}; missing keys keep
// these defaults, bad values (not positive numbers) keep them too, with an error line.
struct NavSettings {
    float agent_radius = 0.5f;  // metres kept clear of walls
    float agent_height = 2.0f;  // metres of headroom needed
    float step_height = 0.4f;   // highest ledge an agent steps up
    float max_slope = 45.0f;    // degrees
};

// The navigation service: one Recast mesh per scene and the agents that walk on it (Detour).
//
// The mesh is built from the physics world's level geometry (PhysicsWorld::level_colliders):
// colliders marked walkable are floor, the others are obstacles; triggers and moving colliders
// take no part. It is built once per scene when the scene file has been placed (scene_opened),
// or by `build` for scenes made in code. A build whose geometry and settings hash to one already
// built is read from the cache folder instead (a file per hash in "navmesh-cache" beside the
// preference file, checked before use; a bad or unreadable file is rebuilt and replaced). A scene
// without walkable geometry has no mesh.
//
// Agents: each follows the straight-line corners of its own path (Detour path finding, then
// movement along the mesh surface), rather than a shared crowd: paths are ready the moment a
// destination is set, the agent's speed, acceleration, braking and stopping distance are ours,
// and there is no fixed number of agents (a crowd is sized up front and costs more per agent for
// avoidance the game does not need). Moving an agent within the polygon it stands on costs a
// point-in-polygon test; a step over an edge into the polygon beyond it, one such test there; a
// surface search only runs when a step leaves the polygon otherwise (against a wall, or past the
// polygons beside it), and a height query only on polygons that are not level.
//
// The service keeps each agent's walk itself (NavAgents: a dense array of one-line states, moved
// in memory order), and the agent component only a handle to it; a frame of a walking agent
// reads its state, its component's settings and its transform's change stamp, and writes its
// transform's pose and, in its component, what scripts ask about every frame (the distance left,
// the last step). The common frame (straight on inside a polygon) runs inline in the update loop;
// move() takes the others.
class NavWorld : public Service {
public:
    explicit NavWorld(Engine& engine);
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // The engine's navigation service; std::logic_error when the engine was built without one.
    // Added after a scene file was opened, it builds that scene's mesh at once.
    static NavWorld& of(Engine& engine);

    // Builds the mesh from the level geometry now (replacing any), and puts every agent at the
    // nearest mesh point, dropping their paths. Returns whether there is a mesh.
    bool build(const NavSettings& settings = {});
    void clear();
    bool has_mesh() const;
    // Whether the current mesh was read from the cache rather than built.
    bool loaded_from_cache() const { return from_cache_; }
    const NavSettings& settings() const { return settings_; }
    // The nearest mesh point to `p` within `half_extents` (metres each way), if any.
    std::optional<Vec3> nearest_point(Vec3 p, Vec3 half_extents) const;
    // The corners of the shortest path over the mesh from the mesh point nearest `from` to the
    // one nearest `to` (or the nearest reachable point), `to`'s end last; empty when either is off
    // the mesh. A query only: no agent and nothing of the scene changes (tools, the autoplay bot).
    std::vector<Vec3> find_path(Vec3 from, Vec3 to) const;
    // The folder cached meshes go to; set it before building (tests, tools).
    void set_cache_dir(std::filesystem::path dir) { cache_dir_ = std::move(dir); }
    const std::filesystem::path& cache_dir() const { return cache_dir_; }
    int agent_count() const { return static_cast<int>(agents_.size()); }
    // The agents' walks, one slot each in the order they are moved.
    const NavAgents& agents() const { return agents_; }

    // What moving the agents has cost since the mesh was built: searches over the surface (a
    // step that leaves the polygon the agent stands on, other than into one beside it) and
    // height queries (a step that ends on a polygon that is not level). Steps inside one
    // polygon or into the next, and on level polygons, need neither.
    struct Stats {
        long surface_searches = 0;
        long height_queries = 0;
    };
    const Stats& stats() const { return stats_; }

    void update_phase(float dt) override;
    void scene_opened(Scene& scene, const nlohmann::json& sections) override;
    void scene_closed(Scene& scene) override;

    // Used by NavMeshAgent.
    void add(NavMeshAgent& agent);
    void remove(NavMeshAgent& agent);
    bool plan(NavMeshAgent& agent, Vec3 goal);
    bool warp(NavMeshAgent& agent, Vec3 position);
    void reset_path(NavMeshAgent& agent);

    struct Detour;

private:
    // The same for the agent in `slot`.
    bool snap(std::size_t slot, Vec3 position);
    bool warp(std::size_t slot, Vec3 position);
    bool plan(std::size_t slot, Vec3 goal);
    void reset_path(std::size_t slot);
    // Tells the component its agent stands still (velocity zero) unless it already knows.
    void stand_still(std::size_t slot);
    // Points the agent at its path's corner `next` (its state keeps that corner beside the rest).
    void aim(std::size_t slot);
    void move(std::size_t slot, float dt);
    bool walk_on(NavAgentState& agent, NavMeshAgent& owner, Transform& transform, float dt);
    static void finish_leg(NavAgentState& agent, NavMeshAgent& owner);
    void step_to(NavAgentState& agent, Vec3 target, float distance);
    void measure_clear_stretch(NavAgentState& agent, const float* verts, int nverts);
    bool face(Transform& transform, Vec3 dir, float max_degrees);
    void height_at(std::uint64_t ref, float* pos, bool inside);
    bool read_cache(std::uint64_t key);
    void write_cache(std::uint64_t key, const unsigned char* data, int size);

    Engine& engine_;
    std::unique_ptr<Detour> dt_;
    NavAgents agents_;
    NavSettings settings_;
    std::filesystem::path cache_dir_;
    bool from_cache_ = false;
    Stats stats_;
    // A yaw by the last turning step asked for (degrees): the cosine of the step, and the
    // rotation's w and y.
    struct YawStep {
        float degrees = NAN;
        float cos_step = 1;
        float w = 1;
        float y = 0;
    };
    YawStep yaw_step_;
};

// Registers the nav components (NavMeshAgent) so scene files can name them; registering twice is
// harmless.
void register_nav_types(TypeRegistry& registry);

}  // namespace viza

#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/service.h"
#include "engine/core/transform.h"
#include "engine/math/math.h"

class btVector3;

namespace viza {

class TypeRegistry;
class Engine;
class GameObject;
class Collider;
class Rigidbody;
struct GridBox;

// Layer 2 is skipped by queries unless a mask names it.
inline constexpr std::uint32_t ignore_queries_layer = 2;
inline constexpr std::uint32_t default_query_mask = ~(1u << ignore_queries_layer);

// What a query hit. `collider` stays valid until the end of the frame (objects are destroyed
// only then); keep a Ref<Collider> to hold it longer.
struct RaycastHit {
    Vec3 point{0, 0, 0};   // on the surface of the collider hit
    Vec3 normal{0, 0, 0};  // of that surface, pointing back at the query
    float distance = 0;    // metres travelled along the direction before the hit
    Collider* collider = nullptr;
};

// The physics service on Bullet: owns the collision world, moves rigid bodies, reports triggers
// and answers queries. Created by the first collider that is switched on (`of`); nothing needs to
// wire it.
//
// Each physics step (Service::fixed_step, after the behaviours' fixed_update):
// 1. Every registered collider whose transform was written follows it. A collider on an object
//    being destroyed is passed over by queries and trigger reports from then on, and leaves the
//    world (silently) at its next poll, or when its object goes at the end of the frame, for a
//    watching one (below). A collider on a root object (neither level geometry
//    nor a rigid body) watches its transform through a change list the transforms fill
//    (TransformChanges): only those written since the last step are visited, the rest cost
//    nothing. Every other collider (under a parent, level geometry, rigid bodies, a second
//    collider on one object, one whose size is unusable, and every collider until its first
//    step, so that fields set just after switching it on count) is polled each step: one whose
//    transform's change stamp (Transform::change_stamp) did not move and whose own fields did
//    not change costs those comparisons, nothing more. A collider's fields (size, centre,
//    trigger, static) are read when it is visited: a watching collider's change of shape takes
//    effect at the first step after its transform is written, or when it is switched on again.
// 2. The world steps by dt: dynamic bodies move and are pushed out of solid colliders.
// 3. Dynamic bodies write their pose back to their transforms.
// 4. Trigger pairs: every pair of a trigger and another collider (neither of them level geometry,
//    not on the same object, not both in the hierarchy of one rigid body) that overlaps is
//    reported: enter on the first step it overlaps, stay
//    on every later step it still does (once per step), exit on the first step it no longer does.
//    Each report goes to both objects, with the other side's collider. Overlap for dynamic bodies
//    is judged at their pose before the step's move. A collider switched off or destroyed loses
//    its pairs without an exit; switched on again, it gets fresh enters. A report is skipped when
//    a callback earlier in the same step switched either side off. A step's enters and stays go
//    out first, then its exits, each in the order of the pairs' colliders' registration (the one
//    switched on first, then the other).
//
// Cost: what a step reads of each collider (its pose, bounds' makings, flags and pointers) is
// kept in one dense array walked front to back; a collider is named by a handle that survives
// others leaving (the last one moves into the freed slot). Bullet's own world holds only level
// geometry, rigid bodies and the solid colliders that are near a dynamic body this step, and
// refreshes the bounds of bodies only; every other collider (triggers, agents without a body) is
// filed in a grid of our own (ColliderGrid) by its shape's bounds: a solid one with room to spare
// (its bounds grown by a few centimetres' steps, so a walker writes to the grid once every few
// steps and searches meet a few more near misses, which the shape tests turn away), the others
// exactly, refiled only when they change cells. Trigger pairs are decided
// by overlap tests of the shapes (no contact points, closed forms for spheres, capsules and
// boxes, see shape_overlap.h), and a pair whose two sides did not change since the last step is
// not tested again; the pairs to test are found by grid searches from what moved, or, when those
// would be many for what is filed (a crowd of triggers), by one sweep over the pairs that meet
// (pair_sweep.h). The pairs are kept in report order, so a step's reports are one walk through
// last step's pairs and this step's. A watching collider whose transform was not written is not
// visited at all; a polled one whose transform's change stamp did not move costs the stamp and its
// own fields, compared.
class PhysicsWorld : public Service {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The engine's physics world; std::logic_error when the engine was built without one.
    static PhysicsWorld& of(Engine& engine);

    Vec3 gravity() const { return gravity_; }
    void set_gravity(Vec3 g);

    // The nearest collider that a sphere of `radius` moving from `origin` along `direction` (any
    // length) by up to `max_distance` metres touches, or nothing. Colliders on layers outside
    // `layer_mask` and (unless `include_triggers`) triggers are ignored; so is every collider the
    // sphere already overlaps or touches (within 0.1 mm) at `origin`, whatever its shape: a cast
    // from inside the player passes out through her. A mesh has no inside: only its triangles
    // that the start touches are ignored, the rest of it still counts. Radius 0 is a ray cast. A
    // negative radius or distance, a zero direction or non-finite input gives nothing. Positions
    // are those of the frame's physics step when it had one; in a frame without one each query
    // first brings the colliders it may meet to where their objects are now (the rest wait for
    // the next step). Sizes and flags changed since are read by the step, as it visits them.
    std::optional<RaycastHit> sphere_cast(Vec3 origin, float radius, Vec3 direction,
                                          float max_distance,
                                          std::uint32_t layer_mask = default_query_mask,
                                          bool include_triggers = false);
    std::optional<RaycastHit> ray_cast(Vec3 origin, Vec3 direction, float max_distance,
                                       std::uint32_t layer_mask = default_query_mask,
                                       bool include_triggers = false);

    // Enabled, solid level-geometry colliders, in registration order (for the navigation mesh),
    // judged by their flags as they are now.
    std::vector<Collider*> level_colliders() const;
    // The top-level sections of the scene file opened last, or null when the scene was built in
    // code or has been closed.
    const nlohmann::json& scene_sections() const { return sections_; }
    // Colliders taking part in the world now, and trigger pairs overlapping after the last step.
    int collider_count() const { return static_cast<int>(proxies_.size()); }
    int trigger_pair_count() const;
    // Work of the last physics step: colliders whose pose was written (those that did not move
    // cost nothing), and trigger pairs whose shapes were tested for overlap (since start-up).
    int colliders_moved_last_step() const { return moved_; }
    long trigger_shape_tests() const { return trigger_tests_; }

    void fixed_step(float dt) override;
    void scene_opened(Scene& scene, const nlohmann::json& sections) override;
    void scene_closed(Scene& scene) override;

    // Used by the components.
    void add(Collider& collider);
    void remove(Collider& collider);
    // A rigid body on `go` was switched on or off: its colliders re-register.
    void bodies_changed(GameObject& go);

    struct State;
    struct Proxy;
    struct Bullet;

private:
    static constexpr std::uint32_t no_slot = ~0u;

    // Slots: a registered collider's State and Proxy sit at the same index of states_ and
    // proxies_; leaving, the last one moves into its slot. Its handle (kept by the collider)
    // names it whatever its slot: slot_of_[handle].
    std::size_t slot_of(std::uint32_t handle) const { return slot_of_[handle]; }
    void sync(std::size_t s, bool teleport_bodies);
    // Removes the collider when its object is being destroyed or it is off, else syncs it and
    // places it; false when it left.
    bool visit(std::size_t s, bool teleport_bodies);
    // The visit of a watching collider, the change list's kind.
    void follow(std::size_t s, bool teleport_bodies);
    // Visits the colliders the change list names and every polled one.
    void sync_changed(bool teleport_bodies);
    // Whether the collider watches its transform or is polled, from what it is now (a polled
    // one starts watching only when `may_watch`).
    void place(std::size_t s, bool may_watch);
    void poll(std::size_t s);
    void unpoll(std::size_t s);
    // Its pose or shape changed: trigger pairs from pairs_step() on see it anew.
    void touch(State& st);
    void list_touched(std::uint32_t handle);
    void gather_moved_solids();
    void sync_body(std::size_t s, bool moved, std::uint64_t stamp);
    bool needs_rebuild(const State& st, std::size_t s, bool moved) const;
    void sync_all();
    // The first step whose trigger pairs see what changes now.
    std::uint64_t pairs_step() const { return stepping_ ? step_ : step_ + 1; }
    bool build(std::size_t s);
    void link(std::size_t s);
    void unlink(std::size_t s);
    void enter_bullet(std::size_t s);
    void leave_bullet(std::size_t s);
    void refile(std::size_t s);
    void file(std::size_t s, const GridBox& box);
    GridBox bounds(std::size_t s) const;
    void set_owner(std::size_t s, GameObject* owner);
    void promote_near_bodies(float dt);
    // Slots of the grid's colliders whose bounds meet the box (until the next call).
    const std::vector<std::uint32_t>& near(const btVector3& lo, const btVector3& hi);
    void find_trigger_pairs();
    void test_pair(std::size_t trigger, std::size_t other);
    void drop_pairs(std::uint32_t id);
    GameObject* body_owner(GameObject& go) const;
    void report_triggers(std::uint64_t step);
    // Checks a query's numbers and, in a frame without a step so far, brings the colliders the
    // query may meet up to date (sync_near).
    bool query_ready(Vec3 origin, Vec3 direction, float length, float max_distance, float radius);
    // Syncs the colliders moved since their last sync that stand, or stood then, within their
    // reach of the box; the others wait for the next step.
    void sync_near(Vec3 lo, Vec3 hi);

    Engine& engine_;
    std::unique_ptr<Bullet> bt_;
    std::vector<State> states_;
    std::vector<std::unique_ptr<Proxy>> proxies_;
    std::vector<std::uint32_t> slot_of_;       // by handle; no_slot for a free handle
    std::vector<std::uint32_t> free_handles_;  // handed out again, most recently freed first
    // Watching colliders' transforms list themselves here, by the colliders' handles.
    TransformChanges changes_;
    std::vector<std::uint32_t> polled_;      // handles of the colliders that do not watch
    std::vector<GameObject*> body_objects_;  // objects with a live rigid body (compared only)
    std::uint32_t bodies_version_ = 0;       // moves on whenever body_objects_ changes
    std::uint32_t next_id_ = 1;
    std::uint64_t step_ = 0;
    bool stepping_ = false;  // from the start of a step until its trigger pairs are found
    std::int64_t synced_frame_ = -1;
    int moved_ = 0;
    long trigger_tests_ = 0;
    Vec3 gravity_{0, -9.81f, 0};
    nlohmann::json sections_;
};

// Registers the physics components (SphereCollider, CapsuleCollider, BoxCollider, MeshCollider,
// Rigidbody) so scene files can name them; registering twice is harmless.
void register_physics_types(TypeRegistry& registry);

}  // namespace viza

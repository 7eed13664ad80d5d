// What the physics world's parts share: a collider's place in the world (Proxy), the Bullet
// objects around it and the small conversions between our math and Bullet's. Private to
// engine/physics: the world's public face is physics_world.h.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object_pool.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_grid.h"
#include "engine/physics/pair_sweep.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/shape_overlap.h"

namespace viza {

namespace physics_detail {

// Broadphase group bits: what kind of collider a Bullet object stands for.
constexpr int group_trigger = 1;
constexpr int group_level = 2;
constexpr int group_dynamic = 4;

constexpr float min_size = 0.001f;
// A query's start this close to a collider's surface counts as touching it (metres).
constexpr float touch_slop = 1e-4f;
// How near a dynamic body a solid moving collider must come to join Bullet's world, on top of
// the body's own motion in the step (metres).
constexpr float body_reach = 0.5f;
// How far a loose collider's bounds may move before it is filed again (metres): a walker at
// 1.4 m/s moves 2.8 cm a step, so it writes to the grid about once in a dozen steps, and a search
// meets a few more near misses, which the shape tests turn away.
constexpr float loose_margin = 0.35f;

inline bool inside(const GridBox& b, const GridBox& in) {
    return (b.x0 >= in.x0) & (b.y0 >= in.y0) & (b.z0 >= in.z0) & (b.x1 <= in.x1) & (b.y1 <= in.y1) &
           (b.z1 <= in.z1);
}
inline GridBox grown(const GridBox& b, float by) {
    return {b.x0 - by, b.y0 - by, b.z0 - by, b.x1 + by, b.y1 + by, b.z1 + by};
}

inline btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat quat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

inline bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline float dim(float v) {
    return std::max(std::fabs(v), min_size);
}

inline std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// Bullet's pools, sized for the school (see physics_world.cpp).
btDefaultCollisionConstructionInfo pool_sizes();

}  // namespace physics_detail

// What each step reads of a registered collider, kept densely in the order of the world's slots
// (PhysicsWorld::states_): thousands of these are walked a step, front to back. The rest of a
// collider's place in the world (its Bullet objects) is its Proxy, in the same slot. Laid out so
// that the visit of a walking collider reads the first two cache lines and no more (its pose,
// what its shape was built from and where it is filed), and the sync fetches only those two.
struct alignas(64) PhysicsWorld::State {
    // --- first line
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // its object's, which lives as long as the object
    // The first step whose trigger pairs see its present pose and shape: a pair of two colliders
    // that both changed before this step overlaps now exactly when it did at the last step.
    std::uint64_t changed = 0;
    // The object's pose as last written to or read from Bullet (with `rot` below).
    Vec3 pos{NAN, NAN, NAN};
    // The Bullet shape's type and what its bounds are worked out from (see bounds_of), so that
    // filing a collider that moved reads nothing but this: a box's half extents with margin
    // (`extent`); a capsule's radius, half height and axis; a sphere's radius; otherwise the
    // bounding radius.
    float bound = 0;
    // What the Bullet object was built from; a change rebuilds it (and `scale`, `center`,
    // `mass` below).
    Vec3 size{0, 0, 0};
    std::uint32_t handle = 0;
    bool trigger : 1 = false;
    bool level : 1 = false;
    bool mesh : 1 = false;  // a MeshCollider, always level geometry
    bool body : 1 = false;  // the shape of a rigid body
    bool kinematic : 1 = false;
    bool linked : 1 = false;  // in Bullet's world
    // Outside Bullet's world the Bullet object's pose is only written when something needs it
    // (a trigger test, a query, joining the world): a walking agent costs no matrix per step.
    bool stale : 1 = false;
    bool broken : 1 = false;  // its size or data is unusable; retried when the size changes
    bool filed : 1 = false;   // in the grid of colliders (every collider but level geometry)
    // Filed with its bounds grown (see `keep`): a solid collider without a body.
    bool loose : 1 = false;
    // Visited only when the world's change list names it: it watches its transform (see
    // PhysicsWorld::place). Otherwise it is polled, and `polled_at` is its index in the list of
    // those.
    bool watcher : 1 = false;
    bool centred : 1 = false;  // `offset` is zero
    std::uint8_t shape_type = 0;
    std::uint8_t axis = 0;
    std::uint32_t id = 0;  // registration order, never reused
    // --- second line
    Quat rot{1, 0, 0, 0};
    Vec3 scale{0, 0, 0};
    Vec3 center{0, 0, 0};
    // Where it may go without the grid's filing being looked at. A loose collider is filed with
    // its bounds grown by loose_margin on every side (this box, as the grid holds it) and filed
    // again only when its bounds leave it, so a walker writes to the grid once every few steps.
    // Any other is filed by its exact bounds at every move, and this is the part of its cell in
    // which the centre of its bounds may move without a look at which cell it is in (x and z,
    // see ColliderGrid::keep_area; empty when it is in none).
    GridBox keep{1, 0, 1, 0, 0, 0};
    // --- the rest, read by rarer paths
    // The transform's change stamp when `pos`, `rot` and `scale` were read by a poll (a watching
    // collider is visited only when its transform was written, and leaves this behind): while it
    // holds, the pose is not read again.
    std::uint64_t seen = 0;
    float mass = 0;
    Vec3 offset{0, 0, 0};  // scaled centre
    Vec3 extent{0, 0, 0};
    GameObject* go = nullptr;
    // The object of the rigid body whose hierarchy this collider belongs to (its own object's body
    // or the nearest ancestor's), or null. Colliders sharing one never meet.
    GameObject* owner = nullptr;
    // The change stamp and PhysicsWorld::bodies_version_ when `owner` was last worked out: it
    // can only change with a new parent somewhere above (which moves the stamp) or a body
    // switched on or off.
    std::uint64_t owner_stamp = 0;
    std::uint32_t owner_version = 0;
    std::uint32_t polled_at = ~0u;
    // The step whose moved solids took it in last (so that it is taken in once).
    std::uint64_t gathered = 0;

    bool dynamic() const { return body && !kinematic; }
    // Level geometry and rigid bodies live in Bullet's world; the other colliders only in the
    // grid, and solid ones join Bullet's world while a dynamic body is near (promoted).
    bool resident() const { return level || body; }
    int group() const {
        return (trigger ? physics_detail::group_trigger : 0) |
               (level ? physics_detail::group_level : 0) |
               (dynamic() ? physics_detail::group_dynamic : 0);
    }
};
static_assert(offsetof(PhysicsWorld::State, rot) == 64 &&
              offsetof(PhysicsWorld::State, seen) == 128);

struct PhysicsWorld::Proxy {
    // Kept together with the colliders and objects (see object_pool.h).
    static void* operator new(std::size_t size) { return object_pool::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept {
        object_pool::release(p, size);
    }

    std::uint32_t handle = 0;  // its State is states_[slot_of_[handle]]
    Rigidbody* body = nullptr;
    // Copies of its State's, for Bullet's pair filter and the queries, which start from a Bullet
    // object: kept equal by PhysicsWorld::set_owner and registration.
    GameObject* go = nullptr;
    GameObject* owner = nullptr;
    Collider* collider = nullptr;
    bool trigger = false;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when `body`
    btScalar bound = 0;           // radius of the shape's bounding sphere about its centre
    int trigger_slot = -1;        // index in the list of triggers
    std::uint64_t near_step = 0;  // a solid moving collider: last step a dynamic body was near
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> mesh_vertices;
    std::vector<int> mesh_indices;
};

namespace physics_detail {

inline PhysicsWorld::Proxy* proxy_of(const btCollisionObject* o) {
    return static_cast<PhysicsWorld::Proxy*>(o->getUserPointer());
}

// Brings the Bullet object's pose up to the collider's.
inline void pose(PhysicsWorld::State& s, PhysicsWorld::Proxy& p) {
    if (s.stale) {
        p.object->setWorldTransform(btTransform(bt(s.rot), bt(s.pos + s.rot * s.offset)));
        s.stale = false;
    }
}

// Decides which pairs Bullet tracks at all: solid pairs with a dynamic body (triggers are only in
// its world when they are level geometry, which meets nothing).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

}  // namespace physics_detail

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config{physics_detail::pool_sizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter filter;

    // Pairs and reports hold plain pointers: a collider leaves its pairs when it leaves the world
    // (PhysicsWorld::remove), and while a step's reports go out the ids of those that left are
    // kept in `gone`, so a report never reaches through a pointer whose collider has gone.
    struct Pair {
        std::uint64_t key;  // pair_key(a, b)
        std::uint32_t a, b;
        std::uint64_t step;  // last step it overlapped
        Collider* ca;
        Collider* cb;
        std::uint32_t ha, hb;  // the colliders' handles (a leaving one takes its pairs along)
    };
    struct Event {
        Collider* a;
        Collider* b;
        std::uint32_t ida, idb;
        Engine::TriggerPhase phase;
    };
    std::vector<Pair> pairs;       // in the order of their keys
    std::vector<Pair> next_pairs;  // scratch for the step's reports
    std::vector<Event> events;     // scratch for the step's reports
    std::vector<Event> batch;      // the reports going out now (callbacks may start another list)
    bool reporting = false;
    std::vector<std::uint32_t> gone;  // colliders that left the world during the reports

    // Every collider but level geometry, filed by handle where it is: trigger pairs and
    // promotions are found here, so colliders that move without a body never touch Bullet's
    // broadphase.
    ColliderGrid grid;
    PairSweep sweep;                      // the grid's pairs, for a crowd of triggers on the move
    std::vector<std::uint32_t> hits;      // scratch for grid queries: slots
    std::vector<std::uint32_t> triggers;  // handles of the grid's triggers
    std::vector<std::uint32_t> promoted;  // handles of solid moving colliders in Bullet's world
    std::vector<std::uint32_t> bodies;    // handles of rigid bodies, gathered by each step's sync
    // This step's overlapping pairs: their pair_key and slots (the smaller id first).
    struct Overlap {
        std::uint64_t key;
        std::uint32_t a, b;
    };
    std::vector<Overlap> overlapping;
    std::vector<Overlap> sorting;  // scratch for putting them in order
    // Each slot's shape as the overlap tests read it, worked out by the first test that needs it
    // since the collider changed (see PhysicsWorld::test_pair): a still trigger volume's stays.
    // (Its `id` and `step` name the collider and the step it was worked out for; ids start at 1.)
    std::vector<OverlapShape> shapes;
    // What the trigger searches read of a slot; for the sweep, of each slot (see
    // find_trigger_pairs).
    struct Meet {
        // Its object's transform, which tells objects apart as well as the object does and is
        // named in the first line of the state.
        const Transform* object;
        GameObject* owner;
        std::uint32_t id;
        bool trigger;
        bool moved;  // changed since the last step's trigger pairs
        bool broken;
    };
    std::vector<Meet> meet;
    // Handles of the grid's solid colliders whose pose or shape changed since the last step's
    // trigger pairs, gathered by the step's sync from `touched`: every solid collider whose
    // `changed` moved on since the last step (repeats and those gone since included).
    // The moved solids are of use only while they are fewer than the triggers: past twice as
    // many as there are triggers (as of the last step) `touched` takes no more and
    // `touched_over` is set, and the step's sync sets `many_moved` (too many to list).
    std::vector<std::uint32_t> moved_solids;
    std::vector<std::uint32_t> touched;
    std::size_t touch_room = 16;  // how many more `touched` takes
    bool touched_over = false;
    bool many_moved = false;
};

// (Here, so that the sync of a crowd makes no call for it.)
inline void PhysicsWorld::touch(State& st) {
    st.changed = pairs_step();
    if (!st.trigger) {  // moved triggers search for themselves (find_trigger_pairs)
        auto& d = *bt_;
        if (d.touch_room == 0) {
            d.touched_over = true;  // a crowd's walkers: not written down
        } else {
            list_touched(st.handle);
        }
    }
}

}  // namespace viza

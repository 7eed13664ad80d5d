#include "engine/physics/physics_world.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_grid.h"
#include "engine/physics/rigidbody.h"

namespace viza {

namespace {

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

btVector3 bt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 vec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion bt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
Quat quat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float dim(float v) {
    return std::max(std::fabs(v), min_size);
}

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) {
        std::swap(a, b);
    }
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

}  // namespace

struct PhysicsWorld::Proxy {
    // What each step's sync reads comes first, together: thousands of these are walked a step.
    Collider* collider = nullptr;
    GameObject* go = nullptr;
    Transform* transform = nullptr;  // its object's, which lives as long as the object
    Rigidbody* body = nullptr;
    // The object of the rigid body whose hierarchy this collider belongs to (its own object's body
    // or the nearest ancestor's), or null. Colliders sharing one never meet.
    GameObject* owner = nullptr;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when `body`
    // What the Bullet object was built from; a change rebuilds it.
    Vec3 size{0, 0, 0};
    Vec3 scale{0, 0, 0};
    Vec3 offset{0, 0, 0};  // scaled centre
    // The object's pose as last written to or read from Bullet.
    Vec3 pos{NAN, NAN, NAN};
    Quat rot{1, 0, 0, 0};
    float mass = 0;
    btScalar bound = 0;  // radius of the shape's bounding sphere about its centre
    bool trigger = false;
    bool level = false;
    bool kinematic = false;
    bool linked = false;  // in Bullet's world
    // Outside Bullet's world the Bullet object's pose is only written when something needs it
    // (a trigger test, a query, joining the world): a walking agent costs no matrix per step.
    bool stale = false;
    bool broken = false;          // its size or data is unusable; retried when the size changes
    GridSlot slot;                // in the grid of colliders (every collider but level geometry)
    btVector3 aabb_min{0, 0, 0};  // its bounds (of the shape's bounding sphere) at the last sync
    btVector3 aabb_max{0, 0, 0};
    std::uint32_t id = 0;
    int trigger_slot = -1;        // index in the list of triggers the grid holds
    std::uint64_t near_step = 0;  // a solid moving collider: last step a dynamic body was near
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> mesh_vertices;
    std::vector<int> mesh_indices;

    bool dynamic() const { return body && !kinematic; }
    // Level geometry and rigid bodies live in Bullet's world; the other colliders only in the
    // grid, and solid ones join Bullet's world while a dynamic body is near (promoted).
    bool resident() const { return level || body; }
    int group() const {
        return (trigger ? group_trigger : 0) | (level ? group_level : 0) |
               (dynamic() ? group_dynamic : 0);
    }
};

namespace {

PhysicsWorld::Proxy* proxy_of(const btCollisionObject* o) {
    return static_cast<PhysicsWorld::Proxy*>(o->getUserPointer());
}

// Brings the Bullet object's pose up to the collider's.
void pose(PhysicsWorld::Proxy& p) {
    if (p.stale) {
        p.object->setWorldTransform(btTransform(bt(p.rot), bt(p.pos + p.rot * p.offset)));
        p.stale = false;
    }
}

// Whether two colliders' shapes (at their objects' current Bullet poses) overlap or touch. A
// yes or no is all a trigger needs, so no contact points are made: spheres, capsules and boxes
// are each a core (a point, a segment, a box shrunk by Bullet's collision margin) grown by a
// radius, the very shapes Bullet collides, and two overlap when their cores come within the sum
// of the radii. Spheres against spheres, capsules and boxes are measured directly; other pairs
// by the GJK distance of their cores, which needs no penetration depth.
struct Core {
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // a point (a == b) or a segment, in world space
    btScalar radius = 0;
};

Core point_core(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    Core c;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        c.a = c.b = t.getOrigin();
        c.radius = static_cast<const btSphereShape*>(shape)->getRadius();
    } else {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        btVector3 half(0, 0, 0);
        half[capsule->getUpAxis()] = capsule->getHalfHeight();
        c.a = t * half;
        c.b = t * -half;
        c.radius = capsule->getRadius();
    }
    return c;
}

btVector3 closest_on_segment(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    if (!(len2 > 0)) {
        return a;
    }
    return a + ab * std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
}

bool shapes_overlap(const btCollisionObject& x, const btCollisionObject& y) {
    const btCollisionObject* a = &x;
    const btCollisionObject* b = &y;
    int ta = a->getCollisionShape()->getShapeType();
    int tb = b->getCollisionShape()->getShapeType();
    if (tb == SPHERE_SHAPE_PROXYTYPE && ta != SPHERE_SHAPE_PROXYTYPE) {
        std::swap(a, b);
        std::swap(ta, tb);
    }
    if (ta == SPHERE_SHAPE_PROXYTYPE) {
        const btVector3 c = a->getWorldTransform().getOrigin();
        const btScalar r = static_cast<const btSphereShape*>(a->getCollisionShape())->getRadius();
        if (tb == SPHERE_SHAPE_PROXYTYPE || tb == CAPSULE_SHAPE_PROXYTYPE) {
            const Core other = point_core(*b);
            const btScalar reach = r + other.radius;
            return (closest_on_segment(c, other.a, other.b) - c).length2() <= reach * reach;
        }
        if (tb == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(b->getCollisionShape());
            const btVector3 local = b->getWorldTransform().invXform(c);
            const btVector3 q = local.absolute() - box->getHalfExtentsWithoutMargin();
            const btVector3 out(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)),
                                std::max(q.z(), btScalar(0)));
            const btScalar reach = r + box->getMargin();
            return out.length2() <= reach * reach;
        }
    }
    const auto* sa = a->getCollisionShape();
    const auto* sb = b->getCollisionShape();
    if (!sa->isConvex() || !sb->isConvex()) {
        return false;  // meshes are level geometry, which meets no trigger
    }
    const auto* ca = static_cast<const btConvexShape*>(sa);
    const auto* cb = static_cast<const btConvexShape*>(sb);
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = b->getWorldTransform().getOrigin() - a->getWorldTransform().getOrigin();
    if (!btGjkEpaSolver2::Distance(ca, a->getWorldTransform(), cb, b->getWorldTransform(), guess,
                                   r)) {
        return true;  // the cores themselves meet (or touch so closely that GJK gives up)
    }
    return r.distance <= ca->getMargin() + cb->getMargin();
}

// Decides which pairs Bullet tracks at all: solid pairs with a dynamic body (triggers are only in
// its world when they are level geometry, which meets nothing).
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        const int ga = a->m_collisionFilterGroup;
        const int gb = b->m_collisionFilterGroup;
        const int both = ga | gb;
        if (both & group_trigger) {
            if (both & group_level) {
                return false;
            }
        } else if (!(both & group_dynamic)) {
            return false;
        }
        auto* pa = proxy_of(static_cast<const btCollisionObject*>(a->m_clientObject));
        auto* pb = proxy_of(static_cast<const btCollisionObject*>(b->m_clientObject));
        return pa && pb && pa->go != pb->go && (!pa->owner || pa->owner != pb->owner);
    }
};

// Which colliders a query considers: its layers, whether triggers count, and the colliders it
// started in.
struct QueryFilter {
    std::uint32_t mask = default_query_mask;
    bool triggers = false;
    std::vector<const btCollisionObject*> started_in;
    // Triangles of meshes that the start touches: the rest of a level mesh still counts.
    std::vector<std::pair<const btCollisionObject*, int>> started_on;

    bool wants(const btCollisionObject* o) const {
        auto* p = proxy_of(o);
        if (!p || p->go->is_destroying() || (p->trigger && !triggers)) {
            return false;
        }
        const int layer = p->go->layer();
        return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) &&
               std::find(started_in.begin(), started_in.end(), o) == started_in.end();
    }
    bool skips(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* part) const {
        return part && std::find(started_on.begin(), started_on.end(),
                                 std::pair{o, part->m_triangleIndex}) != started_on.end();
    }
};

const btCollisionObject* client_of(const btBroadphaseProxy* proxy) {
    return static_cast<const btCollisionObject*>(proxy->m_clientObject);
}

// The triangles of a mesh within `reach` of a point in the mesh's own space.
struct TouchedTriangles : btTriangleCallback {
    btVector3 point;
    btScalar reach = 0;
    std::vector<int> found;
    void processTriangle(btVector3* t, int, int index) override {
        if ((closest_on_triangle(point, t[0], t[1], t[2]) - point).length() <= reach) {
            found.push_back(index);
        }
    }
    // The nearest point of triangle abc to p (by the triangle's regions: corners, edges, face).
    static btVector3 closest_on_triangle(const btVector3& p, const btVector3& a, const btVector3& b,
                                         const btVector3& c) {
        const btVector3 ab = b - a, ac = c - a, ap = p - a;
        const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
        if (d1 <= 0 && d2 <= 0) {
            return a;
        }
        const btVector3 bp = p - b;
        const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
        if (d3 >= 0 && d4 <= d3) {
            return b;
        }
        const btScalar vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0) {
            return a + ab * (d1 / (d1 - d3));
        }
        const btVector3 cp = p - c;
        const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
        if (d6 >= 0 && d5 <= d6) {
            return c;
        }
        const btScalar vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0) {
            return a + ac * (d2 / (d2 - d6));
        }
        const btScalar va = d3 * d6 - d5 * d4;
        if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
            return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        }
        const btScalar sum = va + vb + vc;
        if (!(std::fabs(sum) > 0)) {
            return a;  // a degenerate triangle: its corner is near enough
        }
        return a + ab * (vb / sum) + ac * (vc / sum);
    }
};

// How far a convex shape is from a point in its own space: negative or 0 inside.
btScalar distance_from(const btCollisionObject& o, const btVector3& world_point) {
    const btVector3 p = o.getWorldTransform().invXform(world_point);
    const btCollisionShape* shape = o.getCollisionShape();
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return p.length() - static_cast<const btSphereShape*>(shape)->getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            const int axis = capsule->getUpAxis();
            const btScalar half = capsule->getHalfHeight();
            btVector3 on_axis(0, 0, 0);
            on_axis[axis] = std::clamp(p[axis], -half, half);
            return (p - on_axis).length() - capsule->getRadius();
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 half =
                static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            const btVector3 q = p.absolute() - half;
            const btVector3 outside(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)),
                                    std::max(q.z(), btScalar(0)));
            return outside.length() + std::min(std::max({q.x(), q.y(), q.z()}), btScalar(0));
        }
        default:
            return BT_LARGE_FLOAT;
    }
}

// Gathers the colliders that a sphere of `radius` at `origin` overlaps or touches.
struct StartOverlaps : btBroadphaseAabbCallback {
    QueryFilter* filter = nullptr;
    btVector3 origin;
    btScalar reach = 0;
    bool process(const btBroadphaseProxy* proxy) override { return consider(client_of(proxy)); }
    bool consider(const btCollisionObject* o) {
        if (!filter->wants(o)) {
            return true;
        }
        const btCollisionShape* shape = o->getCollisionShape();
        if (shape->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            TouchedTriangles touched;
            touched.point = o->getWorldTransform().invXform(origin);
            touched.reach = reach;
            const btVector3 r(reach, reach, reach);
            static_cast<const btConcaveShape*>(shape)->processAllTriangles(
                &touched, touched.point - r, touched.point + r);
            for (int index : touched.found) {
                filter->started_on.emplace_back(o, index);
            }
        } else if (distance_from(*o, origin) <= reach) {
            filter->started_in.push_back(o);
        }
        return true;
    }
};

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestConvexResultCallback(from, to), filter(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.wants(client_of(proxy));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool world_normal) override {
        if (filter.skips(r.m_hitCollisionObject, r.m_localShapeInfo)) {
            return m_closestHitFraction;
        }
        return ClosestConvexResultCallback::addSingleResult(r, world_normal);
    }
    const QueryFilter& filter;
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, const QueryFilter& f)
        : ClosestRayResultCallback(from, to), filter(f) {
        // The default ray test against boxes misses when it starts within a few centimetres of
        // one (inside the shape's collision margin); this one does not.
        m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.wants(client_of(proxy));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool world_normal) override {
        if (filter.skips(r.m_collisionObject, r.m_localShapeInfo)) {
            return m_closestHitFraction;
        }
        return ClosestRayResultCallback::addSingleResult(r, world_normal);
    }
    const QueryFilter& filter;
};

}  // namespace

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, about 4 MB
// written through when the world is made: milliseconds of start-up and most of the game's
// resident memory. The school keeps a few hundred pairs; past the pools Bullet allocates from the
// heap, so nothing changes but where the memory comes from.
static btDefaultCollisionConstructionInfo pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    return info;
}

struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config{pool_sizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;

    struct Pair {
        std::uint32_t a, b;
        std::uint64_t step;  // last step it overlapped
        Ref<Collider> ca, cb;
    };
    struct Event {
        Ref<Collider> a, b;
        std::uint32_t ida, idb;
        Engine::TriggerPhase phase;
    };
    std::unordered_map<std::uint64_t, Pair> pairs;
    std::vector<Event> events;

    // Every collider but level geometry, filed by where it is: trigger pairs and promotions are
    // found here, so colliders that move without a body never touch Bullet's broadphase.
    ColliderGrid grid;
    std::vector<Proxy*> hits;      // scratch for grid queries
    std::vector<Proxy*> triggers;  // the grid's triggers
    std::vector<Proxy*> promoted;  // solid moving colliders now in Bullet's world
    std::vector<Proxy*> bodies;    // rigid bodies in the world, gathered by each step's sync
    std::vector<std::pair<Proxy*, Proxy*>> overlapping;  // this step's trigger pairs

    // The grid's colliders whose bounds meet the box.
    const std::vector<Proxy*>& query(const btVector3& lo, const btVector3& hi) {
        hits.clear();
        grid.query(lo.x(), lo.z(), hi.x(), hi.z(), [&](void* owner) {
            auto* p = static_cast<Proxy*>(owner);
            if (p->aabb_min.x() <= hi.x() && lo.x() <= p->aabb_max.x() &&
                p->aabb_min.y() <= hi.y() && lo.y() <= p->aabb_max.y() &&
                p->aabb_min.z() <= hi.z() && lo.z() <= p->aabb_max.z()) {
                hits.push_back(p);
            }
        });
        return hits;
    }
};

namespace {

// The query's layers and trigger choice, and the colliders it starts in: a cast from inside a
// collider (the camera's from inside the player) must not stop at once. Colliders outside
// Bullet's world are looked up in the grid.
QueryFilter query_filter(PhysicsWorld::Bullet& d, Vec3 origin, float radius,
                         std::uint32_t layer_mask, bool include_triggers) {
    QueryFilter filter;
    filter.mask = layer_mask;
    filter.triggers = include_triggers;
    StartOverlaps overlaps;
    overlaps.filter = &filter;
    overlaps.origin = bt(origin);
    overlaps.reach = radius + touch_slop;
    const btVector3 r(overlaps.reach, overlaps.reach, overlaps.reach);
    d.broadphase.aabbTest(overlaps.origin - r, overlaps.origin + r, overlaps);
    for (PhysicsWorld::Proxy* p : d.query(overlaps.origin - r, overlaps.origin + r)) {
        if (!p->linked && p->object) {
            pose(*p);
            overlaps.consider(p->object.get());
        }
    }
    return filter;
}

}  // namespace

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bt_(std::make_unique<Bullet>()) {
    bt_->world.getPairCache()->setOverlapFilterCallback(&bt_->filter);
    // Bounds of moving bodies stretch ahead of their motion, so one that moves steadily is
    // re-filed in the broadphase tree every few steps instead of nearly every step.
    bt_->broadphase.setVelocityPrediction(1.0f);
    bt_->world.setGravity(bt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& p : proxies_) {
        unlink(*p);
        p->collider->proxy_index_ = -1;
        p->collider->world_ = nullptr;
        p->collider->body_ = nullptr;
        if (p->body) {
            p->body->shape_ = nullptr;
        }
    }
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
    return engine.required_service<PhysicsWorld>("PhysicsWorld");
}

void PhysicsWorld::set_gravity(Vec3 g) {
    if (!finite(g)) {
        engine_.log().error("PhysicsWorld::set_gravity: non-finite gravity refused");
        return;
    }
    gravity_ = g;
    bt_->world.setGravity(bt(g));
}

// --- registration ---------------------------------------------------------------------------

void PhysicsWorld::add(Collider& c) {
    if (c.proxy_index_ >= 0) {
        return;
    }
    auto p = std::make_unique<Proxy>();
    p->collider = &c;
    p->go = &c.game_object();
    p->transform = &p->go->transform();
    p->id = next_id_++;
    if (!c.trigger && !c.is_level_geometry()) {
        auto* rb = c.game_object().get_component<Rigidbody>();
        if (rb && rb->live_ && !rb->shape_) {
            p->body = rb;
            rb->shape_ = &c;
            c.body_ = rb;
        }
    }
    p->owner = body_owner(*p->go);
    c.proxy_index_ = static_cast<int>(proxies_.size());
    c.world_ = this;
    Proxy& ref = *p;
    proxies_.push_back(std::move(p));
    if (build(ref)) {
        link(ref);
    }
}

void PhysicsWorld::remove(Collider& c) {
    const int index = c.proxy_index_;
    if (index < 0 || c.world_ != this) {
        return;
    }
    Proxy& p = *proxies_[static_cast<std::size_t>(index)];
    unlink(p);
    drop_pairs(p.id);
    if (p.body) {
        p.body->shape_ = nullptr;
    }
    c.body_ = nullptr;
    c.proxy_index_ = -1;
    c.world_ = nullptr;
    if (static_cast<std::size_t>(index) + 1 != proxies_.size()) {
        proxies_[static_cast<std::size_t>(index)] = std::move(proxies_.back());
        proxies_[static_cast<std::size_t>(index)]->collider->proxy_index_ = index;
    }
    proxies_.pop_back();
}

void PhysicsWorld::bodies_changed(GameObject& go) {
    bool live = false;
    for (const Rigidbody* rb : go.get_components<Rigidbody>()) {
        live = live || rb->live_;
    }
    const auto it = std::find(body_objects_.begin(), body_objects_.end(), &go);
    if (live && it == body_objects_.end()) {
        body_objects_.push_back(&go);
    } else if (!live && it != body_objects_.end()) {
        body_objects_.erase(it);
    }
    for (Collider* c : go.get_components<Collider>()) {
        if (c->proxy_index_ >= 0) {
            remove(*c);
            add(*c);
        }
    }
}

void PhysicsWorld::drop_pairs(std::uint32_t id) {
    std::erase_if(bt_->pairs,
                  [id](const auto& kv) { return kv.second.a == id || kv.second.b == id; });
}

GameObject* PhysicsWorld::body_owner(GameObject& go) const {
    if (body_objects_.empty()) {
        return nullptr;
    }
    for (Transform* t = &go.transform(); t; t = t->parent()) {
        GameObject* at = &t->game_object();
        if (std::find(body_objects_.begin(), body_objects_.end(), at) != body_objects_.end()) {
            return at;
        }
    }
    return nullptr;
}

int PhysicsWorld::trigger_pair_count() const {
    return static_cast<int>(bt_->pairs.size());
}

std::vector<Collider*> PhysicsWorld::level_colliders() const {
    std::vector<Collider*> out;
    for (const auto& p : proxies_) {
        // The collider's own flags: scene code may have set them since the last step.
        if (p->collider->is_level_geometry() && !p->collider->trigger) {
            out.push_back(p->collider);
        }
    }
    // Registration order, not slot order, so the same scene always gives the same mesh.
    std::sort(out.begin(), out.end(), [this](Collider* a, Collider* b) {
        return proxies_[static_cast<std::size_t>(a->proxy_index_)]->id <
               proxies_[static_cast<std::size_t>(b->proxy_index_)]->id;
    });
    return out;
}

// --- Bullet objects -------------------------------------------------------------------------

void PhysicsWorld::link(Proxy& p) {
    if (!p.object) {
        return;
    }
    if (!p.level && !p.slot.filed()) {
        bounds(p);
        p.slot.owner = &p;
        const btVector3 c = (p.aabb_min + p.aabb_max) / 2;
        bt_->grid.insert(p.slot, c.x(), c.z(), p.bound);
        if (p.trigger) {
            p.trigger_slot = static_cast<int>(bt_->triggers.size());
            bt_->triggers.push_back(&p);
        }
    }
    if (p.resident()) {
        enter_bullet(p);
    }
}

void PhysicsWorld::unlink(Proxy& p) {
    leave_bullet(p);
    bt_->grid.remove(p.slot);
    if (p.trigger_slot >= 0) {
        auto& list = bt_->triggers;
        const auto slot = static_cast<std::size_t>(p.trigger_slot);
        list[slot] = list.back();
        list[slot]->trigger_slot = p.trigger_slot;
        list.pop_back();
        p.trigger_slot = -1;
    }
}

void PhysicsWorld::enter_bullet(Proxy& p) {
    if (p.linked || !p.object) {
        return;
    }
    pose(p);
    if (p.body) {
        bt_->world.addRigidBody(static_cast<btRigidBody*>(p.object.get()), p.group(), -1);
    } else {
        bt_->world.addCollisionObject(p.object.get(), p.group(), -1);
    }
    p.linked = true;
    if (!p.resident()) {
        bt_->promoted.push_back(&p);
    }
}

void PhysicsWorld::leave_bullet(Proxy& p) {
    if (!p.linked) {
        return;
    }
    if (p.body) {
        bt_->world.removeRigidBody(static_cast<btRigidBody*>(p.object.get()));
    } else {
        bt_->world.removeCollisionObject(p.object.get());
    }
    p.linked = false;
    if (!p.resident()) {
        std::erase(bt_->promoted, &p);
    }
}

// Keeps the grid's filing of a collider that moved.
void PhysicsWorld::refile(Proxy& p) {
    if (!p.slot.filed()) {
        return;
    }
    bounds(p);
    const btVector3 c = (p.aabb_min + p.aabb_max) / 2;
    bt_->grid.move(p.slot, c.x(), c.z(), p.bound);
}

void PhysicsWorld::bounds(Proxy& p) {
    btVector3 centre;
    if (p.dynamic()) {
        centre = p.object->getWorldTransform().getOrigin();
    } else {
        centre = bt(p.offset == Vec3(0, 0, 0) ? p.pos : p.pos + p.rot * p.offset);
    }
    const btVector3 r(p.bound, p.bound, p.bound);
    p.aabb_min = centre - r;
    p.aabb_max = centre + r;
}

bool PhysicsWorld::build(Proxy& p) {
    Collider& c = *p.collider;
    Transform& t = c.transform();
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    p.size = c.local_size();
    p.scale = t.lossy_scale();
    p.trigger = c.trigger;
    p.level = c.is_level_geometry();
    if (p.body && (p.trigger || p.level)) {
        p.body->shape_ = nullptr;
        p.body = nullptr;
        c.body_ = nullptr;
    }
    p.kinematic = p.body && p.body->is_kinematic;
    p.mass = p.body ? p.body->mass : 0.0f;
    p.broken = true;
    const auto fail = [&](const std::string& why) {
        engine_.log().error(std::string(c.type_name()) + " on \"" + object_path(*p.go) +
                            "\" stays out of the physics world: " + why);
        return false;
    };
    if (!finite(p.size) || !finite(p.scale) || !finite(c.center)) {
        return fail("its size, scale or centre is not finite");
    }
    const Vec3 s = glm::abs(p.scale);
    p.offset = c.center * p.scale;
    switch (c.kind()) {
        case ShapeKind::sphere:
            p.shape = std::make_unique<btSphereShape>(dim(p.size.x) *
                                                      std::max({s.x, s.y, s.z, min_size}));
            break;
        case ShapeKind::capsule: {
            const int axis = std::clamp(static_cast<int>(p.size.z), 0, 2);
            const float r =
                dim(p.size.x) * std::max({s[(axis + 1) % 3], s[(axis + 2) % 3], min_size});
            const float h = std::max(dim(p.size.y) * s[axis] - 2 * r, min_size);
            if (axis == 0) {
                p.shape = std::make_unique<btCapsuleShapeX>(r, h);
            } else if (axis == 1) {
                p.shape = std::make_unique<btCapsuleShape>(r, h);
            } else {
                p.shape = std::make_unique<btCapsuleShapeZ>(r, h);
            }
            break;
        }
        case ShapeKind::box: {
            const Vec3 half{dim(p.size.x * s.x) / 2, dim(p.size.y * s.y) / 2,
                            dim(p.size.z * s.z) / 2};
            p.shape = std::make_unique<btBoxShape>(bt(half));
            break;
        }
        case ShapeKind::mesh: {
            const auto& mc = static_cast<const MeshCollider&>(c);
            if (mc.indices.empty() || mc.indices.size() % 3 != 0) {
                return fail("its index count is not a positive multiple of 3");
            }
            for (int i : mc.indices) {
                if (i < 0 || static_cast<std::size_t>(i) >= mc.vertices.size()) {
                    return fail("index " + std::to_string(i) + " is out of range");
                }
            }
            p.mesh_vertices.clear();
            for (Vec3 v : mc.vertices) {
                if (!finite(v)) {
                    return fail("a vertex is not finite");
                }
                const Vec3 w = v * p.scale;
                p.mesh_vertices.insert(p.mesh_vertices.end(), {w.x, w.y, w.z});
            }
            p.mesh_indices = mc.indices;
            p.mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(p.mesh_indices.size() / 3), p.mesh_indices.data(),
                static_cast<int>(3 * sizeof(int)), static_cast<int>(mc.vertices.size()),
                p.mesh_vertices.data(), static_cast<int>(3 * sizeof(float)));
            p.shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
            break;
        }
    }
    switch (p.shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            p.bound = static_cast<const btSphereShape&>(*p.shape).getRadius();
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(*p.shape);
            p.bound = capsule.getHalfHeight() + capsule.getRadius();
            break;
        }
        case BOX_SHAPE_PROXYTYPE:
            p.bound = static_cast<const btBoxShape&>(*p.shape).getHalfExtentsWithMargin().length();
            break;
        default:
            p.bound = 0;  // a mesh: level geometry, never in the grid
    }
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    btTransform pose(bt(rot), bt(pos + rot * p.offset));
    if (p.body) {
        float mass = p.body->mass;
        if (!(mass > 0) || !std::isfinite(mass)) {
            mass = 1;
        }
        btVector3 inertia(0, 0, 0);
        if (!p.kinematic) {
            p.shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(p.kinematic ? 0 : mass, nullptr,
                                                      p.shape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = c.friction;
        info.m_rollingFriction = 0;
        info.m_restitution = 0;
        auto rb = std::make_unique<btRigidBody>(info);
        if (p.kinematic) {
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            rb->setLinearVelocity(bt(p.body->velocity_));
            rb->setAngularVelocity(bt(p.body->angular_velocity_));
        }
        p.object = std::move(rb);
    } else {
        p.object = std::make_unique<btCollisionObject>();
        p.object->setCollisionShape(p.shape.get());
        p.object->setWorldTransform(pose);
        p.object->setFriction(c.friction);
    }
    if (p.trigger) {
        p.object->setCollisionFlags(p.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    p.object->setActivationState(DISABLE_DEACTIVATION);
    p.object->setUserPointer(&p);
    p.pos = pos;
    p.rot = rot;
    p.stale = false;
    p.broken = false;
    return true;
}

// --- the step -------------------------------------------------------------------------------

void PhysicsWorld::sync(Proxy& p, bool teleport_bodies) {
    Collider& c = *p.collider;
    Transform& t = *p.transform;
    const Vec3 size = c.local_size();
    const Vec3 scale = t.lossy_scale();
    const bool level = c.is_level_geometry();
    const bool kinematic = p.body && p.body->is_kinematic;
    const float mass = p.body ? p.body->mass : 0.0f;
    if (size != p.size || scale != p.scale || c.trigger != p.trigger || level != p.level ||
        kinematic != p.kinematic || mass != p.mass || c.center * scale != p.offset) {
        unlink(p);
        if (build(p)) {
            link(p);
        }
        return;
    }
    if (p.broken || !p.object) {
        return;
    }
    if (teleport_bodies) {
        // Bodies come and go and objects change parents; the pair filter must see the current
        // hierarchy before the step makes new pairs. Relinking drops the pairs made under the old.
        if (GameObject* owner = body_owner(*p.go); owner != p.owner) {
            unlink(p);
            p.owner = owner;
            link(p);
        }
    }
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    if (p.dynamic()) {
        if (!teleport_bodies) {
            return;  // between steps bodies stay where the last step left them
        }
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        Rigidbody& body = *p.body;
        if (pos != p.pos || rot != p.rot) {
            btTransform pose(bt(rot), bt(pos + rot * p.offset));
            rb->setWorldTransform(pose);
            rb->setInterpolationWorldTransform(pose);
            p.pos = pos;
            p.rot = rot;
        }
        if (body.velocity_set_) {
            rb->setLinearVelocity(bt(body.velocity_));
            body.velocity_set_ = false;
        }
        if (body.angular_velocity_set_) {
            rb->setAngularVelocity(bt(body.angular_velocity_));
            body.angular_velocity_set_ = false;
        }
        rb->setAngularFactor(btVector3(body.freeze_rotation_x ? 0.0f : 1.0f,
                                       body.freeze_rotation_y ? 0.0f : 1.0f,
                                       body.freeze_rotation_z ? 0.0f : 1.0f));
        rb->setDamping(std::clamp(body.drag, 0.0f, 1.0f),
                       std::clamp(body.angular_drag, 0.0f, 1.0f));
        rb->setFriction(c.friction);
        if (body.use_gravity) {
            rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(bt(gravity_));
        } else {
            rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rb->setGravity(btVector3(0, 0, 0));
        }
        if (body.force_ != Vec3(0, 0, 0) && finite(body.force_)) {
            rb->applyCentralForce(bt(body.force_));
        }
        body.force_ = Vec3(0, 0, 0);
        refile(p);  // wherever the last step or the teleport left it
        return;
    }
    if (pos != p.pos || rot != p.rot) {
        p.pos = pos;
        p.rot = rot;
        p.stale = true;
        if (p.linked) {
            pose(p);
        }
        if (teleport_bodies) {
            ++moved_;
        }
        if (p.linked && !teleport_bodies) {
            // Between steps (a query): Bullet refreshes bounds only inside its own step.
            bt_->world.updateSingleAabb(p.object.get());
        }
        refile(p);
    }
}

void PhysicsWorld::sync_all() {
    bt_->bodies.clear();
    moved_ = 0;
    for (std::size_t i = proxies_.size(); i-- > 0;) {
        Proxy& p = *proxies_[i];
        if (p.go->is_destroying() || !p.collider->is_active_and_enabled()) {
            remove(*p.collider);
            continue;
        }
        sync(p, true);
        if (p.body && p.linked) {
            bt_->bodies.push_back(&p);
        }
    }
}

// Solid colliders without a body block dynamic bodies only: those near one this step join
// Bullet's world (so its contacts see them), the others leave it.
void PhysicsWorld::promote_near_bodies(float dt) {
    auto& d = *bt_;
    for (Proxy* body : d.bodies) {
        if (!body->dynamic()) {
            continue;
        }
        const auto* rb = static_cast<const btRigidBody*>(body->object.get());
        const btScalar reach = body_reach + rb->getLinearVelocity().length() * dt;
        const btVector3 r(reach, reach, reach);
        const std::vector<Proxy*> near = d.query(body->aabb_min - r, body->aabb_max + r);
        for (Proxy* c : near) {
            if (c->trigger || c->resident() || c->broken || c->go == body->go ||
                (body->owner && body->owner == c->owner)) {
                continue;
            }
            c->near_step = step_;
            enter_bullet(*c);
        }
    }
    for (std::size_t i = d.promoted.size(); i-- > 0;) {
        if (d.promoted[i]->near_step != step_) {
            leave_bullet(*d.promoted[i]);
        }
    }
}

void PhysicsWorld::fixed_step(float dt) {
    ++step_;
    sync_all();
    promote_near_bodies(dt);
    // Trigger overlaps are judged where everything stands before the step moves the bodies.
    find_trigger_pairs();
    bt_->world.stepSimulation(dt, 0, dt);
    for (Proxy* pp : bt_->bodies) {
        Proxy& p = *pp;
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        if (p.dynamic()) {
            const btTransform& pose = rb->getWorldTransform();
            const Quat rot = quat(pose.getRotation());
            Transform& t = p.go->transform();
            t.set_rotation(rot);
            t.set_position(vec(pose.getOrigin()) - rot * p.offset);
            p.pos = t.position();
            p.rot = t.rotation();
        }
        p.body->velocity_ = vec(rb->getLinearVelocity());
        p.body->angular_velocity_ = vec(rb->getAngularVelocity());
    }
    synced_frame_ = engine_.time().frame_count();
    report_triggers(step_);
}

void PhysicsWorld::find_trigger_pairs() {
    auto& d = *bt_;
    d.overlapping.clear();
    for (Proxy* t : d.triggers) {
        if (t->broken || !t->object) {
            continue;
        }
        const std::vector<Proxy*>& near = d.query(t->aabb_min, t->aabb_max);
        for (Proxy* c : near) {
            // Two triggers meet once, from the side with the smaller id.
            if (c == t || (c->trigger && c->id < t->id) || c->broken || c->go == t->go ||
                (t->owner && t->owner == c->owner)) {
                continue;
            }
            if (c->aabb_min.x() > t->aabb_max.x() || c->aabb_max.x() < t->aabb_min.x() ||
                c->aabb_min.y() > t->aabb_max.y() || c->aabb_max.y() < t->aabb_min.y() ||
                c->aabb_min.z() > t->aabb_max.z() || c->aabb_max.z() < t->aabb_min.z()) {
                continue;
            }
            ++trigger_tests_;
            pose(*t);
            pose(*c);
            if (shapes_overlap(*t->object, *c->object)) {
                d.overlapping.emplace_back(t->id < c->id ? t : c, t->id < c->id ? c : t);
            }
        }
    }
    // Reports go out in the order of the pairs' ids, whatever order the grid found them in.
    std::sort(d.overlapping.begin(), d.overlapping.end(), [](const auto& x, const auto& y) {
        return pair_key(x.first->id, x.second->id) < pair_key(y.first->id, y.second->id);
    });
}

void PhysicsWorld::report_triggers(std::uint64_t step) {
    auto& pairs = bt_->pairs;
    auto& events = bt_->events;
    events.clear();
    for (auto [a, b] : bt_->overlapping) {
        auto [it, inserted] = pairs.try_emplace(
            pair_key(a->id, b->id), Bullet::Pair{a->id, b->id, step, a->collider, b->collider});
        if (inserted) {
            events.push_back({a->collider, b->collider, a->id, b->id, Engine::TriggerPhase::enter});
        } else if (it->second.step != step) {
            it->second.step = step;
            events.push_back({a->collider, b->collider, a->id, b->id, Engine::TriggerPhase::stay});
        }
    }
    const std::size_t first_exit = events.size();
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->second.step != step) {
            events.push_back({it->second.ca, it->second.cb, it->second.a, it->second.b,
                              Engine::TriggerPhase::exit});
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(events.begin() + static_cast<std::ptrdiff_t>(first_exit), events.end(),
              [](const Bullet::Event& x, const Bullet::Event& y) {
                  return pair_key(x.ida, x.idb) < pair_key(y.ida, y.idb);
              });
    // Callbacks may switch colliders off or on; a side switched off hears nothing more.
    auto alive = [this](const Ref<Collider>& c, std::uint32_t id) {
        Collider* col = c.get();
        return col && col->world_ == this && col->proxy_index_ >= 0 &&
               proxies_[static_cast<std::size_t>(col->proxy_index_)]->id == id &&
               !col->game_object().is_destroying();
    };
    const std::vector<Bullet::Event> batch = std::move(events);
    events.clear();
    for (const auto& e : batch) {
        for (int side = 0; side < 2; ++side) {
            if (!alive(e.a, e.ida) || !alive(e.b, e.idb)) {
                break;
            }
            if (e.phase != Engine::TriggerPhase::exit && !pairs.contains(pair_key(e.ida, e.idb))) {
                break;
            }
            Collider& self = side == 0 ? *e.a : *e.b;
            Collider& other = side == 0 ? *e.b : *e.a;
            engine_.notify_trigger(self.game_object(), e.phase, other);
        }
    }
}

void PhysicsWorld::scene_opened(Scene&, const nlohmann::json& sections) {
    sections_ = sections;
}

void PhysicsWorld::scene_closed(Scene&) {
    sections_ = nullptr;
}

// --- queries --------------------------------------------------------------------------------

bool PhysicsWorld::query_ready(Vec3 origin, Vec3 direction, float length, float max_distance) {
    if (!finite(origin) || !finite(direction) || !(length > math::epsilon) ||
        !(max_distance >= 0) || !std::isfinite(max_distance)) {
        return false;
    }
    // The first query of a frame sees the colliders where their objects are now.
    if (synced_frame_ != engine_.time().frame_count()) {
        for (auto& p : proxies_) {
            sync(*p, false);
        }
        synced_frame_ = engine_.time().frame_count();
    }
    return true;
}

namespace {
std::optional<RaycastHit> hit_of(const btCollisionObject* object, const btVector3& point,
                                 const btVector3& normal, float fraction, float max_distance) {
    PhysicsWorld::Proxy* p = proxy_of(object);
    if (!p) {
        return std::nullopt;
    }
    RaycastHit hit;
    hit.point = vec(point);
    hit.normal = math::normalized(vec(normal));
    hit.distance = fraction * max_distance;
    hit.collider = p->collider;
    return hit;
}
}  // namespace

std::optional<RaycastHit> PhysicsWorld::sphere_cast(Vec3 origin, float radius, Vec3 direction,
                                                    float max_distance, std::uint32_t layer_mask,
                                                    bool include_triggers) {
    if (!(radius >= 0) || !std::isfinite(radius)) {
        return std::nullopt;
    }
    if (radius == 0) {
        return ray_cast(origin, direction, max_distance, layer_mask, include_triggers);
    }
    const float len = glm::length(direction);
    if (!query_ready(origin, direction, len, max_distance)) {
        return std::nullopt;
    }
    const Vec3 dir = direction / len;
    const Vec3 end = origin + dir * max_distance;
    const QueryFilter filter = query_filter(*bt_, origin, radius, layer_mask, include_triggers);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), bt(origin));
    const btTransform to(btQuaternion::getIdentity(), bt(end));
    SweepCallback cb(bt(origin), bt(end), filter);
    bt_->world.convexSweepTest(&sphere, from, to, cb, 0);
    const btVector3 r(radius, radius, radius);
    const std::vector<Proxy*> near =
        bt_->query(bt(glm::min(origin, end)) - r, bt(glm::max(origin, end)) + r);
    for (Proxy* p : near) {
        if (!p->linked && p->object && filter.wants(p->object.get())) {
            pose(*p);
            btCollisionWorld::objectQuerySingle(&sphere, from, to, p->object.get(),
                                                p->object->getCollisionShape(),
                                                p->object->getWorldTransform(), cb, 0);
        }
    }
    if (!cb.hasHit()) {
        return std::nullopt;
    }
    return hit_of(cb.m_hitCollisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance);
}

std::optional<RaycastHit> PhysicsWorld::ray_cast(Vec3 origin, Vec3 direction, float max_distance,
                                                 std::uint32_t layer_mask, bool include_triggers) {
    const float len = glm::length(direction);
    if (!query_ready(origin, direction, len, max_distance)) {
        return std::nullopt;
    }
    const Vec3 end = origin + direction / len * max_distance;
    const QueryFilter filter = query_filter(*bt_, origin, 0, layer_mask, include_triggers);
    RayCallback cb(bt(origin), bt(end), filter);
    bt_->world.rayTest(bt(origin), bt(end), cb);
    const btTransform from(btQuaternion::getIdentity(), bt(origin));
    const btTransform to(btQuaternion::getIdentity(), bt(end));
    const std::vector<Proxy*> near =
        bt_->query(bt(glm::min(origin, end)), bt(glm::max(origin, end)));
    for (Proxy* p : near) {
        if (!p->linked && p->object && filter.wants(p->object.get())) {
            pose(*p);
            btCollisionWorld::rayTestSingle(from, to, p->object.get(),
                                            p->object->getCollisionShape(),
                                            p->object->getWorldTransform(), cb);
        }
    }
    if (!cb.hasHit()) {
        return std::nullopt;
    }
    return hit_of(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance);
}

void register_physics_types(TypeRegistry& registry) {
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<Rigidbody>("Rigidbody");
}

}  // namespace viza

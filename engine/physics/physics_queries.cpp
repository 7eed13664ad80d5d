// Queries: sphere and ray casts over Bullet's world and the grid of moving colliders.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/physics/physics_proxy.h"

namespace viza {

using namespace physics_detail;

namespace {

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

// The query's layers and trigger choice, and the colliders it starts in: a cast from inside a
// collider (the camera's from inside the player) must not stop at once. Colliders outside
// Bullet's world are looked up in the grid (`grid_near`: the slots of those near a box).
template <class GridNear>
QueryFilter query_filter(PhysicsWorld::Bullet& d, GridNear&& grid_near, Vec3 origin, float radius,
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
    grid_near(overlaps.origin - r, overlaps.origin + r,
              [&](PhysicsWorld::State& st, PhysicsWorld::Proxy& p) {
                  if (!st.linked && p.object) {
                      pose(st, p);
                      overlaps.consider(p.object.get());
                  }
              });
    return filter;
}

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

bool PhysicsWorld::query_ready(Vec3 origin, Vec3 direction, float length, float max_distance,
                               float radius) {
    if (!finite(origin) || !finite(direction) || !(length > math::epsilon) ||
        !(max_distance >= 0) || !std::isfinite(max_distance)) {
        return false;
    }
    // A frame's step has synced everything; without one, a query sees where its objects are now.
    if (synced_frame_ != engine_.time().frame_count()) {
        const Vec3 end = origin + direction / length * max_distance;
        const Vec3 r(radius + touch_slop);
        sync_near(glm::min(origin, end) - r, glm::max(origin, end) + r);
    }
    return true;
}

// A query between steps needs only the colliders it may meet, among those that moved since they
// were last synced: the camera's cast each frame would otherwise poll the whole level. A
// collider is taken when it stands, or stood at its last sync (so that it is not met where it
// was), within its reach of the box: its shape's bounding radius beyond its centre's distance
// from its object. The others are left to the next step's sync, which visits them as it would
// have; nor are fields or switching off looked at here (queries pass over objects being
// destroyed, and a collider switched off has left already).
void PhysicsWorld::sync_near(Vec3 lo, Vec3 hi) {
    const auto within = [&](const State& st, Vec3 at) {
        const float reach = glm::length(st.offset) + st.bound;
        return at.x + reach >= lo.x && at.x - reach <= hi.x && at.y + reach >= lo.y &&
               at.y - reach <= hi.y && at.z + reach >= lo.z && at.z - reach <= hi.z;
    };
    // A mesh's reach is not kept, nor a broken collider's: taken whenever they moved.
    const auto unknown = [](const State& st) { return st.mesh || st.broken; };
    for (const std::uint32_t tag : changes_.tags()) {
        const std::uint32_t s = tag < slot_of_.size() ? slot_of_[tag] : no_slot;
        if (s == no_slot || !states_[s].watcher) {
            continue;
        }
        const State& st = states_[s];
        if (unknown(st) || within(st, st.pos) || within(st, st.transform->local_position())) {
            follow(s, false);  // listed still: the step visits it again, finding it done
        }
    }
    for (std::size_t i = polled_.size(); i-- > 0;) {
        if (i >= polled_.size()) {
            continue;
        }
        const std::size_t s = slot_of(polled_[i]);
        const State& st = states_[s];
        if (st.dynamic() || st.transform->change_stamp() == st.seen) {
            continue;  // bodies stay where the last step left them
        }
        if (unknown(st) || within(st, st.pos) || within(st, st.transform->position())) {
            sync(s, false);
        }
    }
}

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
    if (!query_ready(origin, direction, len, max_distance, radius)) {
        return std::nullopt;
    }
    const Vec3 dir = direction / len;
    const Vec3 end = origin + dir * max_distance;
    const auto grid_near = [this](const btVector3& lo, const btVector3& hi, auto&& visit) {
        for (const std::uint32_t s : near(lo, hi)) {
            visit(states_[s], *proxies_[s]);
        }
    };
    const QueryFilter filter =
        query_filter(*bt_, grid_near, origin, radius, layer_mask, include_triggers);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), bt(origin));
    const btTransform to(btQuaternion::getIdentity(), bt(end));
    SweepCallback cb(bt(origin), bt(end), filter);
    bt_->world.convexSweepTest(&sphere, from, to, cb, 0);
    const btVector3 r(radius, radius, radius);
    grid_near(bt(glm::min(origin, end)) - r, bt(glm::max(origin, end)) + r,
              [&](State& st, Proxy& p) {
                  if (!st.linked && p.object && filter.wants(p.object.get())) {
                      pose(st, p);
                      btCollisionWorld::objectQuerySingle(&sphere, from, to, p.object.get(),
                                                          p.object->getCollisionShape(),
                                                          p.object->getWorldTransform(), cb, 0);
                  }
              });
    if (!cb.hasHit()) {
        return std::nullopt;
    }
    return hit_of(cb.m_hitCollisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance);
}

std::optional<RaycastHit> PhysicsWorld::ray_cast(Vec3 origin, Vec3 direction, float max_distance,
                                                 std::uint32_t layer_mask, bool include_triggers) {
    const float len = glm::length(direction);
    if (!query_ready(origin, direction, len, max_distance, 0)) {
        return std::nullopt;
    }
    const Vec3 end = origin + direction / len * max_distance;
    const auto grid_near = [this](const btVector3& lo, const btVector3& hi, auto&& visit) {
        for (const std::uint32_t s : near(lo, hi)) {
            visit(states_[s], *proxies_[s]);
        }
    };
    const QueryFilter filter =
        query_filter(*bt_, grid_near, origin, 0, layer_mask, include_triggers);
    RayCallback cb(bt(origin), bt(end), filter);
    bt_->world.rayTest(bt(origin), bt(end), cb);
    const btTransform from(btQuaternion::getIdentity(), bt(origin));
    const btTransform to(btQuaternion::getIdentity(), bt(end));
    grid_near(bt(glm::min(origin, end)), bt(glm::max(origin, end)), [&](State& st, Proxy& p) {
        if (!st.linked && p.object && filter.wants(p.object.get())) {
            pose(st, p);
            btCollisionWorld::rayTestSingle(from, to, p.object.get(), p.object->getCollisionShape(),
                                            p.object->getWorldTransform(), cb);
        }
    });
    if (!cb.hasHit()) {
        return std::nullopt;
    }
    return hit_of(cb.m_collisionObject, cb.m_hitPointWorld, cb.m_hitNormalWorld,
                  cb.m_closestHitFraction, max_distance);
}

}  // namespace viza

#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_proxy.h"

namespace viza {

using namespace physics_detail;

// Bullet's pools are written through when the world is made, every page of them: the default
// 4096 contact manifolds (880 bytes each) and 4096 collision algorithms were milliseconds of
// start-up and most of the game's resident memory. Only rigid bodies make manifolds (triggers and
// the crowds' agents stay out of Bullet's pairs): the school's player keeps at most 4 of each at
// once and the crowds none, so 32 of each leave room for eight times that. Past the pools Bullet
// allocates from the heap, so nothing changes but where the memory comes from.
btDefaultCollisionConstructionInfo physics_detail::pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 32;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 32;
    return info;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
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
    const auto* pa = proxy_of(static_cast<const btCollisionObject*>(a->m_clientObject));
    const auto* pb = proxy_of(static_cast<const btCollisionObject*>(b->m_clientObject));
    return pa && pb && pa->go != pb->go && (!pa->owner || pa->owner != pb->owner);
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bt_(std::make_unique<Bullet>()) {
    bt_->world.getPairCache()->setOverlapFilterCallback(&bt_->filter);
    // Only awake objects (the rigid bodies) have their bounds refreshed by each step.
    bt_->world.setForceUpdateAllAabbs(false);
    // Bounds of moving bodies stretch ahead of their motion, so one that moves steadily is
    // re-filed in the broadphase tree every few steps instead of nearly every step.
    bt_->broadphase.setVelocityPrediction(1.0f);
    bt_->world.setGravity(bt(gravity_));
}

PhysicsWorld::~PhysicsWorld() {
    for (std::size_t s = 0; s < states_.size(); ++s) {
        unlink(s);
        Collider& c = *states_[s].collider;
        changes_.unwatch(*states_[s].transform);
        c.handle_ = ~0u;
        c.world_ = nullptr;
        c.body_ = nullptr;
        if (Rigidbody* body = proxies_[s]->body) {
            body->shape_ = nullptr;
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

// --- the step -------------------------------------------------------------------------------

// Whether the collider's fields or scale no longer match what its Bullet object was built from.
bool PhysicsWorld::needs_rebuild(const State& st, std::size_t s, bool moved) const {
    // The collider's own fields first; the scale only when the transform may have changed; the
    // body only for a rigid body's shape.
    const Collider& c = *st.collider;
    if (c.trigger != st.trigger || (c.is_static || st.mesh) != st.level || c.center != st.center ||
        c.local_size() != st.size) {
        return true;
    }
    if (moved && st.transform->lossy_scale() != st.scale) {
        return true;
    }
    if (st.body) {
        const Rigidbody& body = *proxies_[s]->body;
        return body.is_kinematic != st.kinematic || body.mass != st.mass;
    }
    return false;
}

void PhysicsWorld::sync(std::size_t s, bool teleport_bodies) {
    State& st = states_[s];
    const std::uint64_t stamp = st.transform->change_stamp();
    const bool moved = stamp != st.seen;  // else the pose and scale are those read last
    if (needs_rebuild(st, s, moved)) {
        unlink(s);
        if (build(s)) {
            link(s);
        }
        return;
    }
    if (st.broken || !proxies_[s]->object) {
        return;
    }
    if (teleport_bodies) {
        // Bodies come and go and objects change parents; the pair filter must see the current
        // hierarchy before the step makes new pairs. Relinking drops the pairs made under the old.
        if (stamp != st.owner_stamp || st.owner_version != bodies_version_) {
            if (GameObject* owner = body_owner(*st.go); owner != st.owner) {
                unlink(s);
                set_owner(s, owner);
                link(s);
                touch(st);
            }
            st.owner_stamp = stamp;
            st.owner_version = bodies_version_;
        }
    }
    if (st.dynamic()) {
        if (teleport_bodies) {
            sync_body(s, moved, stamp);
        }
        return;  // between steps bodies stay where the last step left them
    }
    if (!moved) {
        return;
    }
    st.seen = stamp;
    const Vec3 pos = st.transform->position();
    const Quat rot = st.transform->rotation();
    if (pos != st.pos || rot != st.rot) {
        st.pos = pos;
        st.rot = rot;
        st.stale = true;
        touch(st);
        if (st.linked) {
            pose(st, *proxies_[s]);
        }
        if (teleport_bodies) {
            ++moved_;
        }
        if (st.linked && (!teleport_bodies || !st.body)) {
            // Bullet refreshes the bounds of bodies only, and only inside its own step.
            bt_->world.updateSingleAabb(proxies_[s]->object.get());
        }
        refile(s);
    }
}

// A dynamic body before the step: teleported where its transform was moved from outside, and
// given what its Rigidbody asked for since the last step.
void PhysicsWorld::sync_body(std::size_t s, bool moved, std::uint64_t stamp) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    auto* rb = static_cast<btRigidBody*>(p.object.get());
    Rigidbody& body = *p.body;
    const Vec3 pos = moved ? st.transform->position() : st.pos;
    const Quat rot = moved ? st.transform->rotation() : st.rot;
    st.seen = stamp;
    if (pos != st.pos || rot != st.rot) {
        btTransform pose(bt(rot), bt(pos + rot * st.offset));
        rb->setWorldTransform(pose);
        rb->setInterpolationWorldTransform(pose);
        st.pos = pos;
        st.rot = rot;
        touch(st);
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
    rb->setDamping(std::clamp(body.drag, 0.0f, 1.0f), std::clamp(body.angular_drag, 0.0f, 1.0f));
    rb->setFriction(st.collider->friction);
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
    refile(s);  // wherever the last step or the teleport left it
}

// Out of line: the list's growth would cost every touch its registers.
[[gnu::noinline]] void PhysicsWorld::list_touched(std::uint32_t handle) {
    --bt_->touch_room;
    bt_->touched.push_back(handle);
}

bool PhysicsWorld::visit(std::size_t s, bool teleport_bodies) {
    const State& st = states_[s];
    if (st.go->is_destroying() || !st.collider->is_active_and_enabled()) {
        remove(*st.collider);
        return false;
    }
    sync(s, teleport_bodies);
    // A collider starts watching only at a step's visit, never a query's, so that fields set
    // right after switching it on (before its first step) are still seen by that step.
    place(s, teleport_bodies);
    return true;
}

// A watching collider whose transform was written. It has no body and its object is a root, so
// its pose and scale are its transform's local ones and nothing of its object but the transform
// is read: an object being destroyed keeps its collider until it goes at the end of the frame
// (queries and trigger reports pass it over meanwhile), and switching off goes through remove.
void PhysicsWorld::follow(std::size_t s, bool teleport_bodies) {
    State& st = states_[s];
    const Transform& t = *st.transform;
    const Collider& c = *st.collider;
    if (t.parent()) {
        visit(s, teleport_bodies);  // given a parent since: it goes back to the poll
        return;
    }
    // A sphere's size is read straight from it: no call through the collider's first line.
    const bool sphere = st.shape_type == SPHERE_SHAPE_PROXYTYPE;
    const Vec3 size =
        sphere ? Vec3(static_cast<const SphereCollider&>(c).radius, 0, 0) : c.local_size();
    if (c.trigger != st.trigger || c.is_static != st.level || c.center != st.center ||
        size != st.size || t.local_scale() != st.scale) {
        visit(s, teleport_bodies);
        return;
    }
    // (`seen` is left as it was: it is the poll's, and a stale one costs a poll one more read.)
    const Vec3 pos = t.local_position();
    const Quat rot = t.local_rotation();
    if (pos == st.pos && rot == st.rot) {
        return;
    }
    st.pos = pos;
    st.rot = rot;
    st.stale = true;
    touch(st);
    if (teleport_bodies) {
        ++moved_;
    }
    if (st.linked) {
        pose(st, *proxies_[s]);
        bt_->world.updateSingleAabb(proxies_[s]->object.get());
    }
    if (sphere && st.loose && st.centred) {
        // A walker's usual step: its bounds (as bounds() makes them) still inside the box it
        // was filed with.
        const float r = st.bound + 1e-3f;
        const GridBox& k = st.keep;
        if ((pos.x - r >= k.x0) & (pos.y - r >= k.y0) & (pos.z - r >= k.z0) & (pos.x + r <= k.x1) &
            (pos.y + r <= k.y1) & (pos.z + r <= k.z1)) {
            return;
        }
    }
    refile(s);
}

void PhysicsWorld::sync_changed(bool teleport_bodies) {
    // The colliders the list names, in the order their objects were first moved. What a visit
    // reads (the state, then its collider and transform) is fetched a few entries ahead, so that
    // a crowd's sync waits on memory once an agent, not at every pointer.
    constexpr std::size_t ahead = 8;
    const auto slot_for = [this](std::uint32_t tag) -> std::uint32_t {
        return tag < slot_of_.size() ? slot_of_[tag] : no_slot;
    };
    for (std::size_t i = 0; i < changes_.tags().size(); ++i) {
        const auto& tags = changes_.tags();
        if (i + 2 * ahead < tags.size()) {
            if (const std::uint32_t far = slot_for(tags[i + 2 * ahead]); far != no_slot) {
                // The two lines a visit reads (see State).
                const char* at = reinterpret_cast<const char*>(&states_[far]);
                __builtin_prefetch(at);
                __builtin_prefetch(at + 64);
            }
        }
        if (i + ahead < tags.size()) {
            if (const std::uint32_t near = slot_for(tags[i + ahead]); near != no_slot) {
                // The fields a visit reads straddle lines: the collider's from `trigger` to its
                // shape's size (a sphere's radius, right after `friction`), the transform's two,
                // and the grid's record of it, which the visit writes unless it is loose. (The
                // objects are 16-byte aligned: where those fields fall varies.)
                const State& next = states_[near];
                const Collider* c = next.collider;
                const char* t = reinterpret_cast<const char*>(next.transform);
                __builtin_prefetch(&c->trigger);
                __builtin_prefetch(reinterpret_cast<const char*>(&c->friction) + 7);
                __builtin_prefetch(t + 48);
                __builtin_prefetch(t + 112);
                if (next.filed && !next.loose) {
                    __builtin_prefetch(&bt_->grid.box(next.handle), 1);
                }
            }
        }
        // A tag left by a collider that has gone, or that no longer watches, names nothing (or
        // a collider taken in by the poll below): skipped.
        const std::uint32_t s = slot_for(tags[i]);
        if (s != no_slot && states_[s].watcher) {
            follow(s, teleport_bodies);
        }
    }
    changes_.clear();
    // From the back: a collider that leaves the poll takes the last one's place, visited already.
    for (std::size_t i = polled_.size(); i-- > 0;) {
        if (i >= polled_.size()) {
            continue;
        }
        if (i >= ahead) {
            const State& next = states_[slot_of(polled_[i - ahead])];
            __builtin_prefetch(next.collider);
            __builtin_prefetch(next.go);
            __builtin_prefetch(next.transform);
        }
        const std::size_t s = slot_of(polled_[i]);
        const State& st = states_[s];
        if (st.go->is_destroying() || !st.collider->is_active_and_enabled()) {
            remove(*st.collider);
            continue;
        }
        sync(s, teleport_bodies);
        if (st.body) {
            if (st.linked && teleport_bodies) {
                bt_->bodies.push_back(st.handle);
            }
        } else if (!st.level && !st.transform->parent()) {  // only such may start watching
            place(s, teleport_bodies);
        }
    }
}

void PhysicsWorld::place(std::size_t s, bool may_watch) {
    State& st = states_[s];
    const bool watch = !st.body && !st.level && !st.broken && !st.transform->parent() &&
                       (st.watcher || !TransformChanges::watched(*st.transform));
    if (watch == st.watcher || (watch && !may_watch)) {
        return;
    }
    if (watch) {
        unpoll(s);
        changes_.watch(*st.transform, st.handle);
        st.watcher = true;
    } else {
        changes_.unwatch(*st.transform);
        st.watcher = false;
        poll(s);
    }
}

void PhysicsWorld::poll(std::size_t s) {
    State& st = states_[s];
    st.polled_at = static_cast<std::uint32_t>(polled_.size());
    polled_.push_back(st.handle);
}

void PhysicsWorld::unpoll(std::size_t s) {
    State& st = states_[s];
    if (st.polled_at == ~0u) {
        return;
    }
    const std::uint32_t last = polled_.back();
    polled_[st.polled_at] = last;
    states_[slot_of(last)].polled_at = st.polled_at;
    polled_.pop_back();
    st.polled_at = ~0u;
}

void PhysicsWorld::gather_moved_solids() {
    auto& d = *bt_;
    d.moved_solids.clear();
    // Not all of them were written down: as many as there are triggers, as far as the searches
    // can tell.
    d.many_moved = d.touched_over;
    d.touched_over = false;
    d.touch_room = 2 * d.triggers.size() + 16;
    for (const std::uint32_t handle : d.touched) {
        // Past as many as there are triggers the list is of no use (see find_trigger_pairs).
        if (d.moved_solids.size() >= d.triggers.size()) {
            break;
        }
        const std::uint32_t s = handle < slot_of_.size() ? slot_of_[handle] : no_slot;
        if (s == no_slot) {
            continue;
        }
        State& st = states_[s];
        if (st.filed && !st.trigger && st.changed >= step_ && st.gathered != step_) {
            st.gathered = step_;
            d.moved_solids.push_back(handle);
        }
    }
    d.touched.clear();
}

void PhysicsWorld::sync_all() {
    moved_ = 0;
    bt_->bodies.clear();  // gathered by the poll: rigid bodies never watch
    sync_changed(true);
    gather_moved_solids();
}

// Solid colliders without a body block dynamic bodies only: those near one this step join
// Bullet's world (so its contacts see them), the others leave it.
void PhysicsWorld::promote_near_bodies(float dt) {
    auto& d = *bt_;
    for (const std::uint32_t handle : d.bodies) {
        const std::size_t b = slot_of(handle);
        const State& body = states_[b];
        if (!body.dynamic()) {
            continue;
        }
        const auto* rb = static_cast<const btRigidBody*>(proxies_[b]->object.get());
        const btScalar reach = body_reach + rb->getLinearVelocity().length() * dt;
        const btVector3 r(reach, reach, reach);
        const GridBox& box = d.grid.box(body.handle);
        const btVector3 lo(box.x0, box.y0, box.z0), hi(box.x1, box.y1, box.z1);
        const GridBox reached = grown(box, reach);
        for (const std::uint32_t c : near(lo - r, hi + r)) {
            State& other = states_[c];
            if (other.trigger || other.resident() || other.broken || other.go == body.go ||
                (body.owner && body.owner == other.owner) || other.go->is_destroying()) {
                continue;
            }
            if (other.loose && !bounds(c).meets(reached)) {
                continue;  // only its grown bounds come near
            }
            proxies_[c]->near_step = step_;
            enter_bullet(c);
        }
    }
    for (std::size_t i = d.promoted.size(); i-- > 0;) {
        const std::size_t s = slot_of(d.promoted[i]);
        if (proxies_[s]->near_step != step_) {
            leave_bullet(s);
        }
    }
}

void PhysicsWorld::fixed_step(float dt) {
    ++step_;
    stepping_ = true;
    sync_all();
    promote_near_bodies(dt);
    // Trigger overlaps are judged where everything stands before the step moves the bodies.
    find_trigger_pairs();
    stepping_ = false;
    bt_->world.stepSimulation(dt, 0, dt);
    for (const std::uint32_t handle : bt_->bodies) {
        const std::size_t s = slot_of(handle);
        State& st = states_[s];
        Proxy& p = *proxies_[s];
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        if (st.dynamic()) {
            const btTransform& pose = rb->getWorldTransform();
            const Quat rot = quat(pose.getRotation());
            Transform& t = *st.transform;
            t.set_rotation(rot);
            t.set_position(vec(pose.getOrigin()) - rot * st.offset);
            st.pos = t.position();
            st.rot = t.rotation();
            st.seen = t.change_stamp();
            touch(st);
        }
        p.body->velocity_ = vec(rb->getLinearVelocity());
        p.body->angular_velocity_ = vec(rb->getAngularVelocity());
    }
    synced_frame_ = engine_.time().frame_count();
    report_triggers(step_);
}

void PhysicsWorld::scene_opened(Scene&, const nlohmann::json& sections) {
    sections_ = sections;
}

void PhysicsWorld::scene_closed(Scene&) {
    sections_ = nullptr;
}

}  // namespace viza

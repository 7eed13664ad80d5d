#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_proxy.h"

namespace viza {

using namespace physics_detail;

// Bullet's default pools hold 4096 contact manifolds and 4096 collision algorithms, about 4 MB
// written through when the world is made: milliseconds of start-up and most of the game's
// resident memory. The school keeps a few hundred pairs; past the pools Bullet allocates from the
// heap, so nothing changes but where the memory comes from.
btDefaultCollisionConstructionInfo physics_detail::pool_sizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 512;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 512;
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
    auto* pa = proxy_of(static_cast<const btCollisionObject*>(a->m_clientObject));
    auto* pb = proxy_of(static_cast<const btCollisionObject*>(b->m_clientObject));
    return pa && pb && pa->go != pb->go && (!pa->owner || pa->owner != pb->owner);
}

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

// --- the step -------------------------------------------------------------------------------

void PhysicsWorld::sync(Proxy& p, bool teleport_bodies) {
    Collider& c = *p.collider;
    Transform& t = *p.transform;
    const std::uint64_t stamp = t.change_stamp();
    const bool moved = stamp != p.seen;  // else the pose and scale are those read last
    const Vec3 size = c.local_size();
    const Vec3 scale = moved ? t.lossy_scale() : p.scale;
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
    if (p.dynamic()) {
        if (!teleport_bodies) {
            return;  // between steps bodies stay where the last step left them
        }
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        Rigidbody& body = *p.body;
        const Vec3 pos = moved ? t.position() : p.pos;
        const Quat rot = moved ? t.rotation() : p.rot;
        p.seen = stamp;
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
    if (!moved) {
        return;
    }
    p.seen = stamp;
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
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
            p.seen = t.change_stamp();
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

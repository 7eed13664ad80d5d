// Registration: colliders joining and leaving the world, and the Bullet objects made for them.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"
#include "engine/physics/physics_proxy.h"

namespace viza {

using namespace physics_detail;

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
    if (bt_->reporting) {
        bt_->gone.push_back(p.id);
    }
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

namespace {

// Stage 1: the Bullet shape of the collider at the proxy's size and scale, or null with the
// reason in `why` (mesh data that cannot be used).
std::unique_ptr<btCollisionShape> make_shape(PhysicsWorld::Proxy& p, const Collider& c,
                                             std::string& why) {
    const Vec3 s = glm::abs(p.scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (c.kind()) {
        case ShapeKind::sphere:
            shape = std::make_unique<btSphereShape>(dim(p.size.x) *
                                                    std::max({s.x, s.y, s.z, min_size}));
            break;
        case ShapeKind::capsule: {
            const int axis = std::clamp(static_cast<int>(p.size.z), 0, 2);
            const float r =
                dim(p.size.x) * std::max({s[(axis + 1) % 3], s[(axis + 2) % 3], min_size});
            const float h = std::max(dim(p.size.y) * s[axis] - 2 * r, min_size);
            if (axis == 0) {
                shape = std::make_unique<btCapsuleShapeX>(r, h);
            } else if (axis == 1) {
                shape = std::make_unique<btCapsuleShape>(r, h);
            } else {
                shape = std::make_unique<btCapsuleShapeZ>(r, h);
            }
            break;
        }
        case ShapeKind::box: {
            const Vec3 half{dim(p.size.x * s.x) / 2, dim(p.size.y * s.y) / 2,
                            dim(p.size.z * s.z) / 2};
            shape = std::make_unique<btBoxShape>(bt(half));
            break;
        }
        case ShapeKind::mesh: {
            const auto& mc = static_cast<const MeshCollider&>(c);
            if (mc.indices.empty() || mc.indices.size() % 3 != 0) {
                why = "its index count is not a positive multiple of 3";
                return nullptr;
            }
            for (int i : mc.indices) {
                if (i < 0 || static_cast<std::size_t>(i) >= mc.vertices.size()) {
                    why = "index " + std::to_string(i) + " is out of range";
                    return nullptr;
                }
            }
            p.mesh_vertices.clear();
            for (Vec3 v : mc.vertices) {
                if (!finite(v)) {
                    why = "a vertex is not finite";
                    return nullptr;
                }
                const Vec3 w = v * p.scale;
                p.mesh_vertices.insert(p.mesh_vertices.end(), {w.x, w.y, w.z});
            }
            p.mesh_indices = mc.indices;
            p.mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(p.mesh_indices.size() / 3), p.mesh_indices.data(),
                static_cast<int>(3 * sizeof(int)), static_cast<int>(mc.vertices.size()),
                p.mesh_vertices.data(), static_cast<int>(3 * sizeof(float)));
            shape = std::make_unique<btBvhTriangleMeshShape>(p.mesh.get(), true);
            break;
        }
    }
    return shape;
}

// Stage 2: the radius of the shape's bounding sphere about its centre, which files it in the grid.
btScalar bounding_radius(const btCollisionShape& shape) {
    switch (shape.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            return static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            return capsule.getHalfHeight() + capsule.getRadius();
        }
        case BOX_SHAPE_PROXYTYPE:
            return static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin().length();
        default:
            return 0;  // a mesh: level geometry, never in the grid
    }
}

// Stage 3: the Bullet object at `pose`: a rigid body for a collider that is a body's shape.
std::unique_ptr<btCollisionObject> make_object(const PhysicsWorld::Proxy& p, const Collider& c,
                                               const btTransform& pose) {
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
        }
        return rb;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(p.shape.get());
    object->setWorldTransform(pose);
    object->setFriction(c.friction);
    return object;
}

}  // namespace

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
    p.offset = c.center * p.scale;
    std::string why;
    p.shape = make_shape(p, c, why);
    if (!p.shape) {
        return fail(why);
    }
    p.bound = bounding_radius(*p.shape);
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    btTransform pose(bt(rot), bt(pos + rot * p.offset));
    p.object = make_object(p, c, pose);
    if (p.dynamic()) {
        // A body rebuilt (resized, switched between kinematic and dynamic) keeps its motion.
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        rb->setLinearVelocity(bt(p.body->velocity_));
        rb->setAngularVelocity(bt(p.body->angular_velocity_));
    }
    if (p.trigger) {
        p.object->setCollisionFlags(p.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    p.object->setActivationState(DISABLE_DEACTIVATION);
    p.object->setUserPointer(&p);
    p.pos = pos;
    p.rot = rot;
    p.seen = t.change_stamp();
    p.stale = false;
    p.broken = false;
    return true;
}

void register_physics_types(TypeRegistry& registry) {
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<Rigidbody>("Rigidbody");
}

}  // namespace viza

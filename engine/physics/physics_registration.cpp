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
    if (c.world_) {
        return;
    }
    std::uint32_t handle;
    if (!free_handles_.empty()) {
        handle = free_handles_.back();
        free_handles_.pop_back();
    } else {
        handle = static_cast<std::uint32_t>(slot_of_.size());
        slot_of_.push_back(no_slot);
    }
    const std::size_t s = states_.size();
    slot_of_[handle] = static_cast<std::uint32_t>(s);
    State& st = states_.emplace_back();
    auto& p = *proxies_.emplace_back(std::make_unique<Proxy>());
    st.collider = p.collider = &c;
    st.go = p.go = &c.game_object();
    st.transform = &st.go->transform();
    st.handle = p.handle = handle;
    st.id = next_id_++;
    st.mesh = c.kind() == ShapeKind::mesh;
    if (!c.trigger && !c.is_level_geometry()) {
        auto* rb = c.game_object().get_component<Rigidbody>();
        if (rb && rb->live_ && !rb->shape_) {
            p.body = rb;
            st.body = true;
            rb->shape_ = &c;
            c.body_ = rb;
        }
    }
    set_owner(s, body_owner(*st.go));
    st.owner_stamp = st.transform->change_stamp();
    st.owner_version = bodies_version_;
    c.handle_ = handle;
    c.world_ = this;
    if (build(s)) {
        link(s);
    }
    poll(s);  // until its first step
}

void PhysicsWorld::remove(Collider& c) {
    if (c.world_ != this) {
        return;
    }
    const std::uint32_t handle = c.handle_;
    const std::size_t s = slot_of(handle);
    unlink(s);
    if (states_[s].watcher) {
        changes_.unwatch(*states_[s].transform);
        states_[s].watcher = false;
    }
    unpoll(s);
    drop_pairs(states_[s].id);
    if (bt_->reporting) {
        bt_->gone.push_back(states_[s].id);
    }
    if (Rigidbody* body = proxies_[s]->body) {
        body->shape_ = nullptr;
    }
    c.body_ = nullptr;
    c.handle_ = ~0u;
    c.world_ = nullptr;
    // The last slot moves into this one; its handle follows it there.
    if (s + 1 != states_.size()) {
        states_[s] = states_.back();
        proxies_[s] = std::move(proxies_.back());
        slot_of_[states_[s].handle] = static_cast<std::uint32_t>(s);
    }
    states_.pop_back();
    proxies_.pop_back();
    slot_of_[handle] = no_slot;
    free_handles_.push_back(handle);
}

void PhysicsWorld::set_owner(std::size_t s, GameObject* owner) {
    states_[s].owner = owner;
    proxies_[s]->owner = owner;
}

void PhysicsWorld::bodies_changed(GameObject& go) {
    bool live = false;
    for (const Rigidbody* rb : go.get_components<Rigidbody>()) {
        live = live || rb->live_;
    }
    const auto it = std::find(body_objects_.begin(), body_objects_.end(), &go);
    if (live && it == body_objects_.end()) {
        body_objects_.push_back(&go);
        ++bodies_version_;
    } else if (!live && it != body_objects_.end()) {
        body_objects_.erase(it);
        ++bodies_version_;
    }
    for (Collider* c : go.get_components<Collider>()) {
        if (c->world_ == this) {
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
    std::vector<std::pair<std::uint32_t, Collider*>> found;
    for (const State& st : states_) {
        // The collider's own flags: scene code may have set them since the last step.
        if (st.collider->is_level_geometry() && !st.collider->trigger) {
            found.emplace_back(st.id, st.collider);
        }
    }
    // Registration order, not slot order, so the same scene always gives the same mesh.
    std::sort(found.begin(), found.end());
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (const auto& [id, c] : found) {
        out.push_back(c);
    }
    return out;
}

// --- Bullet objects -------------------------------------------------------------------------

// The bounds of the collider's shape where it stands: spheres, capsules and boxes by their
// reach along each world axis, anything else by its bounding sphere. A millimetre is added
// round them, so a pair whose shapes just touch is never lost to rounding. Only a dynamic body's
// Bullet object is read (it is where the step left it); every other collider's pose is its own.
static GridBox bounds_of(const PhysicsWorld::State& st, const PhysicsWorld::Proxy& p) {
    constexpr btScalar slack = 1e-3f;
    btVector3 centre;
    btMatrix3x3 basis;
    const bool turned =
        st.shape_type == CAPSULE_SHAPE_PROXYTYPE || st.shape_type == BOX_SHAPE_PROXYTYPE;
    if (st.dynamic()) {
        const btTransform& pose = p.object->getWorldTransform();
        centre = pose.getOrigin();
        basis = pose.getBasis();
    } else {
        centre = bt(st.offset == Vec3(0, 0, 0) ? st.pos : st.pos + st.rot * st.offset);
        if (turned) {
            basis.setRotation(bt(st.rot));
        }
    }
    btVector3 reach(st.bound, st.bound, st.bound);
    if (st.shape_type == CAPSULE_SHAPE_PROXYTYPE) {
        const btScalar r = st.extent.x;
        reach = (basis.getColumn(st.axis) * st.extent.y).absolute() + btVector3(r, r, r);
    } else if (st.shape_type == BOX_SHAPE_PROXYTYPE) {
        const btMatrix3x3 a = basis.absolute();
        const btVector3 half = bt(st.extent);
        reach = btVector3(a[0].dot(half), a[1].dot(half), a[2].dot(half));
    }
    reach += btVector3(slack, slack, slack);
    const btVector3 lo = centre - reach, hi = centre + reach;
    return {lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()};
}

void PhysicsWorld::link(std::size_t s) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    if (!p.object) {
        return;
    }
    if (!st.level && !st.filed) {
        st.loose = !st.trigger && !st.body;
        file(s, bounds_of(st, p));
        st.filed = true;
        if (st.trigger) {
            p.trigger_slot = static_cast<int>(bt_->triggers.size());
            bt_->triggers.push_back(st.handle);
        }
    }
    if (st.resident()) {
        enter_bullet(s);
    }
}

void PhysicsWorld::unlink(std::size_t s) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    leave_bullet(s);
    if (st.filed) {
        bt_->grid.remove(st.handle);
        st.keep = GridBox{1, 0, 1, 0, 0, 0};
        st.filed = false;
    }
    if (p.trigger_slot >= 0) {
        auto& list = bt_->triggers;
        const auto i = static_cast<std::size_t>(p.trigger_slot);
        list[i] = list.back();
        proxies_[slot_of(list[i])]->trigger_slot = p.trigger_slot;
        list.pop_back();
        p.trigger_slot = -1;
    }
}

void PhysicsWorld::enter_bullet(std::size_t s) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    if (st.linked || !p.object) {
        return;
    }
    pose(st, p);
    if (p.body) {
        bt_->world.addRigidBody(static_cast<btRigidBody*>(p.object.get()), st.group(), -1);
    } else {
        bt_->world.addCollisionObject(p.object.get(), st.group(), -1);
    }
    st.linked = true;
    if (!st.resident()) {
        bt_->promoted.push_back(st.handle);
    }
}

void PhysicsWorld::leave_bullet(std::size_t s) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    if (!st.linked) {
        return;
    }
    if (p.body) {
        bt_->world.removeRigidBody(static_cast<btRigidBody*>(p.object.get()));
    } else {
        bt_->world.removeCollisionObject(p.object.get());
    }
    st.linked = false;
    if (!st.resident()) {
        std::erase(bt_->promoted, st.handle);
    }
}

// The bounds of its shape where it stands, as bounds_of gives them.
GridBox PhysicsWorld::bounds(std::size_t s) const {
    const State& st = states_[s];
    if (st.shape_type == SPHERE_SHAPE_PROXYTYPE && !st.dynamic() && st.centred) {
        // The crowd's own case, the same numbers bounds_of gives by the longer way.
        const float r = st.bound + 1e-3f;
        return {st.pos.x - r, st.pos.y - r, st.pos.z - r, st.pos.x + r, st.pos.y + r, st.pos.z + r};
    }
    return bounds_of(st, *proxies_[s]);
}

// Files the collider in the grid by its bounds (`box`), grown when it is loose, and notes where
// it may go before it must be filed again.
void PhysicsWorld::file(std::size_t s, const GridBox& box) {
    State& st = states_[s];
    auto& grid = bt_->grid;
    const auto put = [&](const GridBox& b) {
        if (st.filed) {
            grid.move(st.handle, b);
        } else {
            grid.insert(st.handle, b);
        }
    };
    if (st.loose) {
        st.keep = grown(box, loose_margin);
        put(st.keep);
        return;
    }
    put(box);
    const CellArea area = grid.keep_area(st.handle);
    st.keep = {area.x0, 0, area.z0, area.x1, 0, area.z1};
}

// Keeps the grid's filing of a collider that moved: a loose one is filed again only when its
// bounds leave the box it was filed with; any other within its cell tells the grid its new
// bounds and nothing else.
void PhysicsWorld::refile(std::size_t s) {
    State& st = states_[s];
    if (!st.filed) {
        return;
    }
    const GridBox box = bounds(s);
    if (st.loose) {
        if (!inside(box, st.keep)) {
            file(s, box);
        }
        return;
    }
    const float cx = (box.x0 + box.x1) / 2, cz = (box.z0 + box.z1) / 2;
    const GridBox& k = st.keep;
    if (cx >= k.x0 && cx <= k.x1 && cz >= k.z0 && cz <= k.z1 && bt_->grid.fits(box)) {
        bt_->grid.set_box(st.handle, box);
        return;
    }
    file(s, box);
}

const std::vector<std::uint32_t>& PhysicsWorld::near(const btVector3& lo, const btVector3& hi) {
    auto& hits = bt_->hits;
    hits.clear();
    bt_->grid.query({lo.x(), lo.y(), lo.z(), hi.x(), hi.y(), hi.z()},
                    [&](std::uint32_t handle) { hits.push_back(slot_of_[handle]); });
    return hits;
}

namespace {

// Stage 1: the Bullet shape of the collider at the proxy's size and scale, or null with the
// reason in `why` (mesh data that cannot be used).
std::unique_ptr<btCollisionShape> make_shape(const PhysicsWorld::State& st, PhysicsWorld::Proxy& p,
                                             const Collider& c, std::string& why) {
    const Vec3 s = glm::abs(st.scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (c.kind()) {
        case ShapeKind::sphere:
            shape = std::make_unique<btSphereShape>(dim(st.size.x) *
                                                    std::max({s.x, s.y, s.z, min_size}));
            break;
        case ShapeKind::capsule: {
            const int axis = std::clamp(static_cast<int>(st.size.z), 0, 2);
            const float r =
                dim(st.size.x) * std::max({s[(axis + 1) % 3], s[(axis + 2) % 3], min_size});
            const float h = std::max(dim(st.size.y) * s[axis] - 2 * r, min_size);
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
            const Vec3 half{dim(st.size.x * s.x) / 2, dim(st.size.y * s.y) / 2,
                            dim(st.size.z * s.z) / 2};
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
                const Vec3 w = v * st.scale;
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
std::unique_ptr<btCollisionObject> make_object(const PhysicsWorld::State& st,
                                               const PhysicsWorld::Proxy& p, const Collider& c,
                                               const btTransform& pose) {
    if (p.body) {
        float mass = p.body->mass;
        if (!(mass > 0) || !std::isfinite(mass)) {
            mass = 1;
        }
        btVector3 inertia(0, 0, 0);
        if (!st.kinematic) {
            p.shape->calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(st.kinematic ? 0 : mass, nullptr,
                                                      p.shape.get(), inertia);
        info.m_startWorldTransform = pose;
        info.m_friction = c.friction;
        info.m_rollingFriction = 0;
        info.m_restitution = 0;
        auto rb = std::make_unique<btRigidBody>(info);
        if (st.kinematic) {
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

// Stage 4: what the grid's bounds of the collider are worked out from, kept in its state.
void keep_extents(PhysicsWorld::State& st, const btCollisionShape& shape) {
    st.bound = bounding_radius(shape);
    st.shape_type = static_cast<std::uint8_t>(shape.getShapeType());
    if (st.shape_type == CAPSULE_SHAPE_PROXYTYPE) {
        const auto& capsule = static_cast<const btCapsuleShape&>(shape);
        st.axis = static_cast<std::uint8_t>(capsule.getUpAxis());
        st.extent = {capsule.getRadius(), capsule.getHalfHeight(), 0};
    } else if (st.shape_type == BOX_SHAPE_PROXYTYPE) {
        st.extent = vec(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
    }
}

// Stage 5: the new Bullet object's motion, response and sleep.
void finish_object(const PhysicsWorld::State& st, PhysicsWorld::Proxy& p) {
    if (st.dynamic()) {
        // A body rebuilt (resized, switched between kinematic and dynamic) keeps its motion.
        auto* rb = static_cast<btRigidBody*>(p.object.get());
        rb->setLinearVelocity(bt(p.body->velocity()));
        rb->setAngularVelocity(bt(p.body->angular_velocity()));
    }
    if (st.trigger) {
        p.object->setCollisionFlags(p.object->getCollisionFlags() |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    // Rigid bodies never sleep. Everything else in Bullet's world (level geometry, solid
    // colliders near a body) is left asleep, so that Bullet's step does not recompute the bounds
    // of every wall it holds: the sync refreshes those of one that moved (PhysicsWorld::sync).
    // A sleeping object still meets every body, which is always awake.
    p.object->setActivationState(p.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    p.object->setUserPointer(&p);
}

}  // namespace

bool PhysicsWorld::build(std::size_t s) {
    State& st = states_[s];
    Proxy& p = *proxies_[s];
    Collider& c = *st.collider;
    Transform& t = *st.transform;
    p.object.reset();
    p.shape.reset();
    p.mesh.reset();
    st.size = c.local_size();
    st.center = c.center;
    st.scale = t.lossy_scale();
    st.trigger = p.trigger = c.trigger;
    st.level = c.is_level_geometry();
    if (p.body && (st.trigger || st.level)) {
        p.body->shape_ = nullptr;
        p.body = nullptr;
        st.body = false;
        c.body_ = nullptr;
    }
    st.kinematic = p.body && p.body->is_kinematic;
    st.mass = p.body ? p.body->mass : 0.0f;
    st.broken = true;
    touch(st);
    const auto fail = [&](const std::string& why) {
        engine_.log().error(std::string(c.type_name()) + " on \"" + object_path(*st.go) +
                            "\" stays out of the physics world: " + why);
        return false;
    };
    if (!finite(st.size) || !finite(st.scale) || !finite(c.center)) {
        return fail("its size, scale or centre is not finite");
    }
    st.offset = c.center * st.scale;
    st.centred = st.offset == Vec3(0, 0, 0);
    std::string why;
    p.shape = make_shape(st, p, c, why);
    if (!p.shape) {
        return fail(why);
    }
    keep_extents(st, *p.shape);
    const Vec3 pos = t.position();
    const Quat rot = t.rotation();
    btTransform pose(bt(rot), bt(pos + rot * st.offset));
    p.object = make_object(st, p, c, pose);
    finish_object(st, p);
    st.pos = pos;
    st.rot = rot;
    st.seen = t.change_stamp();
    touch(st);
    st.stale = false;
    st.broken = false;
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

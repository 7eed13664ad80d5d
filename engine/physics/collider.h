#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class PhysicsWorld;
class Rigidbody;

enum class ShapeKind { sphere, capsule, box, mesh };

// A collision shape on an object, taking part in the physics world while it is enabled and its
// object is active. It follows its object's transform (position, rotation and lossy scale, with
// `center` as an offset in the object's local axes) at every physics step, and uses the object's
// layer for queries.
//
// Kinds of collider:
// - solid (the default): blocks dynamic rigid bodies; hit by queries.
// - trigger: blocks nothing; reports enter / stay / exit with every other collider it overlaps
//   (level geometry excepted), to the behaviours of both objects (see PhysicsWorld).
// - level geometry (`is_static`, scene field "static"; a MeshCollider always is): never moves
//   after it is placed as far as triggers are concerned, takes part in no trigger pair, and feeds
//   the navigation mesh (walkable floor when `walkable`, an obstacle otherwise).
//
// Switching a collider off (disable, deactivate, destroy) takes it out of the world at once and
// drops its trigger pairs without an exit. Sizes: each dimension is taken as its absolute value
// and raised to at least 1 mm; a collider with a non-finite size stays out of the world (one error
// line) until its size is fixed.
//
// Its fields (size, `center`, `trigger`, `is_static`) are read at its first physics step and then
// whenever it is synced. A collider on a root object, neither level geometry nor a rigid body's
// shape, is synced only at steps after its transform was written (see PhysicsWorld): changed
// while it stands still, its shape changes with its next move, or on switching it off and on.
// Every other collider is checked at every step.
class Collider : public Behaviour {
    // The world's part, first: the fields a physics step reads (below, and the shape's size in
    // each kind) then sit together, in one cache line or two.
    friend class PhysicsWorld;
    // Names it in the world while registered (see PhysicsWorld): stays the same whoever else
    // comes and goes.
    std::uint32_t handle_ = ~0u;
    Rigidbody* body_ = nullptr;
    PhysicsWorld* world_ = nullptr;

public:
    bool trigger = false;
    bool is_static = false;
    bool walkable = false;  // level geometry only: agents may walk on it
    Vec3 center{0, 0, 0};   // metres, in the object's local axes (scaled with it)
    // Coulomb friction of the surface; contacts use the product of both sides' values. 0 (the
    // default) lets bodies slide along walls and floors.
    float friction = 0.0f;

    virtual ShapeKind kind() const = 0;
    // Level geometry: static, or a mesh.
    bool is_level_geometry() const { return is_static || kind() == ShapeKind::mesh; }
    // The rigid body whose shape this collider is (see Rigidbody), or nullptr.
    Rigidbody* attached_rigidbody() const { return body_; }

    // The collider's surface as world-space triangles (boxes exactly; spheres and capsules as
    // their bounding boxes), appended to `vertices` (x, y, z each) and `indices` (3 a triangle).
    void append_triangles(std::vector<float>& vertices, std::vector<int>& indices) const;

protected:
    template <class T>
    static void describe_common(TypeInfo<T>& t) {
        t.field("trigger", &Collider::trigger)
            .field("center", &Collider::center)
            .field("static", &Collider::is_static)
            .field("walkable", &Collider::walkable)
            .field("friction", &Collider::friction);
    }
    void on_enable() override;
    void on_disable() override;
    // Local shape size before scale: sphere (radius), capsule (radius, height, axis), box (size).
    virtual Vec3 local_size() const = 0;
    virtual void append_local_triangles(std::vector<Vec3>& vertices,
                                        std::vector<int>& indices) const;
};

class SphereCollider : public Collider {
public:
    static void describe(TypeInfo<SphereCollider>& t);
    float radius = 0.5f;  // metres, scaled by the largest scale axis
    ShapeKind kind() const override { return ShapeKind::sphere; }

protected:
    Vec3 local_size() const override { return {radius, 0, 0}; }
};

// A capsule along `direction` (0 = x, 1 = y, 2 = z); `height` is the whole length, end caps
// included, and is at least twice the radius.
class CapsuleCollider : public Collider {
public:
    static void describe(TypeInfo<CapsuleCollider>& t);
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ShapeKind kind() const override { return ShapeKind::capsule; }

protected:
    Vec3 local_size() const override { return {radius, height, static_cast<float>(direction)}; }
};

class BoxCollider : public Collider {
public:
    static void describe(TypeInfo<BoxCollider>& t);
    Vec3 size{1, 1, 1};  // full edge lengths in metres, before scale
    ShapeKind kind() const override { return ShapeKind::box; }

protected:
    Vec3 local_size() const override { return size; }
};

// Static triangle geometry given in the scene file: `vertices` in the object's local space and
// `indices`, three per triangle. Always level geometry. The shape is built when the collider is
// switched on; after changing the arrays at run time, switch it off and on again. Bad data (index
// out of range, count not a multiple of 3, no triangle) keeps it out of the world with an error
// line.
class MeshCollider : public Collider {
public:
    static void describe(TypeInfo<MeshCollider>& t);
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    ShapeKind kind() const override { return ShapeKind::mesh; }

protected:
    Vec3 local_size() const override { return {1, 1, 1}; }
    void append_local_triangles(std::vector<Vec3>& vertices,
                                std::vector<int>& indices) const override;
};

}  // namespace viza

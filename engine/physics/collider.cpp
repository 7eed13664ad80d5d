/*
 * Connects colliders to the physics world and turns their shapes into triangles. Enabling
 * registers a collider with the engine's PhysicsWorld; disabling removes it through the world
 * pointer that registration stored. append_triangles takes local geometry from the virtual
 * append_local_triangles, moves it to world space and appends it to the caller's buffers. Meshes
 * supply their own arrays there, while other shapes supply a box.
 */
#include "engine/physics/collider.h"

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace viza {

void Collider::on_enable() {
    PhysicsWorld::of(engine()).add(*this);
}

void Collider::on_disable() {
    // Null once the world has let go of this collider, as its destructor and its step's sync can
    // do first.
    if (world_) {
        world_->remove(*this);
    }
}

void Collider::append_local_triangles(std::vector<Vec3>& vertices,
                                      std::vector<int>& indices) const {
    // The shape's box in the object's local space (before scale, which the caller applies).
    Vec3 half{0.5f, 0.5f, 0.5f};
    const Vec3 size = local_size();
    switch (kind()) {
        case ShapeKind::sphere:
            half = Vec3(std::abs(size.x));
            break;
        case ShapeKind::capsule: {
            half = Vec3(std::abs(size.x));
            const int axis = std::clamp(static_cast<int>(size.z), 0, 2);
            // The height counts the end caps, so half of it is the extent, but never less than the
            // radius: radius 0.5 with height 2 gives 1, with height 0.6 gives 0.5.
            half[axis] = std::max(std::abs(size.y) / 2, std::abs(size.x));
            break;
        }
        case ShapeKind::box:
            half = glm::abs(size) / 2.0f;
            break;
        case ShapeKind::mesh:
            return;
    }
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i pick the signs of x, y and z, an order the face table relies on:
        // corner 5 is (+x, -y, +z).
        vertices.push_back(center + Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                                         (i & 4) ? half.z : -half.z));
    }
    // Outward-facing (counter-clockwise seen from outside, y up).
    static constexpr int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                         {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                         {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& f : faces) {
        indices.insert(indices.end(), {base + f[0], base + f[1], base + f[2]});
    }
}

void Collider::append_triangles(std::vector<float>& vertices, std::vector<int>& indices) const {
    std::vector<Vec3> local;
    std::vector<int> tris;
    append_local_triangles(local, tris);
    const glm::mat4 m = transform().local_to_world();
    // Three floats make one vertex, so 24 floats already present shift the new indices by 8.
    const int base = static_cast<int>(vertices.size() / 3);
    for (Vec3 v : local) {
        const Vec3 w = Vec3(m * Vec4(v, 1.0f));
        vertices.insert(vertices.end(), {w.x, w.y, w.z});
    }
    for (int i : tris) {
        indices.push_back(base + i);
    }
}

void MeshCollider::append_local_triangles(std::vector<Vec3>& out_vertices,
                                          std::vector<int>& out_indices) const {
    // Both checks come before the first append, so bad data adds nothing.
    if (indices.size() % 3 != 0) {
        return;
    }
    for (int i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
            return;
        }
    }
    for (Vec3 v : vertices) {
        out_vertices.push_back(v + center);
    }
    // Copied without an offset, so the output must start empty, as it does in append_triangles.
    out_indices.insert(out_indices.end(), indices.begin(), indices.end());
}

void SphereCollider::describe(TypeInfo<SphereCollider>& t) {
    describe_common(t);
    t.field("radius", &SphereCollider::radius).not_negative();
}

void CapsuleCollider::describe(TypeInfo<CapsuleCollider>& t) {
    describe_common(t);
    t.field("radius", &CapsuleCollider::radius)
        .not_negative()
        .field("height", &CapsuleCollider::height)
        .not_negative()
        .field("direction", &CapsuleCollider::direction);
}

void BoxCollider::describe(TypeInfo<BoxCollider>& t) {
    describe_common(t);
    t.field("size", &BoxCollider::size).not_negative();
}

void MeshCollider::describe(TypeInfo<MeshCollider>& t) {
    describe_common(t);
    t.field("vertices", &MeshCollider::vertices).field("indices", &MeshCollider::indices);
}

}  // namespace viza

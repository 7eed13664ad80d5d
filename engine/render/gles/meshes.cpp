/*
 * Builds the unit shapes as triangle lists with a normal per vertex. The shape functions place
 * vertices and name the corners of each triangle in whatever order is handy; add_triangle() then
 * settles the winding from the normals. Indices have 16 bits, so a mesh must stay within 65536
 * vertices.
 */
#include "engine/render/gles/meshes.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace viza::gles {

namespace {

// Swaps two corners when the triangle's own normal points against the sum of its vertex normals.
// The vertices must therefore be in the mesh, with outward normals, before this is called.
void add_triangle(MeshData& m, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    const Vec3 pa = m.vertices[a].position, pb = m.vertices[b].position,
               pc = m.vertices[c].position;
    const Vec3 outward = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
    if (glm::dot(glm::cross(pb - pa, pc - pa), outward) < 0) {
        std::swap(b, c);
    }
    m.indices.insert(m.indices.end(), {a, b, c});
}

// u and v are half edges, so the corners lie at centre ± u ± v.
void add_quad(MeshData& m, Vec3 centre, Vec3 u, Vec3 v, Vec3 normal) {
    const auto base = static_cast<std::uint16_t>(m.vertices.size());
    for (Vec3 p : {centre - u - v, centre + u - v, centre + u + v, centre - u + v}) {
        m.vertices.push_back({p, normal});
    }
    add_triangle(m, base, base + 1, base + 2);
    add_triangle(m, base, base + 2, base + 3);
}

}  // namespace

MeshData unit_box() {
    MeshData m;
    const Vec3 axes[3] = {vec3::right, vec3::up, vec3::forward};
    for (int a = 0; a < 3; ++a) {
        // Each face gets its own four vertices, since the corners of a box need a different normal
        // per face: 24 vertices and 36 indices in all.
        const Vec3 n = axes[a], u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
        add_quad(m, n * 0.5f, u, v, n);
        add_quad(m, -n * 0.5f, u, v, -n);
    }
    return m;
}

MeshData unit_sphere(int rings, int segments) {
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        const float theta = std::numbers::pi_v<float> * r / rings;
        // The last column repeats the first one's positions, so a row has segments + 1 vertices:
        // 13 * 21 = 273 by default.
        for (int s = 0; s <= segments; ++s) {
            const float phi = 2 * std::numbers::pi_v<float> * s / segments;
            const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                         std::sin(theta) * std::sin(phi));
            m.vertices.push_back({n * 0.5f, n});
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(r * row + s);
            const auto b = static_cast<std::uint16_t>(a + row);
            // All vertices of the first and the last row coincide at a pole. The triangle with two
            // corners there has no area, and is left out.
            if (r > 0) {
                add_triangle(m, a, b, static_cast<std::uint16_t>(a + 1));
            }
            if (r < rings - 1) {
                add_triangle(m, static_cast<std::uint16_t>(a + 1), b,
                             static_cast<std::uint16_t>(b + 1));
            }
        }
    }
    return m;
}

// Makes the side only, without end caps; bottom and top vertices alternate, so column s starts at
// index 2 * s.
MeshData unit_cylinder(int segments) {
    MeshData m;
    for (int s = 0; s <= segments; ++s) {
        const float phi = 2 * std::numbers::pi_v<float> * s / segments;
        const Vec3 n(std::cos(phi), 0, std::sin(phi));
        m.vertices.push_back({n * 0.5f + Vec3(0, -0.5f, 0), n});
        m.vertices.push_back({n * 0.5f + Vec3(0, 0.5f, 0), n});
    }
    for (int s = 0; s < segments; ++s) {
        const auto a = static_cast<std::uint16_t>(s * 2);
        add_triangle(m, a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 2));
        add_triangle(m, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 3),
                     static_cast<std::uint16_t>(a + 2));
    }
    return m;
}

MeshData unit_plane() {
    MeshData m;
    add_quad(m, vec3::zero, vec3::right * 0.5f, vec3::forward * 0.5f, vec3::up);
    return m;
}

}  // namespace viza::gles

#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"

namespace viza::gles {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

// A triangle list. Every triangle (a, b, c) has cross(b - a, c - a) pointing out of the shape.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
};

// The unit shapes the renderer scales: a box from -0.5 to 0.5 on every axis, a ball of diameter
// 1, a cylinder's side of diameter 1 and height 1 along y (a capsule is a cylinder and two
// balls), and a 1 x 1 plane in x and z facing +y.
MeshData unit_box();
MeshData unit_sphere(int rings = 12, int segments = 20);
MeshData unit_cylinder(int segments = 20);
MeshData unit_plane();

}  // namespace viza::gles

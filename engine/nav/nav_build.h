// Building a navigation mesh, stage by stage: the level geometry gathered from the physics
// world, the Recast settings for it, the key it is cached under, and the Recast and Detour build
// itself. NavWorld::build runs them in that order.
#pragma once

#include <Recast.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/nav/nav_world.h"

namespace viza {

class PhysicsWorld;

// Triangles of the level geometry (x, y, z a vertex, three indices a triangle), each triangle's
// Recast area, and the corners of the obstacle boxes whose insides must not be walkable.
struct NavGeometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    // Obstacle boxes, whose insides are filled: Recast only sees surfaces, and the floor inside a
    // hollow box would otherwise be walkable (an island agents could be warped onto).
    std::vector<std::array<Vec3, 8>> solids;
    bool any_walkable = false;
    bool usable() const { return any_walkable && !tris.empty(); }
};

// The physics world's level colliders as Recast input: walkable ones as floor (up to the
// settings' slope), the others as obstacles. A collider with non-finite corners is left out.
NavGeometry gather_level_geometry(const PhysicsWorld* physics, const NavSettings& settings);

// Recast's settings for the geometry: cells of half the agent radius, coarser for a level too big
// for the memory bound.
rcConfig recast_config(const NavGeometry& geometry, const NavSettings& settings);

// The cache key: everything the mesh depends on.
std::uint64_t nav_mesh_key(const rcConfig& config, const NavGeometry& geometry);

// Detour mesh data (allocated with dtAlloc, owned by the caller) built by Recast; false with the
// reason in `error`, or with `error` empty when the geometry holds nowhere an agent fits.
struct NavMeshData {
    unsigned char* data = nullptr;
    int size = 0;
};
bool build_nav_mesh_data(const NavGeometry& geometry, const rcConfig& config,
                         const NavSettings& settings, NavMeshData& out, std::string& error);

}  // namespace viza

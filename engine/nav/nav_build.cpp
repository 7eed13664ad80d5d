#include "engine/nav/nav_build.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/nav/nav_cache.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"

namespace viza {

namespace {

constexpr int max_grid_cells = 4'000'000;  // Recast columns of one mesh (memory bound)
constexpr char cache_magic[8] = {'V', 'Z', 'N', 'A', 'V', 'M', 'S', '1'};

std::uint64_t fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull) {
    return nav_fnv(data, size, h);
}

// Convex hull of the corners seen from above (x, z), counter-clockwise, as x, y, z triples.
std::vector<float> footprint(const std::array<Vec3, 8>& corners) {
    std::vector<Vec2> pts;
    for (Vec3 c : corners) {
        pts.emplace_back(c.x, c.z);
    }
    std::sort(pts.begin(), pts.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    const auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
            --k;
        }
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) {
            --k;
        }
        hull[k++] = pts[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    std::vector<float> out;
    for (Vec2 p : hull) {
        out.insert(out.end(), {p.x, 0.0f, p.y});
    }
    return out;
}

}  // namespace

NavGeometry gather_level_geometry(const PhysicsWorld* physics, const NavSettings& settings) {
    NavGeometry geo;
    if (physics) {
        for (Collider* c : physics->level_colliders()) {
            const std::size_t first_vert = geo.verts.size() / 3;
            const std::size_t first_tri = geo.tris.size() / 3;
            c->append_triangles(geo.verts, geo.tris);
            if (!std::all_of(geo.verts.begin() + static_cast<std::ptrdiff_t>(first_vert * 3),
                             geo.verts.end(), [](float v) { return std::isfinite(v); })) {
                geo.verts.resize(first_vert * 3);  // a broken collider (see Collider) is left out
                geo.tris.resize(first_tri * 3);
                continue;
            }
            const std::size_t count = geo.tris.size() / 3 - first_tri;
            if (!c->walkable && c->kind() != ShapeKind::mesh &&
                geo.verts.size() / 3 >= first_vert + 8) {
                std::array<Vec3, 8> corners;
                for (std::size_t k = 0; k < 8; ++k) {
                    const float* v = &geo.verts[(first_vert + k) * 3];
                    corners[k] = {v[0], v[1], v[2]};
                }
                geo.solids.push_back(corners);
            }
            geo.areas.resize(geo.tris.size() / 3, RC_NULL_AREA);
            if (c->walkable && count > 0) {
                geo.any_walkable = true;
                rcContext none(false);
                rcMarkWalkableTriangles(&none, settings.max_slope, geo.verts.data(),
                                        static_cast<int>(geo.verts.size() / 3),
                                        &geo.tris[first_tri * 3], static_cast<int>(count),
                                        &geo.areas[first_tri]);
            }
        }
    }
    return geo;
}

rcConfig recast_config(const NavGeometry& geometry, const NavSettings& settings) {
    rcConfig cfg{};
    cfg.cs = std::clamp(settings.agent_radius / 2, 0.05f, 0.5f);
    rcCalcBounds(geometry.verts.data(), static_cast<int>(geometry.verts.size() / 3), cfg.bmin,
                 cfg.bmax);
    for (;;) {
        rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
        if (static_cast<long long>(cfg.width) * cfg.height <= max_grid_cells) {
            break;
        }
        cfg.cs *= 1.25f;  // a big level gets coarser cells rather than running out of memory
    }
    cfg.ch = std::max(cfg.cs / 4, 0.02f);
    cfg.walkableSlopeAngle = settings.max_slope;
    cfg.walkableHeight = static_cast<int>(std::ceil(settings.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(settings.step_height / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(settings.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    return cfg;
}

std::uint64_t nav_mesh_key(const rcConfig& config, const NavGeometry& geometry) {
    std::uint64_t key = fnv(cache_magic, sizeof cache_magic);
    key = fnv(&config, sizeof config, key);
    key = fnv(geometry.verts.data(), geometry.verts.size() * sizeof(float), key);
    key = fnv(geometry.tris.data(), geometry.tris.size() * sizeof(int), key);
    key = fnv(geometry.areas.data(), geometry.areas.size(), key);
    return key;
}

bool build_nav_mesh_data(const NavGeometry& geometry, const rcConfig& cfg,
                         const NavSettings& settings, NavMeshData& out, std::string& error) {
    rcContext ctx(false);
    const auto& verts = geometry.verts;
    const auto& tris = geometry.tris;
    const auto& areas = geometry.areas;
    const int nv = static_cast<int>(verts.size() / 3);
    const int nt = static_cast<int>(tris.size() / 3);
    std::unique_ptr<rcHeightfield, void (*)(rcHeightfield*)> solid(rcAllocHeightfield(),
                                                                   rcFreeHeightField);
    std::unique_ptr<rcCompactHeightfield, void (*)(rcCompactHeightfield*)> chf(
        rcAllocCompactHeightfield(), rcFreeCompactHeightfield);
    std::unique_ptr<rcContourSet, void (*)(rcContourSet*)> cset(rcAllocContourSet(),
                                                                rcFreeContourSet);
    std::unique_ptr<rcPolyMesh, void (*)(rcPolyMesh*)> pmesh(rcAllocPolyMesh(), rcFreePolyMesh);
    std::unique_ptr<rcPolyMeshDetail, void (*)(rcPolyMeshDetail*)> dmesh(rcAllocPolyMeshDetail(),
                                                                         rcFreePolyMeshDetail);
    bool ok = solid && chf && cset && pmesh && dmesh &&
              rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                                  cfg.ch) &&
              rcRasterizeTriangles(&ctx, verts.data(), nv, tris.data(), areas.data(), nt, *solid,
                                   cfg.walkableClimb);
    if (ok) {
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
        ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf);
        // The voxel spans are the build's largest part (about 7 MB for the school) and nothing
        // below reads them: freed here, they are not held on top of everything the regions,
        // contours and meshes allocate.
        solid.reset();
        for (const auto& box : geometry.solids) {
            if (!ok) {
                break;
            }
            std::vector<float> hull = footprint(box);
            float lo = box[0].y, hi = box[0].y;
            for (Vec3 v : box) {
                lo = std::min(lo, v.y);
                hi = std::max(hi, v.y);
            }
            rcMarkConvexPolyArea(&ctx, hull.data(), static_cast<int>(hull.size() / 3),
                                 lo - 2 * cfg.ch, hi, RC_NULL_AREA, *chf);
        }
        ok = ok && rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) &&
             rcBuildDistanceField(&ctx, *chf) &&
             rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
             rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset) &&
             rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh) &&
             rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                   cfg.detailSampleMaxError, *dmesh);
    }
    if (!ok) {
        error = "Navigation mesh build failed (level too large or too detailed)";
        return false;
    }
    if (pmesh->npolys == 0) {
        return false;  // walkable geometry, but nowhere an agent fits
    }
    // The detail mesh lies one cell height above the voxel tops; agents stand on the floor.
    for (int i = 0; i < dmesh->nverts; ++i) {
        dmesh->verts[i * 3 + 1] -= cfg.ch;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? 1 : 0;
    }
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = settings.agent_height;
    params.walkableRadius = settings.agent_radius;
    params.walkableClimb = settings.step_height;
    rcVcopy(params.bmin, pmesh->bmin);
    // Voxel tops round surfaces up by up to a cell; lowering the mesh by one puts surfaces at
    // cell boundaries exactly where they are and the others at most a cell below.
    params.bmin[1] -= cfg.ch;
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    if (!dtCreateNavMeshData(&params, &out.data, &out.size)) {
        error = "Navigation mesh build failed: too many vertices for one mesh";
        return false;
    }
    return true;
}

}  // namespace viza

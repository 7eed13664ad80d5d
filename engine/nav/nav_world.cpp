#include "engine/nav/nav_world.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/math/trig.h"
#include "engine/nav/nav_build.h"
#include "engine/nav/nav_cache.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/resources/asset_reader.h"

namespace viza {

namespace {

constexpr int max_path_polys = 4096;
constexpr int max_corners = 512;
constexpr int max_nodes = 65535;
static_assert(max_corners < (1 << 15), "NavAgentState counts corners in 15 bits");
static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t),
              "NavAgentState keeps 32-bit polygon refs");

bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

struct NavWorld::Detour {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    Vec3 bmin{0, 0, 0}, bmax{0, 0, 0};
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(max_path_polys);
    std::vector<float> straight = std::vector<float>(3 * max_corners);
    // Per tile, per polygon: the height of a polygon whose detail triangles are all level
    // (every corner at one height), NaN for the others. A walk over a level polygon needs no
    // height query: every point of it is at that height, to the last bit.
    std::vector<std::vector<float>> level_heights;

    ~Detour() { reset(); }
    void reset() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
        level_heights.clear();
    }
    // Takes ownership of `data` (allocated with dtAlloc) whatever happens.
    bool open(unsigned char* data, int size) {
        reset();
        mesh = dtAllocNavMesh();
        // A mesh that refuses the data (another Detour version, a bad tile) has not taken it.
        if (!mesh || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
            dtFree(data);
            reset();
            return false;
        }
        query = dtAllocNavMeshQuery();
        if (!query || dtStatusFailed(query->init(mesh, max_nodes))) {
            reset();
            return false;
        }
        const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh)->getTile(0);
        if (tile && tile->header) {
            bmin = {tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]};
            bmax = {tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]};
        }
        find_level_polygons();
        return true;
    }
    void find_level_polygons() {
        const dtNavMesh& nav = *mesh;
        level_heights.assign(static_cast<std::size_t>(nav.getMaxTiles()), {});
        for (int ti = 0; ti < nav.getMaxTiles(); ++ti) {
            const dtMeshTile* tile = nav.getTile(ti);
            if (!tile || !tile->header) {
                continue;
            }
            auto& heights = level_heights[static_cast<std::size_t>(ti)];
            heights.assign(static_cast<std::size_t>(tile->header->polyCount), NAN);
            for (int pi = 0; pi < tile->header->polyCount; ++pi) {
                const dtPoly& poly = tile->polys[pi];
                if (poly.getType() != DT_POLYTYPE_GROUND || !tile->detailMeshes) {
                    continue;
                }
                const dtPolyDetail& pd = tile->detailMeshes[pi];
                const float h = tile->verts[poly.verts[0] * 3 + 1];
                bool level = true;
                for (int j = 0; j < poly.vertCount && level; ++j) {
                    level = tile->verts[poly.verts[j] * 3 + 1] == h;
                }
                for (unsigned j = 0; j < pd.vertCount && level; ++j) {
                    level = tile->detailVerts[(pd.vertBase + j) * 3 + 1] == h;
                }
                if (level) {
                    heights[static_cast<std::size_t>(pi)] = h;
                }
            }
        }
    }
    // The polygon's corners (x, y, z each) into `verts`; returns how many.
    static int corners(const dtMeshTile& tile, const dtPoly& poly, float* verts) {
        for (int i = 0; i < poly.vertCount; ++i) {
            dtVcopy(&verts[i * 3], &tile.verts[poly.verts[i] * 3]);
        }
        return poly.vertCount;
    }
    // What the query filter's test says of `poly` (Detour's own is not exported): its flags
    // hold one that the filter takes and none that it leaves out.
    bool passes(const dtPoly& poly) const {
        return (poly.flags & filter.getIncludeFlags()) != 0 &&
               (poly.flags & filter.getExcludeFlags()) == 0;
    }
    // The polygons across the inner edges of `poly` (whose corners are in `cur`) that the
    // surface search from `from` toward `to` tries first, in its order, up to the first that
    // holds `to`: its ref, its corners in `out` and `nout`. moveAlongSurface ends at that very
    // polygon, with `to` itself, when one of them holds it. 0 when none does, or when the
    // polygon borders another tile: the search itself then.
    dtPolyRef first_ring(const dtMeshTile& tile, const dtPoly& poly, const float* cur,
                         const float* from, const float* to, float* out, int& nout) const {
        // The search's bounds: a circle about the middle of the step, through both its ends.
        float middle[3];
        dtVlerp(middle, from, to, 0.5f);
        const float reach = dtSqr(dtVdist(from, to) / 2.0f + 0.001f);
        const dtPolyRef base = mesh->getPolyRefBase(&tile);
        for (int i = 0, j = poly.vertCount - 1; i < poly.vertCount; j = i++) {
            const unsigned short nei = poly.neis[j];
            if (nei & DT_EXT_LINK) {
                return 0;
            }
            if (nei == 0) {
                continue;  // a wall
            }
            const unsigned idx = nei - 1u;
            const dtPoly& next = tile.polys[idx];
            const dtPolyRef ref = base | static_cast<dtPolyRef>(idx);
            float t = 0;
            if (!passes(next) ||
                dtDistancePtSegSqr2D(middle, &cur[j * 3], &cur[i * 3], t) > reach) {
                continue;
            }
            nout = corners(tile, next, out);
            if (dtPointInPolygon(to, out, nout)) {
                return ref;
            }
        }
        return 0;
    }
    // The height of a level polygon, NaN for others.
    float level_height(dtPolyRef ref) const {
        unsigned salt = 0, it = 0, ip = 0;
        mesh->decodePolyId(ref, salt, it, ip);
        if (it >= level_heights.size() || ip >= level_heights[it].size()) {
            return NAN;
        }
        return level_heights[it][ip];
    }
    // The nearest polygon whose nearest point lies within `ext` of `p` on every axis (Detour
    // looks at every polygon whose bounds touch the box, however far its nearest point is).
    dtPolyRef nearest(Vec3 p, Vec3 ext, Vec3& out) const {
        dtPolyRef ref = 0;
        float pt[3];
        if (dtStatusFailed(query->findNearestPoly(&p.x, &ext.x, &filter, &ref, pt)) || !ref) {
            return 0;
        }
        const Vec3 at{pt[0], pt[1], pt[2]};
        const Vec3 off = glm::abs(at - p);
        if (off.x > ext.x || off.y > ext.y || off.z > ext.z) {
            return 0;
        }
        out = at;
        return ref;
    }
};

NavWorld::NavWorld(Engine& engine)
    : engine_(engine),
      dt_(std::make_unique<Detour>()),
      cache_dir_(engine.config().profile_dir / "navmesh-cache") {
    if (auto* physics = engine.service<PhysicsWorld>();
        physics && !physics->scene_sections().is_null()) {
        // Created after its scene was opened: that scene still wants its mesh.
        Scene dummy;
        scene_opened(dummy, physics->scene_sections());
    }
}

NavWorld::~NavWorld() {
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent& a = agents_.owner(i);
        a.handle_ = {};
        a.world_ = nullptr;
        a.agents_ = nullptr;
        a.remaining_ = 0;
        a.step_ = Vec3(0, 0, 0);
        a.step_time_ = 1;
    }
}

NavWorld& NavWorld::of(Engine& engine) {
    return engine.required_service<NavWorld>("NavWorld");
}

bool NavWorld::has_mesh() const {
    return dt_->query != nullptr;
}

void NavWorld::clear() {
    dt_->reset();
    from_cache_ = false;
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        agents_.state(i).poly = 0;
        reset_path(i);
    }
}

void NavWorld::scene_opened(Scene&, const nlohmann::json& sections) {
    NavSettings s;
    if (sections.is_object() && sections.contains("navigation")) {
        const auto& nav = sections["navigation"];
        const auto read = [&](const char* key, float& v) {
            if (!nav.is_object() || !nav.contains(key)) {
                return;
            }
            const auto& j = nav[key];
            if (!j.is_number() || !(j.get<double>() > 0) || !std::isfinite(j.get<double>())) {
                engine_.log().error(std::string("navigation.") + key +
                                    " must be a positive number; using " + std::to_string(v));
                return;
            }
            v = j.get<float>();
        };
        read("agent_radius", s.agent_radius);
        read("agent_height", s.agent_height);
        read("step_height", s.step_height);
        read("max_slope", s.max_slope);
    }
    build(s);
}

void NavWorld::scene_closed(Scene&) {
    clear();
}

// --- building -------------------------------------------------------------------------------

bool NavWorld::build(const NavSettings& settings) {
    clear();
    stats_ = {};
    settings_ = settings;
    const NavGeometry geometry = gather_level_geometry(engine_.service<PhysicsWorld>(), settings);
    if (!geometry.usable()) {
        return false;
    }
    const rcConfig config = recast_config(geometry, settings);
    const std::uint64_t key = nav_mesh_key(config, geometry);
    if (read_cache(key)) {
        from_cache_ = true;
    } else {
        NavMeshData mesh;
        std::string error;
        if (!build_nav_mesh_data(geometry, config, settings, mesh, error)) {
            if (!error.empty()) {
                engine_.log().error(error);
            }
            return false;
        }
        write_cache(key, mesh.data, mesh.size);
        if (!dt_->open(mesh.data, mesh.size)) {
            engine_.log().error("Navigation mesh could not be opened");
            return false;
        }
    }
    for (std::size_t i = 0; i < agents_.size(); ++i) {
        snap(i, agents_.transform(i).position());
    }
    return true;
}

// The file format and its checks are in nav_cache.h. A file that exists but cannot be used is
// reported in one line and rebuilt; the build then replaces it.
bool NavWorld::read_cache(std::uint64_t key) {
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.nav", static_cast<unsigned long long>(key));
    const auto path = cache_dir_ / name;
    std::string error;
    const auto bytes = AssetReader::read_file(path, AssetKind::nav_cache, error);
    if (!bytes) {
        if (!AssetReader::is_missing(error)) {
            engine_.log().error("Navigation cache: " + error + "; building the mesh again");
        }
        return false;
    }
    auto mesh = decode_nav_cache(*bytes, key, error);
    if (!mesh) {
        engine_.log().error("Navigation cache " + path.string() + " is damaged (" + error +
                            "); building the mesh again and replacing it");
        return false;
    }
    const int size = static_cast<int>(mesh->size());
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) {
        return false;
    }
    std::memcpy(data, mesh->data(), mesh->size());
    if (!dt_->open(data, size)) {
        engine_.log().error("Navigation cache " + path.string() +
                            " is refused by Detour; building the mesh again and replacing it");
        return false;
    }
    return true;
}

void NavWorld::write_cache(std::uint64_t key, const unsigned char* data, int size) {
    std::error_code ec;
    std::filesystem::create_directories(cache_dir_, ec);
    char name[40];
    std::snprintf(name, sizeof name, "%016llx.nav", static_cast<unsigned long long>(key));
    const auto final_path = cache_dir_ / name;
    auto tmp = final_path;
    tmp += ".tmp" + std::to_string(::getpid());
    {
        const std::string bytes =
            encode_nav_cache(key, data, static_cast<std::size_t>(std::max(size, 0)));
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(tmp, ec);
            return;  // no cache this time; the mesh itself is fine
        }
    }
    std::filesystem::rename(tmp, final_path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
    }
}

std::optional<Vec3> NavWorld::nearest_point(Vec3 p, Vec3 half_extents) const {
    if (!has_mesh() || !finite(p) || !finite(half_extents)) {
        return std::nullopt;
    }
    Vec3 out;
    if (!dt_->nearest(p, glm::abs(half_extents), out)) {
        return std::nullopt;
    }
    return out;
}

// --- agents ---------------------------------------------------------------------------------

void NavWorld::add(NavMeshAgent& a) {
    if (a.world_) {
        return;
    }
    a.handle_ = agents_.add(a, a.transform());
    a.world_ = this;
    a.agents_ = &agents_;
    snap(agents_.size() - 1, a.transform().position());
}

void NavWorld::remove(NavMeshAgent& a) {
    if (a.world_ != this) {
        return;
    }
    agents_.remove(a.handle_);
    a.handle_ = {};
    a.world_ = nullptr;
    a.agents_ = nullptr;
    a.remaining_ = 0;
    a.step_ = Vec3(0, 0, 0);
    a.step_time_ = 1;
}

bool NavWorld::snap(std::size_t i, Vec3 position) {
    // Unlike a warp, a failed snap leaves the agent off the mesh.
    agents_.state(i).poly = 0;
    return warp(i, position);
}

bool NavWorld::warp(NavMeshAgent& a, Vec3 position) {
    const int i = agents_.slot(a.handle_);
    return i >= 0 && warp(static_cast<std::size_t>(i), position);
}

bool NavWorld::warp(std::size_t i, Vec3 position) {
    if (!has_mesh() || !finite(position)) {
        return false;
    }
    Vec3 at;
    const dtPolyRef ref = dt_->nearest(position, {1.0f, settings_.agent_height, 1.0f}, at);
    if (!ref) {
        return false;
    }
    NavAgentState& a = agents_.state(i);
    Transform& t = agents_.transform(i);
    a.poly = ref;
    a.pos = at;
    t.set_position(at);
    a.stamp = t.change_stamp();
    reset_path(i);
    return true;
}

void NavWorld::reset_path(NavMeshAgent& a) {
    if (const int i = agents_.slot(a.handle_); i >= 0) {
        reset_path(static_cast<std::size_t>(i));
    }
}

void NavWorld::reset_path(std::size_t i) {
    NavAgentPath& p = agents_.path(i);
    p.corners.clear();
    p.rest.clear();
    NavAgentState& a = agents_.state(i);
    a.next = 0;
    a.corners = 0;
    a.facing = 0;
    a.speed_now = 0;
    a.leg = 0;
    a.clear = -1;
    agents_.owner(i).remaining_ = 0;
    stand_still(i);
}

void NavWorld::stand_still(std::size_t i) {
    NavAgentState& a = agents_.state(i);
    if (a.moving) {
        a.moving = 0;
        NavMeshAgent& owner = agents_.owner(i);
        owner.step_ = Vec3(0, 0, 0);
        owner.step_time_ = 1;
    }
}

void NavWorld::aim(std::size_t i) {
    NavAgentState& a = agents_.state(i);
    a.clear = -1;  // a new corner: a new stretch to measure, and a new way to face
    a.facing = 0;
    a.leg = 0;
    if (!a.at_end()) {
        const NavAgentPath& p = agents_.path(i);
        a.corner = p.corners[a.next];
        a.rest = p.rest[a.next];
        a.leg = glm::distance(a.pos, a.corner);
    }
}

std::vector<Vec3> NavWorld::find_path(Vec3 from, Vec3 to) const {
    std::vector<Vec3> out;
    if (!has_mesh() || !finite(from) || !finite(to)) {
        return out;
    }
    const Detour& d = *dt_;
    const Vec3 ext{2.0f, settings_.agent_height * 2, 2.0f};
    Vec3 start_pt, goal_pt;
    const dtPolyRef start = d.nearest(from, ext, start_pt);
    const dtPolyRef goal = d.nearest(to, ext, goal_pt);
    if (!start || !goal) {
        return out;
    }
    std::vector<dtPolyRef> polys(max_path_polys);
    std::vector<float> straight(3 * max_corners);
    int npolys = 0;
    if (dtStatusFailed(d.query->findPath(start, goal, &start_pt.x, &goal_pt.x, &d.filter,
                                         polys.data(), &npolys, max_path_polys)) ||
        npolys == 0) {
        return out;
    }
    Vec3 end = goal_pt;
    if (polys[static_cast<std::size_t>(npolys - 1)] != goal) {
        d.query->closestPointOnPoly(polys[static_cast<std::size_t>(npolys - 1)], &goal_pt.x, &end.x,
                                    nullptr);
    }
    int ncorners = 0;
    if (dtStatusFailed(d.query->findStraightPath(&start_pt.x, &end.x, polys.data(), npolys,
                                                 straight.data(), nullptr, nullptr, &ncorners,
                                                 max_corners))) {
        return out;
    }
    for (int i = 1; i < ncorners; ++i) {
        const float* p = &straight[static_cast<std::size_t>(3 * i)];
        out.emplace_back(p[0], p[1], p[2]);
    }
    if (out.empty()) {
        out.push_back(end);
    }
    return out;
}

bool NavWorld::plan(NavMeshAgent& agent, Vec3 goal) {
    const int i = agents_.slot(agent.handle_);
    return i >= 0 && plan(static_cast<std::size_t>(i), goal);
}

bool NavWorld::plan(std::size_t i, Vec3 goal) {
    reset_path(i);
    if (!has_mesh() || !finite(goal)) {
        return false;
    }
    if (!agents_.state(i).poly && !snap(i, agents_.transform(i).position())) {
        return false;
    }
    NavAgentState& a = agents_.state(i);
    NavAgentPath& path = agents_.path(i);
    Detour& d = *dt_;
    Vec3 goal_pt;
    dtPolyRef goal_ref = d.nearest(goal, {2.0f, settings_.agent_height * 2, 2.0f}, goal_pt);
    if (!goal_ref) {
        // Far off the mesh: search the whole mesh around the nearest point of its bounds.
        const Vec3 c = glm::clamp(goal, d.bmin, d.bmax);
        goal_ref = d.nearest(c, d.bmax - d.bmin + Vec3(1), goal_pt);
    }
    if (!goal_ref) {
        return false;
    }
    int npolys = 0;
    const dtPolyRef start = a.poly;
    if (dtStatusFailed(d.query->findPath(start, goal_ref, &a.pos.x, &goal_pt.x, &d.filter,
                                         d.polys.data(), &npolys, max_path_polys)) ||
        npolys == 0) {
        return false;
    }
    Vec3 end = goal_pt;
    if (d.polys[static_cast<std::size_t>(npolys - 1)] != goal_ref) {
        // Unreachable: the closest point of the polygon the search got nearest to.
        d.query->closestPointOnPoly(d.polys[static_cast<std::size_t>(npolys - 1)], &goal_pt.x,
                                    &end.x, nullptr);
    }
    int ncorners = 0;
    if (dtStatusFailed(d.query->findStraightPath(&a.pos.x, &end.x, d.polys.data(), npolys,
                                                 d.straight.data(), nullptr, nullptr, &ncorners,
                                                 max_corners))) {
        return false;
    }
    std::vector<Vec3>& corners = path.corners;
    for (int c = 1; c < ncorners; ++c) {
        const float* p = &d.straight[static_cast<std::size_t>(3 * c)];
        corners.emplace_back(p[0], p[1], p[2]);
    }
    if (corners.empty()) {
        corners.push_back(end);
    }
    path.rest.assign(corners.size(), 0.0f);
    for (std::size_t c = corners.size() - 1; c-- > 0;) {
        path.rest[c] = path.rest[c + 1] + glm::distance(corners[c], corners[c + 1]);
    }
    a.corners = static_cast<std::uint32_t>(corners.size()) & 0x7fff;
    a.next = 0;
    aim(i);
    NavMeshAgent& owner = agents_.owner(i);
    owner.destination_ = corners.back();
    owner.remaining_ = a.leg + a.rest;
    return true;
}

// How far a point must lie inside a polygon (metres, on the ground plane) for Detour's
// point-in-polygon test to say inside whatever its rounding: far more than float error at the
// coordinates of a level, far less than any polygon.
constexpr float clear_margin = 0.01f;
// An agent standing within clear_margin of an edge may still walk a clear stretch along it, or
// away from it: closing on the edge by at most along_edge metres a metre walked (the rounding of
// a path corner on the edge's line, far below any real turn toward it), and never coming more
// than edge_slack metres beyond the edge's line, a thousandth of the agent radius the mesh keeps
// from walls.
constexpr float along_edge = 1e-3f;
constexpr float edge_slack = 1e-3f;

void NavWorld::step_to(NavAgentState& a, Vec3 target, float distance) {
    Detour& d = *dt_;
    if (!finite(target)) {
        return;  // as the surface move refuses it
    }
    dtPolyRef ref = a.poly;
    float result[3] = {target.x, target.y, target.z};
    if (distance <= a.clear) {
        // Within the clear stretch measured when the agent set out along this segment of its
        // path: the target is well inside the polygon, where the test below would find it.
        a.clear -= distance;
        if (a.clear_level) {
            result[1] = a.pos.y;  // the level polygon's height, set when the stretch was measured
        } else {
            height_at(ref, result, true);
        }
        a.pos = {result[0], result[1], result[2]};
        return;
    }
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    d.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    float verts[DT_VERTS_PER_POLYGON * 3];
    int nverts = Detour::corners(*tile, *poly, verts);
    // A step that stays inside the polygon the agent stands on ends at the target exactly: the
    // surface move would find just that, after setting up its search.
    bool inside = dtPointInPolygon(result, verts, nverts);
    if (!inside) {
        // Over an edge into the polygon beyond it, the common way out: found as the search
        // would find it, without setting the search up.
        float next_verts[DT_VERTS_PER_POLYGON * 3];
        int next_nverts = 0;
        if (const dtPolyRef next =
                d.first_ring(*tile, *poly, verts, &a.pos.x, &target.x, next_verts, next_nverts)) {
            ref = next;
            std::memcpy(verts, next_verts,
                        sizeof(float) * 3 * static_cast<std::size_t>(next_nverts));
            nverts = next_nverts;
            inside = true;
        }
    }
    if (!inside) {
        ++stats_.surface_searches;
        dtPolyRef visited[16];
        int nvisited = 0;
        if (dtStatusFailed(d.query->moveAlongSurface(ref, &a.pos.x, &target.x, &d.filter, result,
                                                     visited, &nvisited, 16)) ||
            nvisited == 0) {
            return;
        }
        if (visited[nvisited - 1] != ref) {
            ref = visited[nvisited - 1];
            d.mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
            nverts = Detour::corners(*tile, *poly, verts);
        }
        inside = dtPointInPolygon(result, verts, nverts);
    }
    a.poly = ref;
    height_at(ref, result, inside);
    a.pos = {result[0], result[1], result[2]};
    // Outside by the test, the search has left the agent on the polygon's edge (a wall it
    // walks along): measured too, as standing at that edge.
    measure_clear_stretch(a, verts, nverts);
}

// What Detour's height query gives for `pos` on polygon `ref` (which it only answers for a point
// inside the polygon), without the query on a level polygon.
void NavWorld::height_at(std::uint64_t ref, float* pos, bool inside) {
    const Detour& d = *dt_;
    if (const float level = d.level_height(static_cast<dtPolyRef>(ref)); !std::isnan(level)) {
        if (inside) {
            pos[1] = level;
        }
        return;
    }
    ++stats_.height_queries;
    if (float h = 0;
        dtStatusSucceed(d.query->getPolyHeight(static_cast<dtPolyRef>(ref), pos, &h))) {
        pos[1] = h;
    }
}

// From where the agent stands (inside the polygon), how far it can walk toward its next corner
// while staying at least clear_margin inside every edge of the polygon it closes on (on the
// ground plane); an edge it stands at bounds the stretch as along_edge and edge_slack say.
void NavWorld::measure_clear_stretch(NavAgentState& a, const float* verts, int nverts) {
    a.clear = 0;
    // The agent stands inside the polygon (or on its edge) at the height height_at or the
    // surface search gave it: on a level polygon that is the polygon's own height, which every
    // step of the stretch keeps.
    a.clear_level = !std::isnan(dt_->level_height(a.poly));
    if (a.at_end() || nverts < 3) {
        return;
    }
    const Vec2 from{a.pos.x, a.pos.z};
    const Vec2 to{a.corner.x, a.corner.z};
    const float len = glm::length(to - from);
    if (!(len > 0)) {
        return;
    }
    const Vec2 dir = (to - from) / len;
    Vec2 centre{0, 0};
    for (int i = 0; i < nverts; ++i) {
        centre += Vec2(verts[i * 3], verts[i * 3 + 2]);
    }
    centre /= static_cast<float>(nverts);
    float clear = len;
    for (int i = 0, j = nverts - 1; i < nverts; j = i++) {
        const Vec2 vi{verts[i * 3], verts[i * 3 + 2]};
        const Vec2 vj{verts[j * 3], verts[j * 3 + 2]};
        const Vec2 edge = vi - vj;
        const float edge_len = glm::length(edge);
        if (!(edge_len > 0)) {
            continue;
        }
        Vec2 inward = Vec2(-edge.y, edge.x) / edge_len;
        if (glm::dot(inward, centre - vj) < 0) {
            inward = -inward;
        }
        const float depth = glm::dot(inward, from - vj);  // how far inside the edge it stands
        const float closing = -glm::dot(inward, dir);     // metres nearer the edge per metre walked
        if (depth >= clear_margin) {
            if (closing > 0) {
                clear = std::min(clear, (depth - clear_margin) / closing);
            }
        } else if (closing > along_edge || depth < -edge_slack) {
            return;  // heading into an edge it stands at, or off the polygon: measured again
                     // at the next step
        } else if (closing > 0) {
            // Walking along the edge it stands at (the path follows a wall from one of its corners
            // to the next), or leaving it: the surface search would only keep the agent on the
            // edge's line within rounding, step after step. Up to where the drift would take it
            // more than edge_slack beyond that line.
            clear = std::min(clear, std::max(depth + edge_slack, 0.0f) / closing);
        }
    }
    a.clear = clear;
}

namespace {

// The rotation about the vertical axis that faces horizontal unit direction `dir`: the half angle
// from whichever of (1 + cos, sin) and (sin, 1 - cos) keeps its precision.
Quat yaw_facing(Vec3 dir) {
    return glm::normalize(dir.z >= 0 ? Quat(1 + dir.z, 0, dir.x, 0) : Quat(dir.x, 0, 1 - dir.z, 0));
}

}  // namespace

// Turns `t` toward horizontal unit direction `dir` by at most `max_degrees`, the shortest way;
// no turn once it faces `dir` within about a quarter of a degree. Returns whether it faces `dir`
// now. An agent's world rotation is
// nearly always a yaw alone (x and z exactly 0: it starts so, and its own turns keep it so), and
// then the turn is worked out on the yaw: no angle to measure (the cosine of the step tells
// whether the goal is in reach) and no slerp (a turn by the step is one product with the step's
// own rotation, which is the same for every agent of one angular speed, so it is kept).
// Any other rotation turns through the general rotate_towards.
bool NavWorld::face(Transform& t, Vec3 dir, float max_degrees) {
    const Quat q = t.rotation();
    if (q.x != 0 || q.z != 0) {
        if (glm::dot(q * vec3::forward, dir) < 0.99999f) {
            t.set_rotation(math::rotate_towards(q, math::look_rotation(dir), max_degrees));
            return false;  // looked at again next time
        }
        return true;
    }
    // Where q = (w, 0, y, 0) turns the forward axis.
    const float fx = 2 * q.w * q.y;
    const float fz = q.w * q.w - q.y * q.y;
    const float cos_turn = fx * dir.x + fz * dir.z;
    if (cos_turn >= 0.99999f) {
        return true;
    }
    if (max_degrees != yaw_step_.degrees) {
        const float half = glm::radians(std::min(max_degrees, 180.0f)) / 2;
        yaw_step_ = {max_degrees, max_degrees >= 180 ? -1.0f : math::cos(2 * half), math::cos(half),
                     math::sin(half)};
    }
    if (cos_turn >= yaw_step_.cos_step) {
        t.set_rotation(yaw_facing(dir));
        return true;
    }
    // Positive: the goal lies to the right, where a positive yaw turns.
    const float sin_turn = dir.x * fz - dir.z * fx;
    const float w = yaw_step_.w;
    const float y = sin_turn < 0 ? -yaw_step_.y : yaw_step_.y;
    t.set_rotation(Quat(w * q.w - y * q.y, 0, w * q.y + y * q.w, 0));
    return false;
}

// The distance left after a step that walk_on took, as move() works it out.
inline void NavWorld::finish_leg(NavAgentState& a, NavMeshAgent& owner) {
    a.leg = glm::distance(a.pos, a.corner);
    owner.remaining_ = a.leg + a.rest;
}

void NavWorld::update_phase(float dt) {
    if (!has_mesh()) {
        return;
    }
    // Moving agents neither adds nor removes any.
    const std::size_t n = agents_.size();
    if (!(dt > 0)) {
        for (std::size_t i = 0; i < n; ++i) {
            move(i, dt);
        }
        return;
    }
    // Nor does it move the arrays: they are taken once, and stay in registers across the calls
    // a frame makes (which the compiler must otherwise assume may have moved them).
    NavAgentState* const states = agents_.states();
    NavMeshAgent* const* const owners = agents_.owners();
    Transform* const* const transforms = agents_.transforms();
    // A crowd this big has its components and transforms far out of the caches: the loop asks
    // for those of an agent a few ahead (its component's settings and what it leaves there, and
    // its transform). A smaller one finds them in the caches, where asking costs more than it
    // saves (10,000 agents: 258 -> 270 us; 100,000: 3.3-3.9 -> 3.1-3.5 ms).
    constexpr std::size_t big_crowd = 16384;
    constexpr std::size_t ahead = 8;
    // An agent's distance to its corner after its step (a root, the longest wait of its frame)
    // is worked out once the next agent's step is under way, so that the two overlap: `tail` is
    // the agent walked inline whose distance is still to work out.
    NavAgentState* tail = nullptr;
    NavMeshAgent* tail_owner = nullptr;
    const auto walk = [&](std::size_t k) {
        NavAgentState& a = states[k];
        NavMeshAgent& owner = *owners[k];
        const bool walked = walk_on(a, owner, *transforms[k], dt);
        if (tail) {
            finish_leg(*tail, *tail_owner);
        }
        tail = walked ? &a : nullptr;
        tail_owner = &owner;
        if (!walked) {
            move(k, dt);
        }
    };
    std::size_t i = 0;
    if (n >= big_crowd) {
        for (; i + ahead < n; ++i) {
            const NavMeshAgent& later = *owners[i + ahead];
            __builtin_prefetch(&later.speed);
            __builtin_prefetch(&later.step_time_);
            agents_.prefetch_transform(i + ahead);
            walk(i);
        }
    }
    for (; i < n; ++i) {
        walk(i);
    }
    if (tail) {
        finish_leg(*tail, *tail_owner);
    }
}

namespace {

// Greater than 0 and at most the largest float, by its bits (a sign, an infinity or a NaN all
// fall outside 1 up to that float's bits): one comparison.
bool positive_finite(float v) {
    return std::bit_cast<std::uint32_t>(v) - 1u < 0x7f7fffffu;
}

}  // namespace

// Nearly every frame of nearly every agent: nobody moved it, it is short of its corner and
// inside the clear stretch of a level polygon, and its settings are plain (speed and
// acceleration positive). That frame is move()'s straight step and, for an agent still turning
// toward its way, its turn, the same operations in the same order, kept inline in the update
// loop without move()'s other cases; anything else leaves the agent as it was and returns
// false, for move() to take it.
[[gnu::always_inline]] inline bool NavWorld::walk_on(NavAgentState& a, NavMeshAgent& owner,
                                                     Transform& t, float dt) {
    if (!a.clear_level || !a.poly || a.at_end()) {  // not at the end: a path
        return false;
    }
    if (t.change_stamp() != a.stamp) {
        return false;
    }
    const float speed = owner.speed;
    const float accel = owner.acceleration;
    if (!(positive_finite(speed) && positive_finite(accel))) {
        return false;
    }
    const float stop =
        std::isfinite(owner.stopping_distance) ? std::max(owner.stopping_distance, 0.0f) : 0;
    const float leg = a.leg;
    const float remaining = leg + a.rest;
    if (remaining <= stop) {
        return false;
    }
    float wanted = speed;
    if (owner.auto_braking) {
        const float reach = 2 * accel * (remaining - stop);
        if (static_cast<double>(speed) * speed > static_cast<double>(reach)) {
            wanted = std::min(wanted, std::sqrt(reach));
        }
    }
    const float step = accel * dt;
    const float speed_now = std::abs(wanted - a.speed_now) <= step
                                ? wanted
                                : a.speed_now + (wanted < a.speed_now ? -step : step);
    const float travel = std::min(std::max(speed_now, 1e-3f) * dt, remaining - stop);
    if (!(travel < leg && travel <= a.clear)) {
        return false;
    }
    a.speed_now = speed_now;
    a.clear -= travel;
    const Vec3 start = a.pos;
    a.pos = a.pos + (a.corner - a.pos) * (travel / leg);
    a.pos.y = start.y;
    owner.step_ = a.pos - start;
    owner.step_time_ = dt;
    a.moving = 1;
    if (!t.parent()) {
        t.set_local_position(a.pos);  // what set_position does for a root, without the call
    } else {
        t.set_position(a.pos);
    }
    if (!a.facing) {
        // Still turning toward its way (a corner behind it): move()'s turn after a straight step.
        const Vec3 velocity = owner.velocity();
        const Vec3 flat{velocity.x, 0, velocity.z};
        const float flat_len = glm::length(flat);
        const float turn = owner.angular_speed;
        a.facing = turn > 0 && std::isfinite(turn) && flat_len > 1e-3f &&
                   face(t, flat / flat_len, turn * dt);
    }
    a.stamp = t.change_stamp();
    return true;
}

void NavWorld::move(std::size_t i, float dt) {
    NavAgentState& a = agents_.state(i);
    if (!a.poly) {
        stand_still(i);
        return;
    }
    Transform& t = agents_.transform(i);
    if (const std::uint64_t stamp = t.change_stamp(); stamp != a.stamp) {
        // Written since the agent put it where it stands: by a warp or a place from outside, or
        // a parent's move (or a turn: the agent looks at its facing again). Only a real move
        // counts.
        a.stamp = stamp;
        a.facing = 0;
        const Vec3 now = t.position();
        if (now != a.pos && glm::distance(now, a.pos) > 1e-3f) {
            // Moved from outside: stand where it was put and plan again from there.
            const bool had_path = a.has_path();
            const Vec3 goal = agents_.owner(i).destination_;
            if (snap(i, now) && had_path) {
                plan(i, goal);
            }
            stand_still(i);
            return;
        }
    }
    if (!a.has_path() || !(dt > 0)) {
        stand_still(i);
        return;
    }
    NavMeshAgent& owner = agents_.owner(i);
    const float speed = std::isfinite(owner.speed) && owner.speed > 0 ? owner.speed : 0.0f;
    const float accel = std::isfinite(owner.acceleration) ? owner.acceleration : 0.0f;
    const float stop =
        std::isfinite(owner.stopping_distance) ? std::max(owner.stopping_distance, 0.0f) : 0;
    if (a.at_end()) {
        a.speed_now = 0;  // at the end: nothing remains
        stand_still(i);
        return;
    }
    // As remaining_distance(); its first leg is the loop's first distance below.
    const float leg = a.leg;
    const float remaining = leg + a.rest;
    if (remaining <= stop || speed == 0) {
        a.speed_now = 0;
        stand_still(i);
        return;
    }
    float wanted = speed;
    if (owner.auto_braking && accel > 0) {
        // The braking speed only where it may be the smaller: the square of a float is exact
        // as a double, so this skips the root only where it could not be below `speed`.
        const float reach = 2 * accel * (remaining - stop);
        if (static_cast<double>(speed) * speed > static_cast<double>(reach)) {
            wanted = std::min(wanted, std::sqrt(reach));
        }
    }
    if (accel > 0) {
        // math::move_towards, spelt out here where every agent pays for the call.
        const float step = accel * dt;
        a.speed_now = std::abs(wanted - a.speed_now) <= step
                          ? wanted
                          : a.speed_now + (wanted < a.speed_now ? -step : step);
    } else {
        a.speed_now = wanted;
    }
    // A braking agent may crawl; it still reaches the end in finite time.
    float travel = std::min(std::max(a.speed_now, 1e-3f) * dt, remaining - stop);
    const Vec3 start = a.pos;
    // Most steps stay short of the corner and inside the clear stretch of a level polygon: the
    // agent goes straight on at the height it stands (what step_to would give, spelt out).
    const bool straight = travel < leg && travel <= a.clear && a.clear_level;
    if (straight) {
        a.clear -= travel;
        const float y = a.pos.y;
        a.pos = a.pos + (a.corner - a.pos) * (travel / leg);
        a.pos.y = y;
    } else {
        a.facing = 0;
        for (bool first = true; travel > 0 && !a.at_end(); first = false) {
            const Vec3 corner = a.corner;
            const float d = first ? leg : glm::distance(a.pos, corner);
            if (d <= travel) {
                step_to(a, corner, d);
                a.pos = corner;  // corners lie on the mesh; keep the exact path
                travel -= d;
                ++a.next;
                aim(i);
            } else {
                step_to(a, a.pos + (corner - a.pos) * (travel / d), travel);
                travel = 0;
            }
        }
    }
    if (!a.at_end()) {
        a.leg = glm::distance(a.pos, a.corner);
        owner.remaining_ = a.leg + a.rest;
    } else {
        owner.remaining_ = 0;
    }
    owner.step_ = a.pos - start;
    owner.step_time_ = dt;
    a.moving = 1;
    t.set_position(a.pos);
    // Facing its way after a straight step, it still does after the next straight one: no turn
    // to look for.
    if (!(straight && a.facing)) {
        const Vec3 velocity = owner.velocity();
        const Vec3 flat{velocity.x, 0, velocity.z};
        const float flat_len = glm::length(flat);
        const float turn = owner.angular_speed;
        const bool faces = turn > 0 && std::isfinite(turn) && flat_len > 1e-3f &&
                           face(t, flat / flat_len, turn * dt);
        a.facing = straight && faces;
    }
    a.stamp = t.change_stamp();
}

void register_nav_types(TypeRegistry& registry) {
    registry.add<NavMeshAgent>("NavMeshAgent");
}

}  // namespace viza

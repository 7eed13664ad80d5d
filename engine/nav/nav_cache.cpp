#include "engine/nav/nav_cache.h"

#include "engine/scene/scene_file.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>

namespace viza {

namespace {

constexpr char cache_magic[8] = {'V', 'Z', 'N', 'A', 'V', 'M', 'S', '1'};
constexpr std::size_t frame_size = sizeof cache_magic + 3 * sizeof(std::uint64_t);
// Far above any level of the game; keeps a crafted header from asking for gigabytes.
constexpr std::size_t max_mesh_bytes = std::size_t{256} << 20;
// The bound scene files hold their geometry to, and the border the build adds around it.
constexpr float max_coordinate = static_cast<float>(scene_max_coordinate) + 100.0f;
constexpr float bounds_margin = 1.0f;

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
std::size_t align4(std::size_t x) {
    return (x + 3) & ~std::size_t{3};
}

bool finite(const float* v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

// Fails the check with a message.
bool bad(std::string& error, std::string what) {
    error = std::move(what);
    return false;
}

}  // namespace

// Each byte is XORed in before the multiplication, which wraps modulo 2^64. Passing one call's
// result as h gives the hash of the joined data, which is how the build chains its inputs into one
// key; size 0 returns h unchanged.
std::uint64_t nav_fnv(const void* data, std::size_t size, std::uint64_t h) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

// The checksum covers the tile bytes alone. The key is not part of it, as decoding compares the
// key directly with the one the caller expects.
std::string encode_nav_cache(std::uint64_t key, const unsigned char* data, std::size_t size) {
    std::string out(cache_magic, sizeof cache_magic);
    const std::uint64_t header[3] = {key, static_cast<std::uint64_t>(size), nav_fnv(data, size)};
    out.append(reinterpret_cast<const char*>(header), sizeof header);
    out.append(reinterpret_cast<const char*>(data), size);
    return out;
}

std::optional<std::vector<unsigned char>> decode_nav_cache(std::string_view bytes,
                                                           std::uint64_t key, std::string& error) {
    // Must come first: the copies of magic and header below and the subtraction for data_size all
    // need at least 32 bytes. Exactly 32 passes here and leaves an empty tile, which
    // check_nav_tile turns down.
    if (bytes.size() < frame_size) {
        error = "cut short (" + std::to_string(bytes.size()) + " bytes)";
        return std::nullopt;
    }
    if (std::memcmp(bytes.data(), cache_magic, sizeof cache_magic) != 0) {
        error = "bad magic";
        return std::nullopt;
    }
    std::uint64_t header[3];
    // Copied rather than cast, since a string_view promises no alignment for 64-bit reads.
    std::memcpy(header, bytes.data() + sizeof cache_magic, sizeof header);
    if (header[0] != key) {
        error = "key mismatch";
        return std::nullopt;
    }
    const std::size_t data_size = bytes.size() - frame_size;
    // The size field has to equal what is really there, so the copy below is never larger than the
    // input, and the limit is applied before that copy is made.
    if (header[1] != data_size || data_size > max_mesh_bytes) {
        error = "size field says " + std::to_string(header[1]) + " bytes, the file holds " +
                std::to_string(data_size);
        return std::nullopt;
    }
    // The copy also gives the tile its own allocation, with the alignment check_nav_tile asks for;
    // a position 32 bytes into the caller's view need not have it.
    std::vector<unsigned char> data(bytes.begin() + frame_size, bytes.end());
    if (nav_fnv(data.data(), data.size()) != header[2]) {
        error = "checksum mismatch";
        return std::nullopt;
    }
    // A matching checksum only shows that the bytes are those that were hashed, not that their
    // counts and indices make sense.
    if (!check_nav_tile(data.data(), data.size(), error)) {
        return std::nullopt;
    }
    return data;
}

bool check_nav_tile(const unsigned char* data, std::size_t size, std::string& error) {
    if (size < sizeof(dtMeshHeader)) {
        return bad(error, "too short for a tile header");
    }
    const auto* h = reinterpret_cast<const dtMeshHeader*>(data);
    if (h->magic != DT_NAVMESH_MAGIC) {
        return bad(error, "not a Detour tile");
    }
    if (h->version != DT_NAVMESH_VERSION) {
        return bad(error, "tile version " + std::to_string(h->version) + ", expected " +
                              std::to_string(DT_NAVMESH_VERSION));
    }
    // Signs are tested before any count is widened to std::size_t, where -1 would turn into a huge
    // number. offMeshBase is an index, but it needs the same test.
    const int counts[] = {h->polyCount,       h->vertCount,       h->maxLinkCount,
                          h->detailMeshCount, h->detailVertCount, h->detailTriCount,
                          h->bvNodeCount,     h->offMeshConCount, h->offMeshBase};
    for (int c : counts) {
        if (c < 0) {
            return bad(error, "a negative count in the tile header");
        }
    }
    if (h->polyCount == 0 || h->polyCount > (1 << 22)) {
        return bad(error, "tile holds " + std::to_string(h->polyCount) + " polygons");
    }
    // The sections follow the header in this order, each padded to 4 bytes, exactly as Detour
    // lays them out; 64-bit sums, so no count can wrap around.
    const auto n = [](int c) { return static_cast<std::size_t>(c); };
    const std::size_t header_at = align4(sizeof(dtMeshHeader));
    // Each offset is the previous one plus that section's padded size. Five vertices, for example,
    // put the polygons 60 bytes after verts_at.
    const std::size_t verts_at = header_at;
    const std::size_t polys_at = verts_at + align4(sizeof(float) * 3 * n(h->vertCount));
    const std::size_t links_at = polys_at + align4(sizeof(dtPoly) * n(h->polyCount));
    const std::size_t details_at = links_at + align4(sizeof(dtLink) * n(h->maxLinkCount));
    const std::size_t dverts_at = details_at + align4(sizeof(dtPolyDetail) * n(h->detailMeshCount));
    const std::size_t dtris_at = dverts_at + align4(sizeof(float) * 3 * n(h->detailVertCount));
    const std::size_t bv_at = dtris_at + align4(4 * n(h->detailTriCount));
    const std::size_t cons_at = bv_at + align4(sizeof(dtBVNode) * n(h->bvNodeCount));
    const std::size_t end = cons_at + align4(sizeof(dtOffMeshConnection) * n(h->offMeshConCount));
    // Equality, not just a fit: from here on each section lies wholly inside data, so the loops
    // below test indices against counts and no longer against size.
    if (end != size) {
        return bad(error, "the tile header's counts add up to " + std::to_string(end) +
                              " bytes, the data holds " + std::to_string(size));
    }
    if (!finite(h->bmin, 3) || !finite(h->bmax, 3) || !std::isfinite(h->walkableHeight) ||
        !std::isfinite(h->walkableRadius) || !std::isfinite(h->walkableClimb) ||
        !std::isfinite(h->bvQuantFactor) || h->bvQuantFactor <= 0) {
        return bad(error, "a bound or size in the tile header is not a finite number");
    }
    for (int a = 0; a < 3; ++a) {
        // Squared distances between points of the tile must stay finite.
        if (std::abs(h->bmin[a]) > max_coordinate || std::abs(h->bmax[a]) > max_coordinate) {
            return bad(error, "the tile's bounds are beyond any level");
        }
        // Queries quantise points inside the bounds to 16 bits.
        const double span = (static_cast<double>(h->bmax[a]) - h->bmin[a]) * h->bvQuantFactor;
        if (!(span >= 0 && span <= 65535.0)) {
            return bad(error, "the tile's bounds do not fit its quantisation");
        }
    }
    // These casts need data itself to be aligned; the offsets keep that for 4-byte fields, being
    // multiples of 4.
    const auto* verts = reinterpret_cast<const float*>(data + verts_at);
    const auto* polys = reinterpret_cast<const dtPoly*>(data + polys_at);
    const auto* details = reinterpret_cast<const dtPolyDetail*>(data + details_at);
    const auto* dverts = reinterpret_cast<const float*>(data + dverts_at);
    const auto* dtris = data + dtris_at;
    const auto* nodes = reinterpret_cast<const dtBVNode*>(data + bv_at);
    const auto* cons = reinterpret_cast<const dtOffMeshConnection*>(data + cons_at);
    // Links are Detour's run-time state, built when the tile is added; the builder leaves them
    // zero, and Detour does not clear all of them, so anything else there is refused.
    for (std::size_t i = links_at; i < details_at; ++i) {
        if (data[i] != 0) {
            return bad(error, "the tile's link section is not empty");
        }
    }
    // Every vertex lies in the tile's bounds (the detail mesh may stand a little off them).
    const auto inside = [h](const float* v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            for (int a = 0; a < 3; ++a) {
                const float c = v[3 * i + static_cast<std::size_t>(a)];
                // Written as a negated range test so that NaN, for which both comparisons are
                // false, is refused as well. Vertices get no separate finiteness test.
                if (!(c >= h->bmin[a] - bounds_margin && c <= h->bmax[a] + bounds_margin)) {
                    return false;
                }
            }
        }
        return true;
    };
    if (!inside(verts, n(h->vertCount)) || !inside(dverts, n(h->detailVertCount))) {
        return bad(error, "a vertex lies outside the tile's bounds");
    }
    // Together the two conditions pin the connections to the end of the polygon array. With 10
    // polygons and 2 connections, the first allows a base of at most 8 and the second at least 8.
    if (n(h->offMeshBase) + n(h->offMeshConCount) > n(h->polyCount) ||
        (h->offMeshConCount > 0 && h->offMeshBase < h->polyCount - h->offMeshConCount)) {
        return bad(error, "the off-mesh connections do not match the polygons");
    }
    for (int p = 0; p < h->polyCount; ++p) {
        const dtPoly& poly = polys[p];
        const std::string which = "polygon " + std::to_string(p);
        const bool offmesh = poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION;
        if (poly.firstLink != 0) {
            return bad(error, which + " carries links");
        }
        if (poly.getType() != DT_POLYTYPE_GROUND && !offmesh) {
            return bad(error, which + " has an unknown type");
        }
        // Type and position must agree: with a base of 8 in 10 polygons, 0 to 7 are ground and 8
        // and 9 off-mesh. Without connections no polygon may be off-mesh, whatever the base.
        if (offmesh != (p >= h->offMeshBase && h->offMeshConCount > 0)) {
            return bad(error, which + " is in the wrong place for its type");
        }
        // The upper limit is the length of the verts and neis arrays, so it has to hold before the
        // loop below reads them. An off-mesh connection is a segment with two corners.
        if (poly.vertCount > DT_VERTS_PER_POLYGON || poly.vertCount < (offmesh ? 2 : 3)) {
            return bad(error, which + " has " + std::to_string(poly.vertCount) + " corners");
        }
        for (int v = 0; v < poly.vertCount; ++v) {
            if (poly.verts[v] >= h->vertCount) {
                return bad(error, which + " uses vertex " + std::to_string(poly.verts[v]) + " of " +
                                      std::to_string(h->vertCount));
            }
            const unsigned short nei = poly.neis[v];
            // 0 means no neighbour, and other values are the polygon index plus one: among 10
            // polygons, 10 names the last and 11 is refused. With DT_EXT_LINK set the value is a
            // tile border, not an index.
            if (!(nei & DT_EXT_LINK) && nei != 0 && nei > h->polyCount) {
                return bad(error, which + " borders polygon " + std::to_string(nei - 1) + " of " +
                                      std::to_string(h->polyCount));
            }
        }
        // Off-mesh polygons have no detail mesh, so detailMeshCount only has to cover the ground
        // polygons before them.
        if (offmesh) {
            continue;
        }
        if (p >= h->detailMeshCount) {
            return bad(error, which + " has no detail mesh");
        }
        const dtPolyDetail& d = details[p];
        // Widened before adding, because a 32-bit base near its maximum plus a count could wrap to
        // a small number and pass.
        if (std::size_t{d.vertBase} + d.vertCount > n(h->detailVertCount) ||
            std::size_t{d.triBase} + d.triCount > n(h->detailTriCount)) {
            return bad(error, which + "'s detail mesh runs past the detail data");
        }
        // Detour finds the nearest point on a polygon along the detail triangles' edges that
        // are marked as the polygon's boundary, and assumes there is one.
        constexpr int any_boundary_edge = DT_DETAIL_EDGE_BOUNDARY | (DT_DETAIL_EDGE_BOUNDARY << 2) |
                                          (DT_DETAIL_EDGE_BOUNDARY << 4);
        bool boundary = false;
        // A detail triangle is four bytes: three corners, then two flag bits per edge. Corner
        // numbers run through the polygon's own corners first and its extra detail vertices after
        // them, so 5 corners and 2 extras allow 0 to 6. With no triangles, boundary stays false
        // and the polygon is refused.
        for (std::size_t t = d.triBase; t < std::size_t{d.triBase} + d.triCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                if (dtris[4 * t + k] >= poly.vertCount + d.vertCount) {
                    return bad(error, which + "'s detail triangle uses a missing corner");
                }
            }
            boundary = boundary || (dtris[4 * t + 3] & any_boundary_edge) != 0;
        }
        if (!boundary) {
            return bad(error, which + "'s detail mesh has no boundary edge");
        }
    }
    for (int i = 0; i < h->bvNodeCount; ++i) {
        // A value of 0 or more is a leaf's polygon. A negative one is the distance to skip ahead
        // when the subtree is missed: among 7 nodes, node 3 may hold -4, landing on 7, the end of
        // the walk, but not -5. The lower limit is tested first, which keeps i - idx from
        // overflowing.
        const int idx = nodes[i].i;
        if (idx >= h->polyCount ||
            (idx < 0 && (idx < -h->bvNodeCount || i - idx > h->bvNodeCount))) {
            return bad(error, "bounding-volume node " + std::to_string(i) + " points outside");
        }
    }
    for (int c = 0; c < h->offMeshConCount; ++c) {
        const dtOffMeshConnection& con = cons[c];
        // Connections and their polygons pair up in order: with a base of 8, connection 1 must
        // name polygon 9. pos holds both end points, hence six floats.
        if (con.poly != h->offMeshBase + c || !finite(con.pos, 6) || !std::isfinite(con.rad) ||
            con.rad < 0) {
            return bad(error, "off-mesh connection " + std::to_string(c) + " is damaged");
        }
    }
    return true;
}

}  // namespace viza

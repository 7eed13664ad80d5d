// The navigation cache comes back from the profile, where it may be damaged or crafted. The
// target writes a matching size and checksum into the file's header, so the mutations reach the
// Detour tile inside; whatever the decoder accepts is opened in Detour and queried the way the
// game's agents query it (nearest polygon, a path, its corners, the closest point, a move along
// the surface, the height), which must never read or write outside the data nor hang.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/nav/nav_cache.h"

namespace {

void query(dtNavMesh& mesh) {
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(mesh).getTile(0);
    if (!tile || !tile->header) {
        return;
    }
    dtNavMeshQuery* q = dtAllocNavMeshQuery();
    if (q && dtStatusSucceed(q->init(&mesh, 2048))) {
        dtQueryFilter filter;
        const float* lo = tile->header->bmin;
        const float* hi = tile->header->bmax;
        float a[3], b[3], ext[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = lo[i] + (hi[i] - lo[i]) * 0.25f;
            b[i] = lo[i] + (hi[i] - lo[i]) * 0.75f;
            ext[i] = (hi[i] - lo[i]) * 0.5f + 1.0f;
        }
        dtPolyRef ra = 0, rb = 0;
        float pa[3], pb[3];
        q->findNearestPoly(a, ext, &filter, &ra, pa);
        q->findNearestPoly(b, ext, &filter, &rb, pb);
        if (ra && rb) {
            dtPolyRef path[64] = {};
            int count = 0;
            q->findPath(ra, rb, pa, pb, &filter, path, &count, 64);
            float corners[3 * 16];
            unsigned char flags[16];
            dtPolyRef refs[16];
            int ncorners = 0;
            q->findStraightPath(pa, pb, path, count, corners, flags, refs, &ncorners, 16);
            float closest[3];
            q->closestPointOnPoly(path[count > 0 ? count - 1 : 0], pb, closest, nullptr);
            float moved[3];
            dtPolyRef visited[16];
            int nvisited = 0;
            q->moveAlongSurface(ra, pa, pb, &filter, moved, visited, &nvisited, 16);
            float h = 0;
            q->getPolyHeight(ra, pa, &h);
        }
    }
    dtFreeNavMeshQuery(q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t frame = 32;
    std::uint64_t key = 0;
    if (bytes.size() >= frame) {
        std::memcpy(&key, bytes.data() + 8, sizeof key);
        const std::uint64_t mesh_size = bytes.size() - frame;
        const std::uint64_t hash = viza::nav_fnv(bytes.data() + frame, bytes.size() - frame);
        std::memcpy(bytes.data() + 16, &mesh_size, sizeof mesh_size);
        std::memcpy(bytes.data() + 24, &hash, sizeof hash);
    }
    std::string error;
    auto mesh_data = viza::decode_nav_cache(bytes, key, error);
    if (!mesh_data) {
        return 0;
    }
    const int n = static_cast<int>(mesh_data->size());
    auto* copy = static_cast<unsigned char*>(dtAlloc(n, DT_ALLOC_PERM));
    std::memcpy(copy, mesh_data->data(), mesh_data->size());
    dtNavMesh* mesh = dtAllocNavMesh();
    if (mesh && dtStatusSucceed(mesh->init(copy, n, DT_TILE_FREE_DATA))) {
        query(*mesh);
    } else {
        dtFree(copy);
    }
    dtFreeNavMesh(mesh);
    return 0;
}

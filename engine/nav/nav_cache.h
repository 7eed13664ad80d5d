#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viza {

// The navigation cache file: a built Detour mesh kept in the profile, so the same level geometry
// is not built twice.
//
//   offset  size  field
//   0       8     magic "VZNAVMS1"
//   8       8     key (u64, native byte order): hash of the geometry and build settings
//   16      8     size of the mesh data (u64)
//   24      8     FNV-1a of the mesh data (u64)
//   32      ...   the mesh data: one Detour tile as dtCreateNavMeshData makes it
//
// The file is outside input like any other: it may be cut short, damaged or crafted. Detour
// trusts a tile's counts and indices completely, so decoding checks every one of them against
// the data size before the data may reach Detour.

// FNV-1a, 64 bits; `h` continues an earlier call.
std::uint64_t nav_fnv(const void* data, std::size_t size, std::uint64_t h = 1469598103934665603ull);

std::string encode_nav_cache(std::uint64_t key, const unsigned char* data, std::size_t size);

// The mesh data of a cache file for `key`, checked (check_nav_tile), or nullopt with `error`
// saying what is wrong ("bad magic", "key mismatch", "polygon 3 uses vertex 70000 of 120", ...).
std::optional<std::vector<unsigned char>> decode_nav_cache(std::string_view bytes,
                                                           std::uint64_t key, std::string& error);

// Whether `data` is a Detour tile that Detour can open and query without reading or writing
// outside it: the header's magic and version, every count (none negative, the sections adding up
// to exactly `size`), every polygon's vertex and neighbour indices, the detail meshes' vertex
// and triangle ranges, the bounding-volume tree's indices, the off-mesh connections, that the
// link section Detour fills in itself is empty as the builder leaves it, and that
// every coordinate is finite and the tile's quantised bounds fit their 16 bits. `data` must be
// aligned as malloc aligns. False with `error` set when anything is off.
bool check_nav_tile(const unsigned char* data, std::size_t size, std::string& error);

}  // namespace viza

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace viza {

// What a file of game data holds; each kind has its own size limit (asset_size_limit).
enum class AssetKind { scene, controller, sound, text, nav_cache, model };

// The largest file of each kind a reader accepts: far above what the game ships, far below what
// would exhaust memory.
std::size_t asset_size_limit(AssetKind kind);
// "scene file", "animation controller", ... for messages.
const char* asset_kind_name(AssetKind kind);

// A file a reader has accepted: where it really is (links resolved) and how large it was.
struct AssetFile {
    std::filesystem::path real;
    std::size_t size = 0;
};

// The one way the engine reads files it did not write itself in this run: scene files,
// animation controllers, sound clips, text resources, the navigation cache.
//
// A file is accepted only when it is a regular file (a folder, a device such as /dev/zero, a
// named pipe or a socket is refused before anything is read from it, so nothing blocks or reads
// without end), no larger than its kind's limit, and, for a path below the reader's folder,
// when the path is safe (is_safe_asset_path) and every link in it resolves to somewhere inside
// that folder. Files are opened without following a final link and without blocking, and
// checked again once open, so a file swapped after the check is refused too.
//
// Every refusal or failure is `error` set to one sentence that names the file and what is
// wrong ("... is a folder, not a file"); nothing throws. Thread-safe (no shared state), so a
// background scene load may use it from a worker thread.
class AssetReader {
public:
    // `root`: the folder the relative paths are read from (assets/, assets/scenes/, ...).
    explicit AssetReader(std::filesystem::path root) : root_(std::move(root)) {}

    // Checks `path` (relative, below the root) without reading it.
    std::optional<AssetFile> find(std::string_view path, AssetKind kind, std::string& error) const;
    // The whole file.
    std::optional<std::string> read(std::string_view path, AssetKind kind,
                                    std::string& error) const;

    // The same checks for a file named by its own path (a scene file given on purpose, the
    // navigation cache in the profile), apart from the folder rule.
    static std::optional<AssetFile> find_file(const std::filesystem::path& file, AssetKind kind,
                                              std::string& error);
    static std::optional<std::string> read_file(const std::filesystem::path& file, AssetKind kind,
                                                std::string& error);

    // Up to `count` bytes from `offset` of a file find() or find_file() accepted, appended to
    // `out` (for reading a large file over several frames). The file is checked again: a file
    // that became something else, or grew past its limit, is refused.
    static bool read_part(const AssetFile& file, AssetKind kind, std::size_t offset,
                          std::size_t count, std::string& out, std::string& error);

    const std::filesystem::path& root() const { return root_; }

    // True when `error` came from a file that does not exist (as opposed to one refused or
    // unreadable), for readers that try several names.
    static bool is_missing(const std::string& error);

private:
    std::filesystem::path root_;
};

}  // namespace viza

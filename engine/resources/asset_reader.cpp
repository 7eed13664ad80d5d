#include "engine/resources/asset_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "engine/resources/asset_path.h"

namespace viza {

namespace {

namespace fs = std::filesystem;

// Has to be the very end of a message: is_missing compares nothing but the ending.
constexpr std::string_view missing_marker = " does not exist";

std::string errno_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

const char* what_it_is(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// Opens `file` for reading without following a final link and without blocking (a pipe swapped
// in would otherwise wait for a writer), and checks what it is. -1 with `error` set.
int open_checked(const fs::path& file, AssetKind kind, struct stat& st, std::string& error) {
    // O_NOFOLLOW makes a final link fail with ELOOP, O_NONBLOCK lets the open of a pipe return at
    // once, O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because building the message allocates and may change errno.
        const int err = errno;
        error = asset_kind_name(kind) + std::string(" ") + quoted(file) +
                (err == ENOENT  ? std::string(missing_marker)
                 : err == ELOOP ? " is a link, which cannot be read here"
                                : " cannot be opened: " + errno_text(err));
        return -1;
    }
    // Asks about the open descriptor rather than the name, so the answer holds for the very file
    // that will be read even if the name now leads elsewhere.
    if (::fstat(fd, &st) != 0) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(file) +
                " cannot be read: " + errno_text(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(file) + " is " +
                what_it_is(st.st_mode) + ", not a file";
        ::close(fd);
        return -1;
    }
    const std::size_t limit = asset_size_limit(kind);
    // A file of exactly the limit passes: a text of 4,194,304 bytes is accepted, one byte more is
    // not.
    if (static_cast<std::uintmax_t>(st.st_size) > limit) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(file) + " is " +
                std::to_string(st.st_size) + " bytes, more than the " + std::to_string(limit) +
                " it may have";
        ::close(fd);
        return -1;
    }
    return fd;
}

// The descriptor is closed again because callers may keep the AssetFile for several frames before
// they read.
std::optional<AssetFile> check(const fs::path& file, AssetKind kind, std::string& error) {
    struct stat st {};
    const int fd = open_checked(file, kind, st, error);
    if (fd < 0) {
        return std::nullopt;
    }
    ::close(fd);
    return AssetFile{file, static_cast<std::size_t>(st.st_size)};
}

}  // namespace

std::size_t asset_size_limit(AssetKind kind) {
    switch (kind) {
        case AssetKind::scene:
            return std::size_t{256} << 20;
        case AssetKind::controller:
            return std::size_t{4} << 20;
        case AssetKind::sound:
            return std::size_t{32} << 20;
        case AssetKind::text:
            return std::size_t{4} << 20;
        case AssetKind::nav_cache:
            return std::size_t{256} << 20;
        case AssetKind::model:
            return std::size_t{8} << 20;
    }
    return 0;
}

const char* asset_kind_name(AssetKind kind) {
    switch (kind) {
        case AssetKind::scene:
            return "scene file";
        case AssetKind::controller:
            return "animation controller";
        case AssetKind::sound:
            return "sound clip";
        case AssetKind::text:
            return "text resource";
        case AssetKind::nav_cache:
            return "navigation cache";
        case AssetKind::model:
            return "model";
    }
    return "file";
}

bool AssetReader::is_missing(const std::string& error) {
    return error.ends_with(missing_marker);
}

std::optional<AssetFile> AssetReader::find(std::string_view path, AssetKind kind,
                                           std::string& error) const {
    const fs::path named = root_ / fs::path(std::u8string(path.begin(), path.end()));
    // Comes before any disk access. Joining an absolute path with root_ would drop root_
    // altogether, so `named` means nothing until this has passed.
    if (!is_safe_asset_path(path)) {
        error = asset_kind_name(kind) + std::string(" \"") + std::string(path) +
                "\" is refused: a path in game data is relative to " + quoted(root_) +
                ", '/'-separated, without \"..\", \".\" or empty steps";
        return std::nullopt;
    }
    std::error_code ec;
    // canonical needs the file to exist, so a missing file is normally noticed here and not at the
    // open.
    const fs::path real = fs::canonical(named, ec);
    if (ec) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(named) +
                (ec == std::errc::no_such_file_or_directory ? std::string(missing_marker)
                                                            : " cannot be found: " + ec.message());
        return std::nullopt;
    }
    // Links inside the folder are fine; one that leads out of it is not.
    const fs::path base = fs::canonical(root_, ec);
    // Compares whole path elements, not characters: with base /game/assets, the file
    // /game/assets-old/a.txt differs at the last element of base and is refused, though its text
    // begins the same. Reaching base.end() means that real lies at or below base; equality with
    // base would be the folder itself. `ec` is tested as well because a root that cannot be
    // resolved gives an empty base, which would match anything.
    const auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (ec || b != base.end() || real == base) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(named) +
                " is refused: it leads to " + quoted(real) + ", outside " + quoted(root_);
        return std::nullopt;
    }
    return check(real, kind, error);
}

std::optional<std::string> AssetReader::read(std::string_view path, AssetKind kind,
                                             std::string& error) const {
    const auto file = find(path, kind, error);
    std::string out;
    if (!file || !read_part(*file, kind, 0, asset_size_limit(kind), out, error)) {
        return std::nullopt;
    }
    return out;
}

std::optional<AssetFile> AssetReader::find_file(const fs::path& file, AssetKind kind,
                                                std::string& error) {
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec) {
        error = asset_kind_name(kind) + std::string(" ") + quoted(file) +
                (ec == std::errc::no_such_file_or_directory ? std::string(missing_marker)
                                                            : " cannot be found: " + ec.message());
        return std::nullopt;
    }
    auto found = check(real, kind, error);
    // The message from check names the resolved file; this adds the name the caller knows.
    if (!found && real != file) {
        error += " (named " + quoted(file) + ")";
    }
    return found;
}

std::optional<std::string> AssetReader::read_file(const fs::path& file, AssetKind kind,
                                                  std::string& error) {
    const auto found = find_file(file, kind, error);
    std::string out;
    if (!found || !read_part(*found, kind, 0, asset_size_limit(kind), out, error)) {
        return std::nullopt;
    }
    return out;
}

bool AssetReader::read_part(const AssetFile& file, AssetKind kind, std::size_t offset,
                            std::size_t count, std::string& out, std::string& error) {
    struct stat st {};
    const int fd = open_checked(file.real, kind, st, error);
    if (fd < 0) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    // For a file of 100 bytes, offset 90 and count 50 give 10. An offset at or past the end gives
    // 0, which is a success that appends nothing.
    const std::size_t want = offset >= size ? 0 : std::min(count, size - offset);
    const std::size_t start = out.size();
    // Makes room once behind what `out` already holds; the loop then writes straight into it.
    out.resize(start + want);
    std::size_t got = 0;
    // pread may deliver less than asked for, so the loop goes on from `got` until the part is
    // complete. A call interrupted by a signal is repeated.
    while (got < want) {
        const ssize_t n =
            ::pread(fd, out.data() + start + got, want - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // The size was taken from the same descriptor, so reaching the end before `want` bytes
        // means that the file has shrunk since.
        if (n <= 0) {
            error = asset_kind_name(kind) + std::string(" ") + quoted(file.real) +
                    (n == 0 ? std::string(" became shorter while it was read")
                            : " cannot be read: " + errno_text(errno));
            ::close(fd);
            // Gives the caller back exactly the bytes it came with, without a half-read part.
            out.resize(start);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return true;
}

}  // namespace viza

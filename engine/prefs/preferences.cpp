#include "engine/prefs/preferences.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "engine/core/engine.h"

namespace viza {

static_assert(sizeof(int) == sizeof(std::int32_t), "preference ints are stored as 32 bits");

namespace {

std::string errno_text(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// Reads the whole file; returns false with `error` set when it exists but cannot be read, and
// false with an empty `error` when there is no file at all.
bool read_all(const std::filesystem::path& path, std::string& out, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? "" : "cannot open: " + errno_text(errno);
        return false;
    }
    out.clear();
    std::vector<char> buf(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = "read error: " + errno_text(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Short writes are carried on from where they stopped; 0 or errno.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // A regular file only writes nothing when it cannot take more.
        if (n == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Makes a rename inside `folder` durable. Some file systems cannot sync a folder and say so
// with EINVAL; the rename itself is still atomic there, so that is not a failure.
int sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int err = 0;
    if (::fsync(fd) != 0 && errno != EINVAL) {
        err = errno;
    }
    ::close(fd);
    return err;
}

}  // namespace

Preferences& Preferences::of(Engine& engine) {
    return engine.required_service<Preferences>("Preferences");
}

Preferences::Preferences(std::filesystem::path folder, Log& log)
    : log_(log),
      folder_(std::move(folder)),
      file_(folder_ / "prefs.bin"),
      temp_(folder_ / "prefs.bin.tmp"),
      now_(steady_seconds) {
    std::error_code ec;
    access_ = probe_folder(folder_, access_problem_);
    if (access_ == Access::none) {
        log_.error("prefs: " + access_problem_ + "; starting with empty preferences");
        return;
    }
    if (access_ == Access::read_only) {
        log_.error("prefs: " + access_problem_ + ": progress will not be kept this run");
    }
    // A temporary file is only ever left by a save that was cut short; the real file is still
    // the last complete one, so the leftover carries nothing worth keeping.
    if (std::filesystem::remove(temp_, ec)) {
        log_.info("prefs: removed unfinished save " + temp_.string());
    } else if (ec) {
        log_.error("prefs: cannot remove unfinished save " + temp_.string() + ": " + ec.message());
    }
    load();
}

Preferences::Access Preferences::probe_folder(const std::filesystem::path& folder,
                                              std::string& problem) {
    const auto fail = [&](Access access, const std::string& why) {
        problem = "the profile folder \"" + folder.string() + "\" " + why;
        return access;
    };
    if (folder.empty()) {
        return fail(Access::none, "is an empty path");
    }
    std::error_code ec;
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec)) {
        return fail(Access::none, "is not a folder");
    }
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        return fail(Access::none, "cannot be created: " + (ec ? ec.message() : "not a folder"));
    }
    if (::access(folder.c_str(), R_OK | X_OK) != 0) {
        return fail(Access::none, "cannot be read: " + errno_text(errno));
    }
    struct statvfs fs {};
    if (::access(folder.c_str(), W_OK) != 0) {
        return fail(Access::read_only, "cannot be written: " + errno_text(errno));
    }
    if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) {
        return fail(Access::read_only, "cannot be written: it is on a read-only file system");
    }
    problem.clear();
    return Access::full;
}

std::filesystem::path Preferences::default_folder() {
    // The XDG base-directory rules say a relative value is to be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg) / "viza";
    }
    std::filesystem::path home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home / ".local" / "share" / "viza";
}

void Preferences::load() {
    std::string bytes;
    std::string error;
    if (read_all(file_, bytes, error)) {
        if (auto entries = decode_prefs(bytes, error)) {
            entries_ = std::move(*entries);
            return;
        }
    } else if (error.empty()) {
        return;
    }
    std::filesystem::path aside;
    if (const int err = move_aside(aside)) {
        log_.error("prefs: cannot read " + file_.string() + " (" + error +
                   ") and cannot move it to " + aside.string() + ": " + errno_text(err) +
                   "; starting with empty preferences, and no save replaces the file until it "
                   "has been moved");
    } else {
        log_.error("prefs: cannot read " + file_.string() + " (" + error + "); moved it to " +
                   aside.string() + " and starting with empty preferences");
    }
}

int Preferences::move_aside(std::filesystem::path& aside) {
    // Checking for a free name and then renaming could race with another writer, but the store
    // owns its folder; hard links or RENAME_NOREPLACE would close the gap on file systems that
    // have them, and not every Android storage does.
    std::error_code ec;
    for (int n = 1;; ++n) {
        aside = file_;
        aside += ".corrupt-" + std::to_string(n);
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) {
            break;
        }
    }
    const int err = ::rename(file_.c_str(), aside.c_str()) == 0 ? 0 : errno;
    unreadable_kept_ = err != 0 && err != ENOENT;
    return err;
}

int Preferences::get_int(std::string_view key, int fallback) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        return fallback;
    }
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : fallback;
}

std::string Preferences::get_string(std::string_view key, std::string_view fallback) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        return std::string(fallback);
    }
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool Preferences::check_size(std::string_view what, std::size_t size) {
    if (size <= prefs_max_bytes) {
        return true;
    }
    log_.error("prefs: " + std::string(what) + " of " + std::to_string(size) +
               " bytes is over the limit of " + std::to_string(prefs_max_bytes) + "; not stored");
    return false;
}

void Preferences::set_int(std::string_view key, int value) {
    if (!check_size("key", key.size())) {
        return;
    }
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::int32_t{value});
    } else if (const auto* v = std::get_if<std::int32_t>(&it->second); v && *v == value) {
        return;
    } else {
        it->second = std::int32_t{value};
    }
    changed();
}

void Preferences::set_string(std::string_view key, std::string_view value) {
    if (!check_size("key", key.size()) || !check_size("string", value.size())) {
        return;
    }
    const auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::string(value));
    } else if (auto* v = std::get_if<std::string>(&it->second); v && *v == value) {
        return;
    } else if (v) {
        v->assign(value);
    } else {
        it->second = std::string(value);
    }
    changed();
}

bool Preferences::has_key(std::string_view key) const {
    return entries_.find(key) != entries_.end();
}

void Preferences::delete_key(std::string_view key) {
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        entries_.erase(it);
        changed();
    }
}

void Preferences::delete_all() {
    if (!entries_.empty()) {
        entries_.clear();
        changed();
    }
}

void Preferences::changed() {
    dirty_ = true;
}

bool Preferences::save_if_dirty() {
    if (!dirty_ || (failures_ > 0 && now_() < retry_at_)) {
        return true;
    }
    return attempt_save();
}

bool Preferences::save_at_shutdown() {
    if (!dirty_ || attempt_save()) {
        return true;
    }
    std::fprintf(stderr, "viza: the last preference changes are lost: cannot save %s (%s)\n",
                 file_.c_str(), last_error_.c_str());
    return false;
}

bool Preferences::attempt_save() {
    if (!write_file(encode_prefs(entries_))) {
        // The first retry comes at the next frame end; after that the pause doubles.
        double pause = failures_ == 0 ? 0.0 : retry_first_pause;
        for (int n = 1; n < failures_ && pause < retry_max_pause; ++n) {
            pause *= 2;
        }
        ++failures_;
        retry_at_ = now_() + std::min(pause, retry_max_pause);
        return false;
    }
    if (failures_ > 0) {
        log_.info("prefs: saved " + file_.string() + " after " + std::to_string(failures_) +
                  (failures_ == 1 ? " failed try" : " failed tries"));
    }
    failures_ = 0;
    dirty_ = false;
    return true;
}

bool Preferences::write_file(const std::string& bytes) {
    const auto fail = [&](const char* step, const std::filesystem::path& path, int err) {
        last_error_ = std::string(step) + " " + path.string() + ": " + errno_text(err);
        log_.error("prefs: cannot save " + file_.string() + ": " + last_error_ +
                   "; the previous file is kept");
        return false;
    };
    if (unreadable_kept_) {
        std::filesystem::path aside;
        if (const int err = move_aside(aside); err != 0 && err != ENOENT) {
            return fail("move the unreadable file to", aside, err);
        } else if (err == 0) {
            log_.info("prefs: moved the unreadable " + file_.string() + " to " + aside.string());
        }
    }
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return fail("create", temp_, errno);
    }
    const auto give_up = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(temp_.c_str());
        return fail(step, temp_, err);
    };
    if (const int err = write_all(fd, bytes)) {
        return give_up("write", err);
    }
    // The data must be on disk before the rename makes it the file, or a power cut could leave
    // a renamed but empty file.
    if (::fsync(fd) != 0) {
        return give_up("flush to disk (fsync)", errno);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return fail("close", temp_, err);
    }
    if (::rename(temp_.c_str(), file_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        return fail("rename to", file_, err);
    }
    // Without this the rename may not survive a power cut. The new file is already in place,
    // so failing here only means it might not be durable yet; the store stays dirty and the
    // retry writes it again.
    if (const int err = sync_folder(folder_)) {
        last_error_ = "sync folder " + folder_.string() + ": " + errno_text(err);
        log_.error("prefs: saved " + file_.string() + " but cannot " + last_error_ +
                   " (flush to disk)");
        return false;
    }
    return true;
}

}  // namespace viza

/*
 * Defines open, openat, write, fsync, close and rename in place of the C library's, so a test can
 * make one chosen file operation fail. A test names a folder with watch, arms a fault, runs the
 * code under test and then asks whether the fault fired. Opens mark descriptors under that folder
 * as file or folder, and later calls look the mark up; everything else is forwarded to the real
 * function. The marks, the armed fault and the counters share one State.
 */
#include "tests/prefs/fault_shim.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace viza::test::faults {
namespace {

// What a call is, for counting and for matching an armed fault.
enum class Call { open_file, write, fsync_file, close_file, rename, open_folder, fsync_folder };
// Sizes the counter array that is indexed by Call, so it must grow with that enum.
constexpr int call_kinds = 7;

// The three write faults map to one kind, so they share a counter. Fault::none ends up at
// fsync_folder, which is harmless for matching because take tests for none first.
Call call_of(Fault f) {
    switch (f) {
        case Fault::open_file:
            return Call::open_file;
        case Fault::write_error:
        case Fault::short_write:
        case Fault::disk_full:
            return Call::write;
        case Fault::fsync_file:
            return Call::fsync_file;
        case Fault::close_file:
            return Call::close_file;
        case Fault::rename_file:
            return Call::rename;
        case Fault::open_folder:
            return Call::open_folder;
        case Fault::fsync_folder:
        case Fault::none:
            break;
    }
    return Call::fsync_folder;
}

enum class Tracked : unsigned char { no, file, folder };

struct State {
    std::string folder;  // empty: nothing watched
    // Indexed by descriptor number; a descriptor of 4096 or above counts as unwatched and is
    // passed through.
    std::array<Tracked, 4096> fds{};
    Fault armed = Fault::none;
    int skip = 0;
    bool fired = false;
    bool full_pending = false;  // disk_full: the next write on this descriptor fails
    int full_fd = -1;
    int injected = 0;
    int turn = 0;  // rotates the errno of faults that have several
    std::array<int, call_kinds> calls{};
};

// Being created on first use, the state is ready even if a replaced function is called before this
// file's globals are set up.
State& state() {
    static State s;
    return s;
}

template <class F>
F real(const char* symbol) {
    // RTLD_NEXT finds the next definition after this one; a plain call by name would come back to
    // the replacement and recurse.
    void* f = ::dlsym(RTLD_NEXT, symbol);
    if (!f) {
        std::fprintf(stderr, "fault shim: no %s to forward to\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

bool watched_path(const char* path) {
    const State& s = state();
    if (s.folder.empty() || !path) {
        return false;
    }
    // The comparison is on the text alone. With /tmp/a watched, /tmp/a/x matches and /tmp/ab
    // doesn't; a relative spelling of the same place isn't recognised, and the folder must be
    // given without a trailing slash.
    const std::string_view p(path);
    return p == s.folder ||
           (p.size() > s.folder.size() && p.starts_with(s.folder) && p[s.folder.size()] == '/');
}

Tracked tracked(int fd) {
    return fd >= 0 && fd < static_cast<int>(state().fds.size()) ? state().fds[fd] : Tracked::no;
}

// Counts the call; true when the armed fault takes it (then it is used up).
bool take(Call call, Fault* which = nullptr) {
    State& s = state();
    // Counted before the checks, so calls that succeed count as well as the one that fails.
    ++s.calls[static_cast<int>(call)];
    if (s.armed == Fault::none || s.fired || call_of(s.armed) != call) {
        return false;
    }
    // With skip at 2, two calls of the armed kind go through and the third fails. Calls of other
    // kinds don't use it up.
    if (s.skip > 0) {
        --s.skip;
        return false;
    }
    s.fired = true;
    ++s.injected;
    ++s.turn;
    if (which) {
        *which = s.armed;
    }
    return true;
}

int fail(int err) {
    errno = err;
    return -1;
}

int opened(int fd, const char* path, int flags) {
    if (fd >= 0 && fd < static_cast<int>(state().fds.size())) {
        // The mark is written for unwatched paths too, because descriptor numbers are reused and
        // an old mark would otherwise stick. O_DIRECTORY decides what is a folder; the file system
        // isn't asked.
        state().fds[fd] = !watched_path(path)     ? Tracked::no
                          : (flags & O_DIRECTORY) ? Tracked::folder
                                                  : Tracked::file;
    }
    return fd;
}

int open_common(const char* path, int flags, mode_t mode, int dirfd, bool at) {
    if (watched_path(path)) {
        if (flags & O_DIRECTORY) {
            if (take(Call::open_folder)) {
                return fail(EACCES);
            }
        } else if ((flags & O_ACCMODE) != O_RDONLY && take(Call::open_file)) {
            // Read-only opens of files are neither counted nor failed. take has already advanced
            // turn, so the first fault after watch gives entry 1, EMFILE, and later ones move on
            // through the list.
            constexpr int errs[] = {EACCES, EMFILE, ENOSPC};
            return fail(errs[state().turn % 3]);
        }
    }
    using OpenFn = int (*)(const char*, int, ...);
    using OpenAtFn = int (*)(int, const char*, int, ...);
    static const OpenFn real_open = real<OpenFn>("open");
    static const OpenAtFn real_openat = real<OpenAtFn>("openat");
    const int fd = at ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
    return opened(fd, path, flags);
}

}  // namespace

const char* name(Fault f) {
    // Indexed by the value of Fault, so the names must stay in the order of that enum.
    static constexpr const char* names[] = {
        "none",       "open_file",  "write_error", "short_write", "disk_full",
        "fsync_file", "close_file", "rename_file", "open_folder", "fsync_folder"};
    return names[static_cast<int>(f)];
}

void watch(const std::filesystem::path& folder) {
    State& s = state();
    // Starts from nothing: counters, marks and the armed fault are all cleared, so descriptors
    // opened before this call are not watched.
    s = State{};
    s.folder = folder.string();
}

// Resets fired but keeps the counters, which run on until the next watch.
void arm(Fault f, int skip) {
    State& s = state();
    s.armed = f;
    s.skip = skip;
    s.fired = false;
}

void disarm() {
    // Arming none also clears fired, so a test must read fired() before it disarms.
    arm(Fault::none);
}

bool fired() {
    return state().fired;
}

int injected() {
    return state().injected;
}

int calls(Fault f) {
    return state().calls[static_cast<int>(call_of(f))];
}

}  // namespace viza::test::faults

using viza::test::faults::Call;
using viza::test::faults::Fault;
using viza::test::faults::Tracked;
using namespace viza::test::faults;

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    return open_common(path, flags, mode, AT_FDCWD, false);
}

int openat(int dirfd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    return open_common(path, flags, mode, dirfd, true);
}

ssize_t write(int fd, const void* buf, size_t count) {
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    static const WriteFn real_write = real<WriteFn>("write");
    if (tracked(fd) == Tracked::file) {
        auto& s = state();
        // Second half of disk_full: the write after the shortened one fails. It doesn't go through
        // take, so it counts itself and isn't added to injected.
        if (s.full_pending && s.full_fd == fd) {
            s.full_pending = false;
            ++s.calls[static_cast<int>(Call::write)];
            return fail(ENOSPC);
        }
        Fault which = Fault::none;
        if (take(Call::write, &which)) {
            if (which == Fault::write_error) {
                return fail(EIO);
            }
            // Part of the bytes, as a nearly full disk or a signal would leave it.
            const size_t part = count > 1 ? count / 2 : count;
            // For disk_full a write of 100 bytes stores 50 and returns 50, and the next write on
            // this descriptor gets ENOSPC. short_write stops after the first step. A single byte
            // is written whole, since half of it would be no progress.
            if (which == Fault::disk_full) {
                s.full_pending = true;
                s.full_fd = fd;
            }
            return real_write(fd, buf, part);
        }
    }
    return real_write(fd, buf, count);
}

int fsync(int fd) {
    using FsyncFn = int (*)(int);
    static const FsyncFn real_fsync = real<FsyncFn>("fsync");
    const Tracked t = tracked(fd);
    if (t == Tracked::file && take(Call::fsync_file)) {
        return fail(EIO);
    }
    if (t == Tracked::folder && take(Call::fsync_folder)) {
        return fail(EIO);
    }
    return real_fsync(fd);
}

int close(int fd) {
    using CloseFn = int (*)(int);
    static const CloseFn real_close = real<CloseFn>("close");
    const Tracked t = tracked(fd);
    if (t != Tracked::no) {
        // The mark goes before the real close, since the number can be handed out again as soon as
        // that returns.
        state().fds[fd] = Tracked::no;
        if (state().full_fd == fd) {
            state().full_pending = false;
            state().full_fd = -1;
        }
    }
    const int r = real_close(fd);
    // The error is reported after the descriptor has really been closed, so an injected failure
    // leaks nothing and the caller must not close it again.
    if (r == 0 && t == Tracked::file && take(Call::close_file)) {
        return fail(EIO);
    }
    return r;
}

int rename(const char* from, const char* to) noexcept {
    using RenameFn = int (*)(const char*, const char*);
    static const RenameFn real_rename = real<RenameFn>("rename");
    // Only the source path is checked. The fault returns before the real rename, so both files
    // stay as they were.
    if (watched_path(from) && take(Call::rename)) {
        constexpr int errs[] = {EIO, ENOSPC, EACCES};
        return fail(errs[state().turn % 3]);
    }
    return real_rename(from, to);
}

}  // extern "C"

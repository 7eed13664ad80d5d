// Kills a saving process at random moments and checks what a restart finds on disk.
//
// A child process saves states 1, 2, 3, ... as fast as it can and writes each sequence number
// to a pipe once its save has returned. The parent SIGKILLs it at a random moment, then opens
// the folder as the next game start would and requires: no error (nothing unreadable), a
// complete state (every value matches its sequence number, checked apart from the file's own
// checksum), and a state no older than the last acknowledged save and no newer than the one
// save that may have finished unacknowledged. The next child carries on from what was found.
//
// The writer under test is pluggable; a naive writer that rewrites the file in place is run
// through the same harness to show that the harness catches an unsafe writer.
//
// A kill loses no data the kernel already holds, so this covers process crashes; power cuts
// (what the fsyncs are for) cannot be simulated here.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "engine/prefs/preferences.h"
#include "engine/prefs/prefs_codec.h"
#include "tests/prefs/temp_folder.h"

namespace viza {
namespace {

namespace fs = std::filesystem;

constexpr int blob_count = 4;
// Wide enough for a rewrite in place to be caught.
constexpr std::size_t blob_size = std::size_t{16} * 1024;

std::string blob_key(int k) {
    return "blob " + std::to_string(k);
}

// Every byte of every blob changes from one sequence number to the next, so a file mixing
// two states cannot pass for either.
std::string blob_for(int seq, int k) {
    std::string s(blob_size, '\0');
    const unsigned base = static_cast<unsigned>(seq) * 131u + static_cast<unsigned>(k) * 17u;
    for (std::size_t i = 0; i < blob_size; ++i) {
        s[i] = static_cast<char>((base + i) & 0xFFu);
    }
    return s;
}

PrefEntries state_for(int seq) {
    PrefEntries entries;
    entries.emplace("seq", std::int32_t{seq});
    for (int k = 0; k < blob_count; ++k) {
        entries.emplace(blob_key(k), blob_for(seq, k));
    }
    return entries;
}

// Runs inside the child. save(seq) stores state_for(seq); true means the save is acknowledged.
class CrashWriter {
public:
    virtual ~CrashWriter() = default;
    virtual bool save(int seq) = 0;
};

using WriterFactory = std::function<std::unique_ptr<CrashWriter>(const fs::path& folder)>;

class PreferencesWriter : public CrashWriter {
public:
    explicit PreferencesWriter(const fs::path& folder) : prefs_(folder, log_) {}
    bool save(int seq) override {
        for (const auto& [key, value] : state_for(seq)) {
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                prefs_.set_int(key, *i);
            } else {
                prefs_.set_string(key, std::get<std::string>(value));
            }
        }
        // Acknowledged only once it is in the file (a retry pause also returns true).
        return prefs_.save_if_dirty() && !prefs_.is_dirty();
    }

private:
    Log log_;
    Preferences prefs_;
};

// The control: truncates the file and writes it again in place, in 4 KB pieces as a buffered
// stream would.
class NaiveWriter : public CrashWriter {
public:
    explicit NaiveWriter(const fs::path& folder) : file_(folder / "prefs.bin") {}
    bool save(int seq) override {
        const std::string bytes = encode_prefs(state_for(seq));
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            return false;
        }
        bool ok = true;
        for (std::size_t at = 0; at < bytes.size() && ok; at += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, bytes.size() - at);
            ok = ::write(fd, bytes.data() + at, n) == static_cast<ssize_t>(n);
        }
        return ::close(fd) == 0 && ok;
    }

private:
    fs::path file_;
};

// Messages from the child, four bytes each (below PIPE_BUF, so a kill never leaves half of
// one): -seq just before save(seq) starts, +seq once it returned true. seq starts at 1.
[[noreturn]] void run_child(const fs::path& folder, const WriterFactory& factory, int first_seq,
                            int pipe_fd) {
    std::unique_ptr<CrashWriter> writer = factory(folder);
    const auto send = [pipe_fd](int msg) {
        if (::write(pipe_fd, &msg, sizeof msg) != static_cast<ssize_t>(sizeof msg)) {
            ::_exit(3);
        }
    };
    for (int seq = first_seq;; ++seq) {
        send(-seq);
        if (!writer->save(seq)) {
            ::_exit(2);
        }
        send(seq);
    }
}

struct HarnessResult {
    int kills = 0;
    int kills_inside_a_save = 0;
    int final_seq = 0;
    std::string first_fault;  // empty when every check passed
};

// What the parent found after one kill; empty when it is as it must be.
std::string check_folder(const fs::path& folder, int floor, int ceiling, int& seq) {
    Log log;
    LogCapture capture(log);
    Preferences prefs(folder, log);
    if (capture.errors() > 0) {
        return "unreadable: " + capture.lines().front().text;
    }
    seq = prefs.get_int("seq", 0);
    std::ostringstream out;
    if (seq < floor || seq > ceiling) {
        out << "holds state " << seq << ", expected " << floor << ".." << ceiling;
        return out.str();
    }
    for (int k = 0; k < blob_count && seq > 0; ++k) {
        if (prefs.get_string(blob_key(k)) != blob_for(seq, k)) {
            out << "state " << seq << " has a wrong " << blob_key(k);
            return out.str();
        }
    }
    return {};
}

// Reads one message, waiting at most `timeout_ms`; false on timeout or end of pipe.
bool read_message(int fd, int timeout_ms, int& msg) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1 &&
           ::read(fd, &msg, sizeof msg) == static_cast<ssize_t>(sizeof msg);
}

// Stops at the first fault. A third of the kills come at a random moment after the fork, to
// cover the child's start and its first save; the rest wait for one or two acknowledged saves
// and then a random moment within the next few, so that machine load changes where in a save
// the kill lands but not whether kills land in saves at all.
HarnessResult run_harness(const fs::path& folder, const WriterFactory& factory, int kills,
                          std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> acks_first(0, 2);
    std::uniform_int_distribution<long> delay_ns(0, 2'000'000);
    HarnessResult result;
    int seq = 0;
    for (int i = 0; i < kills; ++i) {
        std::ostringstream where;
        where << "kill " << i << " (seed " << seed << "): ";
        int fds[2];
        if (::pipe(fds) != 0) {
            result.first_fault = where.str() + "pipe failed";
            return result;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            run_child(folder, factory, seq + 1, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            result.first_fault = where.str() + "fork failed";
            return result;
        }
        int last_ack = -1;
        bool in_save = false;
        const auto take = [&](int msg) {
            in_save = msg < 0;
            last_ack = msg > 0 ? msg : last_ack;
        };
        bool stalled = false;
        for (int wanted = acks_first(rng), got = 0; got < wanted && !stalled;) {
            int msg = 0;
            stalled = !read_message(fds[0], 10'000, msg);
            take(msg);
            got += msg > 0 ? 1 : 0;
        }
        const timespec pause{0, delay_ns(rng)};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ++result.kills;
        for (int msg = 0; ::read(fds[0], &msg, sizeof msg) == static_cast<ssize_t>(sizeof msg);) {
            take(msg);
        }
        ::close(fds[0]);
        if (stalled || !WIFSIGNALED(status)) {
            result.first_fault =
                where.str() + "the writer stopped on its own, status " + std::to_string(status);
            return result;
        }
        result.kills_inside_a_save += in_save ? 1 : 0;
        // At most one save beyond the last acknowledged one can have landed.
        const int floor = last_ack >= 0 ? last_ack : seq;
        const int ceiling = floor + 1;
        const std::string fault = check_folder(folder, floor, ceiling, seq);
        if (!fault.empty()) {
            result.first_fault = where.str() + fault;
            return result;
        }
        result.final_seq = seq;
    }
    return result;
}

int corrupt_files_in(const fs::path& folder) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        n += entry.path().filename().string().starts_with("prefs.bin.corrupt-") ? 1 : 0;
    }
    return n;
}

// Forking gets slow under AddressSanitizer, whose quarantine keeps a few hundred MB of freed
// memory mapped (every page is copied into the child's page tables), so sanitized builds kill
// fewer times to stay within a minute on two cores.
#if defined(__SANITIZE_ADDRESS__)
#define VIZA_PREFS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIZA_PREFS_SANITIZED 1
#endif
#endif
#ifdef VIZA_PREFS_SANITIZED
constexpr int default_kills = 1000;
#else
constexpr int default_kills = 2500;
#endif

// VIZA_PREFS_KILLS=N runs N kills instead (CI runs 10,000 once; README has the longer form).
int kill_count() {
    const char* v = std::getenv("VIZA_PREFS_KILLS");
    if (!v || !*v) {
        return default_kills;
    }
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return *end == '\0' && n > 0 && n <= 10'000'000 ? static_cast<int>(n) : default_kills;
}

TEST(PreferencesCrash, KilledSavesAlwaysLeaveTheLastAcknowledgedStateOrNewer) {
    const int kills = kill_count();
    test::TempFolder folder;
    const HarnessResult r = run_harness(
        folder.path(), [](const fs::path& f) { return std::make_unique<PreferencesWriter>(f); },
        kills, 20240611u);
    EXPECT_EQ(r.first_fault, "");
    EXPECT_EQ(corrupt_files_in(folder.path()), 0);
    EXPECT_EQ(r.kills, kills);
    // Guards against a harness that passes because its kills never met a save.
    EXPECT_GT(r.kills_inside_a_save, kills / 4);
    EXPECT_GT(r.final_seq, kills / 2);
    RecordProperty("kills", r.kills);
    RecordProperty("kills_inside_a_save", r.kills_inside_a_save);
    std::printf("%d kills, %d inside a save, %d corrupt files, state %d at the end\n", r.kills,
                r.kills_inside_a_save, corrupt_files_in(folder.path()), r.final_seq);
}

TEST(PreferencesCrash, TheHarnessCatchesAWriterThatRewritesInPlace) {
    const int kills = kill_count();
    test::TempFolder folder;
    const HarnessResult r = run_harness(
        folder.path(), [](const fs::path& f) { return std::make_unique<NaiveWriter>(f); }, kills,
        20240611u);
    EXPECT_NE(r.first_fault, "") << "no fault found in " << r.kills << " kills";
    RecordProperty("kills_until_caught", r.kills);
    std::printf("the in-place writer was caught after %d kills: %s\n", r.kills,
                r.first_fault.c_str());
}

}  // namespace
}  // namespace viza

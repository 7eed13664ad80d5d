/*
 * Starts a private X server as a child process on first use and points this process's environment
 * at it, so that code reading DISPLAY afterwards connects there. The constructor does all the work
 * and throws nothing on failure: it leaves a reason in problem_ and pid_ at -1, which running()
 * reports as false. The destructor stops the server at process exit.
 */
#include "tests/window/xvfb.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace viza::test {

Xvfb& Xvfb::instance() {
    static Xvfb xvfb;
    return xvfb;
}

namespace {
// Mesa unloads its driver when the last context goes; a leak report after that shows the
// driver's allocations without names. Holding the driver open keeps them named (and reachable).
void keep_gl_driver_loaded() {
    glob_t found{};
    if (::glob("/usr/lib/*/dri/swrast_dri.so", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            ::dlopen(found.gl_pathv[i], RTLD_NOW | RTLD_NODELETE);
        }
    }
    ::globfree(&found);
}
}  // namespace

Xvfb::Xvfb() {
    keep_gl_driver_loaded();
    int fds[2];
    if (::pipe(fds) != 0) {
        problem_ = "no pipe";
        return;
    }
    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                     "1280x720x24", "-nolisten",  "tcp", "-noreset"};
    // These pointers refer into the strings of args, so args must stay alive and unmodified until
    // the spawn returns.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only the write end, which it inherits under the same descriptor number
    // passed in -displayfd.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        problem_ = "the Xvfb program is not installed (tools/setup.sh installs it)";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 15000) > 0) {
        char c = 0;
        // With the parent's write end closed, a server that dies early gives end of file here
        // instead of a full 15-second wait. Output of "99\n" leaves number as "99" and DISPLAY as
        // ":99".
        if (::read(fds[0], &c, 1) != 1 || c == '\n') {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        problem_ = "Xvfb started but gave no display";
        return;
    }
    // Set only on success, so the destructor never signals a child already reaped above.
    pid_ = pid;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace viza::test

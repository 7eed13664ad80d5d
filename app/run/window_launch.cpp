#include "app/run/window_launch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace viza {

bool display_available(std::string& why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        why = "DISPLAY is not set";
        return false;
    }
    return true;
}

int exec_window_program(char** argv) {
    // Beside this very executable, wherever it was started from (not a lookup in PATH).
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "viza: cannot find the window program: %s\n", ec.message().c_str());
        return 1;
    }
    const std::string program = (self.parent_path() / "viza-window").string();
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "viza: cannot start the window program %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return 1;
}

}  // namespace viza

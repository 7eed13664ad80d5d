#include "engine/platform/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"

extern char** environ;

namespace viza {

Application::Application(int screen_width, int screen_height, Log& log)
    : width_(screen_width), height_(screen_height), log_(log) {}

Application::Application(Engine& engine)
    : width_(engine.config().screen_width),
      height_(engine.config().screen_height),
      engine_(&engine),
      log_(engine.log()) {}

Application& Application::of(Engine& engine) {
    return engine.required_service<Application>("Application");
}

void Application::quit() {
    quit_ = true;
    if (engine_) {
        engine_->request_quit();
    }
}

bool Application::is_safe_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme ||
        url.size() > 2048) {
        return false;
    }
    for (unsigned char c : url) {
        // Printable ASCII only, nothing a program could read as a second argument or option.
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '\\' || c == '`') {
            return false;
        }
    }
    return url[scheme.size()] != '/' && url[scheme.size()] != '-';
}

bool Application::open_url(std::string_view url) {
    if (!is_safe_https_url(url)) {
        log_.error("open_url: refused \"" + std::string(url) +
                   "\": only plain https:// addresses are opened");
        return false;
    }
    std::string address(url);
    opened_.push_back(address);
    log_.info("Opening page " + address);
    return opener_ ? opener_(address) : true;
}

bool Application::open_in_system_browser(const std::string& url) {
    // posix_spawnp passes the address as one argv entry: no shell ever parses it.
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // xdg-open returns once it handed the page over; do not leave a zombie behind.
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace viza

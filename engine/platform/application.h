#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/service.h"

namespace viza {

class Engine;
class Log;

// Application services: quitting, the screen size, and opening an external page. quit() asks the
// engine to end the run (Engine::quit_requested); the runner polls it after each frame.
class Application : public Service {
public:
    // Hands a checked address to whatever shows pages; returns whether it could.
    using PageOpener = std::function<bool(const std::string& url)>;

    // The engine's application, with the screen size of its configuration. Holds a reference to
    // `engine`, which owns it.
    explicit Application(Engine& engine);
    // Apart from any engine (tests): quit() is only recorded.
    Application(int screen_width, int screen_height, Log& log);

    // The engine's application; std::logic_error when the engine was built without one.
    static Application& of(Engine& engine);

    void quit();
    bool quit_requested() const { return quit_; }

    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    void set_screen_size(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Opens an https page. Anything else (another scheme, spaces, control characters, quotes) is
    // refused with an error line and returns false. By default pages are only recorded (headless
    // runs and tests must not start browsers); the desktop front end installs the system opener.
    bool open_url(std::string_view url);
    void set_page_opener(PageOpener opener) { opener_ = std::move(opener); }
    // Every address open_url accepted, in order.
    const std::vector<std::string>& opened_pages() const { return opened_; }

    // Starts the system browser (xdg-open) with the address as its one argument, without a shell.
    static bool open_in_system_browser(const std::string& url);
    static bool is_safe_https_url(std::string_view url);

private:
    int width_;
    int height_;
    bool quit_ = false;
    Engine* engine_ = nullptr;
    Log& log_;
    PageOpener opener_;
    std::vector<std::string> opened_;
};

}  // namespace viza

#pragma once

namespace viza {

// Application services: quitting and the screen size. The runner polls quit_requested() after
// each frame and ends the run.
class Application {
public:
    Application(int screen_width, int screen_height)
        : width_(screen_width), height_(screen_height) {}

    void quit() { quit_ = true; }
    bool quit_requested() const { return quit_; }

    int screen_width() const { return width_; }
    int screen_height() const { return height_; }
    void set_screen_size(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    int width_;
    int height_;
    bool quit_ = false;
};

}  // namespace viza

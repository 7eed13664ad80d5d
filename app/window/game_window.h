#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window/input_mapper.h"
#include "engine/render/gles/gl_api.h"
#include "engine/render/gles/renderer.h"

namespace viza {

class Engine;

// The font the HUD's text is drawn with, among the game's assets: the build copies it there
// (from Debian's fonts-wqy-microhei), so that a packaged game carries it like its other assets.
inline std::filesystem::path font_file(const std::filesystem::path& assets_dir) {
    return assets_dir / "fonts" / "wqy-microhei.ttc";
}

struct WindowSettings {
    int width = 1280;  // window units (pixels, except on high-density screens)
    int height = 720;
    bool visible = true;
    bool vsync = true;
    // Which context to ask for: GLES 3.0, else desktop GL 3.3 core (automatic); or just one.
    enum class Profile { automatic, gles, core } profile = Profile::automatic;
    std::filesystem::path font = font_file(VIZA_DEFAULT_ASSETS);
    std::string title = "Viza";
};

// The game in an SDL2 window with an OpenGL ES 3.0 context (or a GL 3.3 core one). The window
// installs itself as the engine's presenter: every engine frame's render phase draws into it.
// Screen size: the engine's Application screen is the window's drawable size, kept up to date
// on resizes (the HUD keeps 1500 units to the screen height). A minimised window keeps the game
// running and draws nothing until it is shown again. F11 toggles desktop fullscreen; closing the
// window ends the run.
//
// One window per process, on the main thread. The engine must outlive the window.
class GameWindow {
public:
    // nullptr with the reason in `error` when there is no display or no usable GL context.
    static std::unique_ptr<GameWindow> open(Engine& engine, const WindowSettings& settings,
                                            std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // One frame: window events (input becomes touches), the engine's frame (which draws), then
    // the picture is shown. With `capture`, the frame's pixels are kept (see pixels()). Returns
    // false once the window was closed or the game asked to quit.
    bool step(bool capture = false);
    bool closed() const { return closed_; }

    // The last captured frame: RGBA, bottom row first, pixel_width() x pixel_height().
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    int pixel_width() const { return pixel_w_; }
    int pixel_height() const { return pixel_h_; }
    gles::Dialect dialect() const { return dialect_; }
    std::string gl_version() const;
    bool minimised() const { return minimised_; }
    // Frames the renderer drew (not counting minimised ones).
    long frames_drawn() const { return frames_drawn_; }

    SDL_Window* sdl_window() const { return window_; }
    InputMapper& input() { return *input_; }
    gles::GlesRenderer& renderer() { return *renderer_; }

private:
    GameWindow(Engine& engine) : engine_(engine) {}
    bool create_context(const WindowSettings& settings, std::string& error);
    void handle(const SDL_Event& e);
    void refresh_size();

    Engine& engine_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    gles::Dialect dialect_ = gles::Dialect::gles300;
    gles::GlApi gl_;
    std::unique_ptr<gles::GlesRenderer> renderer_;
    std::unique_ptr<InputMapper> input_;
    std::uint64_t last_ticks_ = 0;
    int pixel_w_ = 0, pixel_h_ = 0;
    bool closed_ = false;
    bool minimised_ = false;
    bool fullscreen_ = false;
    long frames_drawn_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool capture_ = false;
};

}  // namespace viza

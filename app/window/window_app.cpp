#include "app/window/window_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/run/game_setup.h"
#include "app/run/output_file.h"
#include "app/window/game_window.h"
#include "app/window/png_writer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"

namespace viza {

int run_window(const Options& options) {
    const bool screenshot = !options.screenshot.empty();
    if (screenshot) {
        // Refused before the run, so that a minute of frames is not spent on a picture that
        // could never be written.
        if (const std::string why = OutputFile::refusal(options.screenshot); !why.empty()) {
            std::fprintf(stderr, "viza: cannot write the picture: %s\n", why.c_str());
            return 1;
        }
    }
    // The window holds on to the engine: declared after it, it goes first.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
    GameStart how;
    std::filesystem::path font;
    how.configure = [&](EngineConfig& config) {
        font = font_file(config.assets_dir);
        if (screenshot) {
            config.clock = std::make_unique<SimulatedClock>();
        } else {
            config.clock = std::make_unique<SystemClock>();
            config.threaded_loading = true;
        }
        return std::string();
    };
    how.attach = [&](Engine& engine) {
        WindowSettings settings;
        settings.font = font;
        if (const char* profile = std::getenv("VIZA_GL")) {
            const std::string p = profile;
            settings.profile = p == "core"   ? WindowSettings::Profile::core
                               : p == "gles" ? WindowSettings::Profile::gles
                                             : WindowSettings::Profile::automatic;
        }
        settings.vsync = !screenshot;
        std::string error;
        window = GameWindow::open(engine, settings, error);
        if (!window) {
            return error;
        }
        engine.log().info("window: " + window->gl_version());
        AudioSystem::of(engine).use_sdl();
        return std::string();
    };
    how.detach = [&](Engine&) { window.reset(); };
    std::string error;
    engine = start_game(options, std::move(how), error);
    if (!engine) {
        std::fprintf(stderr, "viza: %s\n", error.c_str());
        return 1;
    }

    const long frames = options.frames.value_or(screenshot ? 120 : -1);
    const Uint64 start = SDL_GetTicks64();
    for (long ran = 0; frames < 0 || ran < frames; ++ran) {
        const bool last = screenshot && ran == frames - 1;
        if (!window->step(last)) {
            break;
        }
        if (options.seconds &&
            static_cast<double>(SDL_GetTicks64() - start) / 1000.0 >= *options.seconds) {
            break;
        }
    }
    if (screenshot) {
        if (!write_png(options.screenshot, window->pixel_width(), window->pixel_height(),
                       window->pixels(), error)) {
            std::fprintf(stderr, "viza: %s\n", error.c_str());
            return 1;
        }
        std::printf("viza: wrote %s (%d x %d, %ld frames, %s)\n", options.screenshot.c_str(),
                    window->pixel_width(), window->pixel_height(), window->frames_drawn(),
                    window->gl_version().c_str());
    }
    return 0;
}

}  // namespace viza

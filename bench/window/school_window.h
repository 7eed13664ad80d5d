#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/run/game_setup.h"
#include "app/window/game_window.h"
#include "bench/school_stand_in.h"
#include "engine/core/engine.h"
#include "engine/scene/scene_manager.h"
#include "engine/time/clock.h"

namespace viza::bench {

// The game's engine on the source tree's assets (a simulated clock, the log off) with the school
// loaded in a window without vsync, seen by the stand-in camera and stepped `warm_up` frames.
struct SchoolWindow {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<GameWindow> window;
};

// False with `error` set when there is no window or the school does not load.
inline bool open_school_window(SchoolWindow& out, int warm_up, std::string& error) {
    EngineConfig config;
    config.assets_dir = VIZA_SOURCE_DIR "/assets";
    config.clock = std::make_unique<SimulatedClock>();
    out.engine = make_game_engine(std::move(config), Options{});
    out.engine->log().set_enabled(false);
    WindowSettings settings;
    settings.vsync = false;
    out.window = GameWindow::open(*out.engine, settings, error);
    if (!out.window) {
        return false;
    }
    if (!SceneManager::of(*out.engine).load_now("MainScene")) {
        error = "the school does not load";
        return false;
    }
    add_stand_in_camera(*out.engine);
    for (int i = 0; i < warm_up; ++i) {
        out.window->step();
    }
    return true;
}

}  // namespace viza::bench

#include "app/run/headless_runner.h"

#include <cmath>
#include <cstdio>

#include "app/run/run_session.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"

namespace viza {

int run_headless(const Options& options) {
    RunSession session(options);
    if (!session.start()) {
        return 1;
    }
    Engine* engine = &session.engine();
    SceneManager& scenes = SceneManager::of(*engine);
    long frames = 0;
    if (options.frames) {
        frames = *options.frames;
    } else if (options.seconds) {
        frames = std::lround(*options.seconds * 60.0);
    } else {
        frames = 60 * 60;  // a minute of game, unless told otherwise
    }
    long ran = 0;
    for (; ran < frames && !Application::of(*engine).quit_requested(); ++ran) {
        engine->frame();
    }
    const std::string stopped = RunSession::stop_note();
    std::printf("viza: %ld frames (%.2f s) headless, ended in scene \"%s\" (index %d)%s\n", ran,
                engine->time().real_time(), scenes.active_scene_name().c_str(),
                scenes.active_scene_index(),
                !stopped.empty()                            ? stopped.c_str()
                : Application::of(*engine).quit_requested() ? ", quit"
                                                            : "");
    // At once, also into a pipe: whoever waits for the run learns it is over before the shutdown.
    std::fflush(stdout);
    return RunSession::exit_code(session.finish());
}

}  // namespace viza

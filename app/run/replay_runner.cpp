#include "app/run/replay_runner.h"

#include <cstdio>
#include <fstream>

#include "app/run/replay_file.h"
#include "app/run/run_session.h"
#include "app/touch/touch_gestures.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"

namespace viza {

int run_replay(const Options& options) {
    const std::string name = options.replay.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(options.replay, ec);
    if (ec || size > ReplayFile::max_file_bytes) {
        std::fprintf(stderr, "viza: %s: %s\n", name.c_str(),
                     ec ? ec.message().c_str()
                        : ("larger than the " + std::to_string(ReplayFile::max_file_bytes >> 20) +
                           " MiB a replay file may be")
                              .c_str());
        return 2;
    }
    // Read in one piece into a string of the file's size (plus one byte, to notice a file that
    // grew since), never more.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::ifstream in(options.replay, std::ios::binary);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad() || text.size() > size) {
        std::fprintf(stderr, "viza: %s: cannot read the file (or it changed while it was read)\n",
                     name.c_str());
        return 2;
    }
    std::string error;
    auto replay = ReplayFile::parse(text, error);
    if (!replay) {
        std::fprintf(stderr, "viza: %s: %s\n", name.c_str(), error.c_str());
        return 2;
    }
    RunSession session(options);
    if (!session.start(nullptr, &*replay)) {
        return 1;
    }
    Engine& engine = session.engine();
    TouchGestures touches(engine);
    std::size_t next = 0;
    const Application& app = Application::of(engine);
    for (std::int64_t frame = 1; frame <= replay->frames && !app.quit_requested(); ++frame) {
        while (next < replay->touches.size() && replay->touches[next].frame == frame) {
            touches.touch(replay->touches[next++].event);
        }
        engine.frame();
    }
    SceneManager& scenes = SceneManager::of(engine);
    std::printf("viza: replayed %lld frames and %zu touches (%.1f s), ended in scene \"%s\"%s\n",
                static_cast<long long>(engine.time().frame_count()), next,
                engine.time().real_time(), scenes.active_scene_name().c_str(),
                RunSession::stop_note().c_str());
    return RunSession::exit_code(session.finish());
}

}  // namespace viza

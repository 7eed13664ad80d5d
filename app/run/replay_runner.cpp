#include "app/run/replay_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/run/replay_file.h"
#include "app/run/run_session.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"

namespace viza {

namespace {
// A recording a week long at 60 frames a second with a few touches a frame is well under this.
constexpr std::uintmax_t max_replay_bytes = 1ull << 30;
}  // namespace

int run_replay(const Options& options) {
    const std::string name = options.replay.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(options.replay, ec);
    if (ec || size > max_replay_bytes) {
        std::fprintf(stderr, "viza: %s: %s\n", name.c_str(),
                     ec ? ec.message().c_str() : "too large for a replay file");
        return 2;
    }
    std::ifstream in(options.replay, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "viza: %s: cannot read the file\n", name.c_str());
        return 2;
    }
    std::string error;
    auto replay = ReplayFile::parse(text.str(), error);
    if (!replay) {
        std::fprintf(stderr, "viza: %s: %s\n", name.c_str(), error.c_str());
        return 2;
    }
    RunSession session(options);
    if (!session.start(nullptr, &*replay)) {
        return 1;
    }
    Engine& engine = session.engine();
    UiSystem& ui = UiSystem::of(engine);
    std::size_t next = 0;
    for (std::int64_t frame = 1; frame <= replay->frames; ++frame) {
        while (next < replay->touches.size() && replay->touches[next].frame == frame) {
            ui.feed(replay->touches[next++].event);
        }
        engine.frame();
    }
    SceneManager& scenes = SceneManager::of(engine);
    std::printf("viza: replayed %lld frames and %zu touches (%.1f s), ended in scene \"%s\"\n",
                static_cast<long long>(replay->frames), replay->touches.size(),
                engine.time().real_time(), scenes.active_scene_name().c_str());
    return session.finish() ? 0 : 1;
}

}  // namespace viza

// A scene file from disk, loaded and activated in the whole game: its objects wake, its
// colliders enter the physics world and its geometry reaches the navigation build, and a few
// frames run. Any bytes must either run or be refused with a logged error, never crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "game/game_types.h"

namespace {

struct Harness {
    Harness() {
        viza::register_game_types(viza::TypeRegistry::global());
        folder = std::filesystem::temp_directory_path() /
                 ("viza_scene_activate_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "profile");
        viza::EngineConfig config;
        config.assets_dir = VIZA_DEFAULT_ASSETS;
        config.profile_dir = folder / "profile";
        engine = new viza::StandardEngine(std::move(config));
        empty = folder / "empty.json";
        std::ofstream(empty) << "{}";
    }
    std::filesystem::path folder, empty;
    viza::Engine* engine = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness h;
    const auto file = h.folder / "fuzz.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    viza::SceneManager& scenes = viza::SceneManager::of(*h.engine);
    if (scenes.load_file_now(file)) {
        for (int i = 0; i < 3; ++i) {
            h.engine->frame();
        }
    }
    // Back to nothing, so that one input's objects and persistent objects do not pile up, and
    // no navigation cache builds up over a long run.
    scenes.load_file_now(h.empty);
    std::error_code ec;
    std::filesystem::remove_all(h.folder / "profile" / "navmesh-cache", ec);
    return 0;
}

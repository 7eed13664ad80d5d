#include "app/run/game_setup.h"

#include <cstdio>

#include "engine/scene/scene_manager.h"

#include "engine/core/type_registry.h"
#include "engine/platform/android_bridge.h"
#include "engine/prefs/preferences.h"
#include "engine/standard/standard_engine.h"
#include "game/ads/desktop_ad_host.h"
#include "game/game_types.h"

namespace viza {

EngineConfig game_config(const Options& options) {
    EngineConfig config;
    config.assets_dir =
        options.assets.empty() ? std::filesystem::path(VIZA_DEFAULT_ASSETS) : options.assets;
    config.profile_dir = options.profile.empty() ? Preferences::default_folder() : options.profile;
    config.seed = options.seed;
    config.verbose = options.verbose;
    return config;
}

std::unique_ptr<Engine> make_game_engine(EngineConfig config, const Options& options) {
    register_game_types(TypeRegistry::global());
    auto engine = std::make_unique<StandardEngine>(std::move(config));
    engine->log().add_sink(write_to_stderr);
    DesktopAdHostConfig host;
    host.vendor = options.vendor;
    host.answer = parse_ad_answer(options.ad_answer).value_or(AdAnswer::reward);
    AndroidBridge& android = AndroidBridge::of(*engine);
    android.install(std::make_unique<DesktopAdHost>(*engine, android.answers(), host));
    return engine;
}

std::unique_ptr<Engine> start_game(const Options& options) {
    EngineConfig config = game_config(options);
    // A profile that cannot be used at all ends the run before anything starts; one that can
    // only be read runs, with the store's warning in the log.
    std::string problem;
    if (Preferences::probe_folder(config.profile_dir, problem) == Preferences::Access::none) {
        std::fprintf(stderr, "viza: cannot use the profile: %s\n", problem.c_str());
        return nullptr;
    }
    auto engine = make_game_engine(std::move(config), options);
    SceneManager& scenes = SceneManager::of(*engine);
    const std::string first = options.scene.empty() ? scenes.scene_name(0) : options.scene;
    if (!scenes.load_now(first)) {
        std::fprintf(stderr, "viza: cannot start in scene \"%s\"\n", first.c_str());
        return nullptr;
    }
    return engine;
}

}  // namespace viza

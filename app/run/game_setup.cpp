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

std::unique_ptr<Engine> start_game(const Options& options, GameStart start, std::string& error) {
    EngineConfig config = game_config(options);
    if (start.fresh_profile && options.profile.empty()) {
        config.profile_dir.clear();
    }
    if (!config.profile_dir.empty()) {
        std::string problem;
        if (Preferences::probe_folder(config.profile_dir, problem) == Preferences::Access::none) {
            error = "cannot use the profile: " + problem;
            if (start.profile_refused) {
                *start.profile_refused = true;
            }
            return nullptr;
        }
    }
    if (start.configure) {
        if (error = start.configure(config); !error.empty()) {
            return nullptr;
        }
    }
    auto engine = make_game_engine(std::move(config), options);
    if (start.attach) {
        if (error = start.attach(*engine); !error.empty()) {
            return nullptr;
        }
    }
    SceneManager& scenes = SceneManager::of(*engine);
    const std::string first = !start.scene.empty()     ? start.scene
                              : !options.scene.empty() ? options.scene
                                                       : scenes.scene_name(0);
    if (!scenes.load_now(first)) {
        error = "cannot start in scene \"" + first + "\"";
        if (start.detach) {
            start.detach(*engine);
        }
        return nullptr;
    }
    return engine;
}

std::unique_ptr<Engine> start_game(const Options& options) {
    std::string error;
    auto engine = start_game(options, {}, error);
    if (!engine) {
        std::fprintf(stderr, "viza: %s\n", error.c_str());
    }
    return engine;
}

}  // namespace viza

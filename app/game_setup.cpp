#include "app/game_setup.h"

#include "engine/core/type_registry.h"
#include "engine/prefs/preferences.h"
#include "game/game_types.h"

namespace viza {

EngineConfig game_config(const Options& options) {
    EngineConfig config;
    config.assets_dir =
        options.assets.empty() ? std::filesystem::path(VIZA_DEFAULT_ASSETS) : options.assets;
    // An empty path in the options means "not given" and selects the default, as with the assets
    // above.
    config.profile_dir = options.profile.empty() ? Preferences::default_folder() : options.profile;
    config.seed = options.seed;
    config.verbose = options.verbose;
    return config;
}

std::unique_ptr<Engine> make_game_engine(EngineConfig config) {
    register_game_types(TypeRegistry::global());
    auto engine = std::make_unique<Engine>(std::move(config));
    engine->log().add_sink(write_to_stderr);
    return engine;
}

}  // namespace viza

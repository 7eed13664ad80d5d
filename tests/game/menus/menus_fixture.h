#pragma once

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/scene/scene_manager.h"
#include "game/game_types.h"
#include "tests/core/recorder.h"

namespace viza::test {

// An engine with the game's types and the build list of the game, over the small scenes in
// tests/fixtures/menus (plus "Broken", a scene that fails to load).
struct MenusEngine : TestEngine {
    MenusEngine() : TestEngine(registered_config()) {}

    static EngineConfig registered_config() {
        register_game_types(TypeRegistry::global());
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/menus";
        c.build_list = {"MainMenuScene", "MainScene", "LoadingScene", "Broken"};
        return c;
    }
    int scene() { return SceneManager::of(engine).active_scene_index(); }
};

}  // namespace viza::test

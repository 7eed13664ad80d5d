#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/game_types.h"
#include "game/progress/customization_script.h"
#include "game/progress/points_script.h"
#include "tests/support/real_game.h"

namespace viza::test {

// A run of the game on the scenes of tests/fixtures/progress: "MainMenuScene" (store, shop with
// every button, four wardrobe models, menu controller, ad bridge), "MainScene" (coin label with
// its pop tween, four player models), "LoadingScene" (empty) and "ThreeSkins" outside the build
// list. The preferences live in `profile`, so two runs on one folder are two application starts.
struct ProgressRun {
    explicit ProgressRun(const std::filesystem::path& profile = {})
        : engine(config(profile)), log(engine.log()) {}

    static EngineConfig config(const std::filesystem::path& profile) {
        register_game_types(TypeRegistry::global());
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/progress";
        c.profile_dir = profile;
        return c;
    }
    static std::filesystem::path scene_file(std::string_view name) {
        return std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/progress/scenes" /
               (std::string(name) + ".json");
    }

    // The application start: `coins` already saved (when given), the main menu loaded and its
    // first frame run.
    void start_menu(std::optional<int> coins = std::nullopt) {
        if (coins) {
            prefs().set_int("SavedCoins", *coins);
        }
        ASSERT_TRUE(SceneManager::of(engine).load_now("MainMenuScene"));
        engine.frame();
    }
    // A scene load requested during a frame, as the game's menus do.
    void load(std::string_view scene) {
        ASSERT_TRUE(SceneManager::of(engine).load(scene));
        engine.frame();
    }

    Preferences& prefs() { return Preferences::of(engine); }
    PointsScript& store() { return *PointsScript::instance; }
    CustomizationScript& shop() {
        return *engine.find("Customization Manager")->get_component<CustomizationScript>();
    }
    GameObject& at(std::string_view path) { return object_at(engine, path); }
    bool shown(std::string_view path) { return test::shown(engine, path); }
    std::string text(std::string_view path) { return text_at(engine, path); }

    // A finger taps the button at `path` (see test::tap); fails when the tap would not land on
    // it.
    ::testing::AssertionResult tap(std::string_view path) { return test::tap(engine, path, 1); }
    ::testing::AssertionResult tap(GameObject& go) { return tap(object_path(go)); }

    StandardEngine engine;
    LogCapture log;
};

}  // namespace viza::test

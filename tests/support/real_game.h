#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/touch/touch_gestures.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/common/hud_paths.h"
#include "game/game_types.h"

// What the tests of the game share: an engine over the game's real assets, objects by path, and
// taps through the same touch gestures the bot and the scenarios use (app/touch/touch_gestures.h).
namespace viza::test {

// The game's shipped assets folder (scenes, animators, models, sounds, resources).
inline std::filesystem::path game_assets() {
    return std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
}

// The configuration of an engine that runs the real game: its types registered and its assets.
// Everything else (clock, profile, build list) keeps EngineConfig's defaults for the caller to
// change.
inline EngineConfig real_game_config() {
    register_game_types(TypeRegistry::global());
    EngineConfig c;
    c.assets_dir = game_assets();
    return c;
}

// The object at `path` from a scene root (Engine::find_path: inactive objects too); throws
// std::runtime_error naming the path when there is none, so a test stops at the missing object
// instead of reading through a null pointer.
inline GameObject& object_at(Engine& engine, std::string_view path) {
    GameObject* go = engine.find_path(path);
    if (!go) {
        throw std::runtime_error("no object at " + std::string(path));
    }
    return *go;
}

// Whether the object at `path` is shown (active in the hierarchy); throws as object_at.
inline bool shown(Engine& engine, std::string_view path) {
    return object_at(engine, path).active_in_hierarchy();
}

// The text of the label or text element at `path`; throws as object_at, or when the object has
// none.
inline std::string text_at(Engine& engine, std::string_view path) {
    auto* text = object_at(engine, path).get_component<TextWidget>();
    if (!text) {
        throw std::runtime_error("no label or text element at " + std::string(path));
    }
    return text->text();
}

// An error line the player's and the store's dressing write on purpose (their notes on the
// equipped indices, at error level by design), which tests counting error lines leave out.
inline bool is_dressing_line(std::string_view text) {
    return text.starts_with("PointsScript.instance.") || text.starts_with("hearUniformIndex = ");
}

// A finger taps the object at `path` where touch_target aims, only when the tap would land on
// it (nothing is touched otherwise), with its events delivered at once: time stands still. The
// failure says why (hidden, disabled, covered by a dialog...).
inline ::testing::AssertionResult tap(Engine& engine, std::string_view path, int finger = 0) {
    TouchGestures touches(engine, [&engine] { UiSystem::of(engine).deliver_queued(); });
    const std::string error = touches.tap(path, finger, TouchGestures::Landing::on_target);
    if (!error.empty()) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace viza::test

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/game_types.h"
#include "game/player/fancy_camera.h"
#include "game/player/joystick.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"
#include "tests/game/ads/ads_fixture.h"
#include "tests/support/real_game.h"

namespace viza::test {

// The player fixture (tests/fixtures/player/player.json) on a simulated 1/60 s clock with the
// game's real assets: "Player" with two skins (three accessories, two glasses, the four weapons
// each), the camera rig, the HUD under "UI Root/UI" and the message window. A progress store
// that never runs (its object stays inactive) holds the equipped indices, and the ad bridge
// talks to a recording activity.
struct PlayerRun {
    PlayerRun() : engine(config()), log(engine.log()) {
        register_game_types(TypeRegistry::global());
        AndroidBridge& bridge = AndroidBridge::of(engine);
        auto recording = std::make_unique<RecordingActivity>();
        activity = recording.get();
        bridge.install(std::move(recording));
    }

    static EngineConfig config() { return real_game_config(); }

    // The store with the equipped indices, parked so that it takes no part in the frame.
    void equip(int uniform, int glasses, int accessory) {
        if (!store_) {
            GameObject& go = engine.create_object("PointsManager");
            go.set_active(false);
            engine.dont_destroy_on_load(go);
            store_ = &go.add_component<PointsScript>();
            PointsScript::instance = store_;
        }
        store_->hearUniformIndex = uniform;
        store_->hearGlassesIndex = glasses;
        store_->hearAccessoryIndex = accessory;
    }
    void with_ads() {
        GameObject& go = engine.create_object("AdEmpty");
        go.add_component<AdEmpty>();
    }

    // Loads the fixture and runs its first frame (every set-up).
    void load() {
        ASSERT_TRUE(SceneManager::of(engine).load_file_now(std::filesystem::path(VIZA_SOURCE_DIR) /
                                                           "tests/fixtures/player/player.json"));
        engine.frame();
    }
    void frames(int n) { engine.run_frames(n); }
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }

    GameObject& at(std::string_view path) { return object_at(engine, path); }
    bool shown(std::string_view path) { return test::shown(engine, path); }
    std::string text(std::string_view path) { return text_at(engine, path); }
    VizaController& viza() { return *at("Player").get_component<VizaController>(); }
    Joystick& stick() { return *at(hud::stick).get_component<Joystick>(); }
    Animator& anim() { return *viza().PlayerAnim; }
    Transform& player() { return at("Player").transform(); }
    Transform& rig() { return at("Rig").transform(); }

    // Screen pixels of a HUD point (1920 x 1080 unless the test changed it).
    Vec2 pixels(Vec2 hud) {
        return hud_to_screen(hud, Application::of(engine).screen_width(),
                             Application::of(engine).screen_height());
    }
    UiSystem& ui() { return UiSystem::of(engine); }
    // Fingers whose events wait for the next delivery (a frame, or ui().deliver_queued()).
    TouchGestures& touches() { return touches_; }
    // A finger taps the object at `path` (see test::tap); fails when it would land elsewhere.
    ::testing::AssertionResult tap(std::string_view path, int finger = 5) {
        return test::tap(engine, path, finger);
    }

    StandardEngine engine;
    LogCapture log;
    RecordingActivity* activity = nullptr;

private:
    PointsScript* store_ = nullptr;
    TouchGestures touches_{engine};
};

}  // namespace viza::test

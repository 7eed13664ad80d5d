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

    static EngineConfig config() {
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
        return c;
    }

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

    GameObject& at(std::string_view path) {
        GameObject* go = engine.find_path(path);
        if (!go) {
            throw std::runtime_error("no object at " + std::string(path));
        }
        return *go;
    }
    bool shown(std::string_view path) { return at(path).active_in_hierarchy(); }
    std::string text(std::string_view path) { return at(path).get_component<TextWidget>()->text(); }
    VizaController& viza() { return *at("Player").get_component<VizaController>(); }
    Joystick& stick() { return *at("UI Root/UI/Joystick").get_component<Joystick>(); }
    Animator& anim() { return *viza().PlayerAnim; }
    Transform& player() { return at("Player").transform(); }
    Transform& rig() { return at("Rig").transform(); }

    // Screen pixels of a HUD point (1920 x 1080 unless the test changed it).
    Vec2 pixels(Vec2 hud) {
        return hud_to_screen(hud, Application::of(engine).screen_width(),
                             Application::of(engine).screen_height());
    }
    UiSystem& ui() { return UiSystem::of(engine); }
    // A finger taps the widget at `path` through the touch input; false when it would land
    // elsewhere.
    bool tap(std::string_view path, int finger = 5) {
        Widget* w = at(path).get_component<Widget>();
        const Vec2 p = w->screen_rect().center();
        if (ui().widget_at(p) != w) {
            return false;
        }
        ui().touch_down(finger, p);
        ui().touch_up(finger, p);
        ui().deliver_queued();
        return true;
    }

    StandardEngine engine;
    LogCapture log;
    RecordingActivity* activity = nullptr;

private:
    PointsScript* store_ = nullptr;
};

}  // namespace viza::test

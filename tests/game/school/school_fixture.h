#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/platform/android_bridge.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/ads/ad_empty.h"
#include "game/game_types.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"
#include "tests/game/ads/ads_fixture.h"
#include "tests/support/real_game.h"

namespace viza::test {

// The school fixture (tests/fixtures/school/school.json) with the game's real assets on a
// simulated clock of exactly one physics step (0.02 s) a frame, so every frame reports its
// trigger pairs: the player with her HUD and message window, the progress store, one student of
// each club near its two route points, the teacher on a two-point patrol with its zone, the three
// greeters with conversations, Vaduzo, one door of each kind, a quest pickup, a "StatusBox"
// volume, and the game-over panel with its continue button. The ad bridge (when asked for) comes
// from the ads fixture and talks to a recording activity.
struct SchoolRun {
    explicit SchoolRun(bool with_ads = false) : engine(config()), log(engine.log()) {
        register_game_types(TypeRegistry::global());
        AndroidBridge& bridge = AndroidBridge::of(engine);
        auto recording = std::make_unique<RecordingActivity>();
        activity = recording.get();
        bridge.install(std::move(recording));
        if (with_ads) {
            EXPECT_TRUE(SceneManager::of(engine).load_file_now(
                std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/ads/ad_bridge.json"));
            engine.frame();
        }
    }

    // A failing test shows the log's error lines, which usually say what went wrong.
    ~SchoolRun() {
        if (::testing::Test::HasFailure()) {
            for (const LogLine& line : log.lines()) {
                if (line.level == LogLevel::error && !is_dressing_line(line.text)) {
                    std::cerr << "  log error: " << line.text << "\n";
                }
            }
        }
    }

    static EngineConfig config() {
        EngineConfig c = real_game_config();
        c.clock = std::make_unique<SimulatedClock>(0.02);
        return c;
    }
    static std::filesystem::path fixture(std::string_view name) {
        return std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/school" / name;
    }

    // Loads the fixture as the school scene (index 1); `before_start` runs after every awake and
    // before the first frame (every start) runs.
    template <class F>
    void load(F&& before_start, std::string_view file = "school.json") {
        ASSERT_TRUE(SceneManager::of(engine).load_file_now(fixture(file), 1));
        before_start();
        engine.frame();
    }
    void load() {
        load([] {});
    }

    // Error lines of the log, less the ones the player's and the store's dressing always write.
    int errors() const {
        int n = 0;
        for (const LogLine& line : log.lines()) {
            n += line.level == LogLevel::error && !is_dressing_line(line.text);
        }
        return n;
    }
    void frames(int n) { engine.run_frames(n); }
    void seconds(double s) { frames(static_cast<int>(s * 50 + 0.5)); }

    GameObject& at(std::string_view path) { return object_at(engine, path); }
    template <class T>
    T& get(std::string_view path) {
        T* c = at(path).get_component<T>();
        if (!c) {
            throw std::runtime_error("no such component at " + std::string(path));
        }
        return *c;
    }
    bool shown(std::string_view path) { return test::shown(engine, path); }
    std::string text(std::string_view path) { return text_at(engine, path); }
    VizaController& viza() { return get<VizaController>("Player"); }
    Transform& player() { return at("Player").transform(); }
    Animator& anim(std::string_view path) { return get<Animator>(path); }
    NavMeshAgent& agent(std::string_view path) { return get<NavMeshAgent>(path); }
    int coins() { return PointsScript::instance ? PointsScript::instance->coinsCount : -1; }

    // Puts the player (or another object) at `p`; the physics takes the move at its next step.
    void place(std::string_view path, Vec3 p) { at(path).transform().set_position(p); }

    // A stand-in for a swing: a trigger sphere of the player's weapon size on an object named
    // `weapon` (tagged "Weapon" unless `tag` says otherwise), switched on where `target` stands
    // for two physics steps. Returns the stand-in, whose collider the hit may have switched off.
    GameObject& swing(std::string_view target, std::string_view weapon,
                      std::string_view tag = "Weapon") {
        const std::string key = std::string(weapon) + "|" + std::string(tag);
        GameObject*& go = swords_[key];
        if (!go) {
            go = &engine.create_object(std::string(weapon));
            go->set_tag(std::string(tag));
            auto& sphere = go->add_component<SphereCollider>();
            sphere.radius = 0.4f;
            sphere.trigger = true;
        }
        for (auto& [other_key, other] : swords_) {  // one weapon out at a time, as she holds
            other->set_active(other == go);
        }
        go->transform().set_position(at(target).transform().position() + Vec3{0, 0.9f, 0});
        go->get_component<SphereCollider>()->set_enabled(true);
        frames(2);
        return *go;
    }
    // A finger taps the object at `path` (see test::tap); fails when the tap would land on
    // another widget.
    ::testing::AssertionResult tap(std::string_view path) { return test::tap(engine, path, 7); }
    void sheathe_swords() {
        for (auto& [key, go] : swords_) {
            go->set_active(false);
        }
    }

    StandardEngine engine;
    LogCapture log;
    RecordingActivity* activity = nullptr;

private:
    std::map<std::string, GameObject*> swords_;
};

}  // namespace viza::test

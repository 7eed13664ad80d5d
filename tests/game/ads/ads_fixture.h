#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/android_bridge.h"
#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/standard_ui.h"
#include "game/ads/ad_empty.h"
#include "game/game_types.h"

namespace viza::test {

// The activity as the ad host would be: a "platformName" field the test sets, and a journal of
// every method called ("ADShowNative", "ADShowReward(Reward)"). `accepts` false makes every call
// fail, as a missing method or a Java exception would.
class RecordingActivity : public ActivityBridge {
public:
    std::optional<std::string> read_static_string(std::string_view field) override {
        ++reads;
        return field == "platformName" ? vendor : std::nullopt;
    }
    bool call(std::string_view method) override {
        calls.emplace_back(method);
        return accepts;
    }
    bool call(std::string_view method, std::string_view arg) override {
        calls.push_back(std::string(method) + "(" + std::string(arg) + ")");
        return accepts;
    }

    std::optional<std::string> vendor = "VIVO";
    bool accepts = true;
    std::vector<std::string> calls;
    int reads = 0;
};

// An engine on a simulated 1/60 s clock reading the game's real resources, with the Android bridge
// backed by a RecordingActivity (or left on the null activity, as on a device without the ad
// host), and the log captured.
struct AdsEngine {
    explicit AdsEngine(bool with_activity = true) : engine(config()), log(engine.log()) {
        register_game_types(TypeRegistry::global());
        android = &AndroidBridge::of(engine);
        if (with_activity) {
            auto recording = std::make_unique<RecordingActivity>();
            activity = recording.get();
            android->install(std::move(recording));
        }
    }

    static EngineConfig config() {
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets";
        return c;
    }
    static std::filesystem::path fixture(std::string_view name) {
        return std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/ads" / name;
    }

    // The fixture scene with the bridge, the privacy module and an OPPO-only object, as the
    // scene of build index `index`.
    void load_bridge_scene(int index = 1) {
        ASSERT_TRUE(SceneManager::of(engine).load_file_now(fixture("ad_bridge.json"), index));
    }
    void load_other_scene() {
        ASSERT_TRUE(SceneManager::of(engine).load_file_now(fixture("other.json"), 1));
    }

    AdEmpty& bridge() { return *AdEmpty::Instance; }
    GameObject& object(std::string_view path) {
        GameObject* go = engine.find_path(path);
        if (!go) {
            throw std::runtime_error("no object " + std::string(path));
        }
        return *go;
    }
    Button& button(std::string_view path) { return *object(path).get_component<Button>(); }
    void frames(int count) { engine.run_frames(count); }
    // Info lines written since the last clear, in order.
    std::vector<std::string> info_lines() const {
        std::vector<std::string> out;
        for (const LogLine& line : log.lines()) {
            if (line.level == LogLevel::info) {
                out.push_back(line.text);
            }
        }
        return out;
    }
    void answer(std::string_view operation, std::string_view text) {
        ASSERT_NE(android, nullptr);
        android->answers().push("AdEmpty", operation, text);
        engine.frame();
    }

    StandardEngine engine;
    LogCapture log;
    AndroidBridge* android = nullptr;
    RecordingActivity* activity = nullptr;
};

}  // namespace viza::test

#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/standard/standard_engine.h"

namespace viza::test {

// Every hook a Recorder saw, as "Label.hook", in call order. Cleared by each test's fixture.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> lines;
    return lines;
}

// Journal lines of the given hooks only ("update", "start", ...), to keep assertions short.
inline std::vector<std::string> journal_of(std::initializer_list<std::string_view> hooks) {
    std::vector<std::string> out;
    for (const std::string& line : journal()) {
        std::string_view hook = std::string_view(line).substr(line.find('.') + 1);
        hook = hook.substr(0, hook.find('('));
        if (std::find(hooks.begin(), hooks.end(), hook) != hooks.end()) {
            out.push_back(line);
        }
    }
    return out;
}

// A behaviour that writes each hook it receives to the journal, labelled with `label` or, when
// that is empty, its object's name. `script` runs after the line is written, for tests that need
// a hook to act (destroy, deactivate, throw).
class Recorder : public Behaviour {
public:
    static void describe(TypeInfo<Recorder>& t) { t.field("label", &Recorder::label); }
    static void register_type() { TypeRegistry::global().add<Recorder>("TestRecorder"); }

    std::string label;
    std::function<void(Recorder&, std::string_view hook)> script;
    // Applies to every Recorder while set; for objects built from scene files.
    static inline std::function<void(Recorder&, std::string_view hook)> global_script;

    std::string who() const { return label.empty() ? game_object().name() : label; }

protected:
    void awake() override { note("awake"); }
    void on_enable() override { note("on_enable"); }
    void start() override { note("start"); }
    void fixed_update() override { note("fixed_update"); }
    void update() override { note("update"); }
    void late_update() override { note("late_update"); }
    void on_disable() override { note("on_disable"); }
    void on_destroy() override { note("on_destroy"); }
    void on_scene_loaded(int index) override {
        note("scene_loaded");
        journal().back() += "(" + std::to_string(index) + ")";
    }

private:
    void note(std::string_view hook) {
        journal().push_back(who() + "." + std::string(hook));
        if (script) {
            script(*this, hook);
        }
        if (global_script) {
            global_script(*this, hook);
        }
    }
};

// The engine of a test: a simulated clock of 1/60 s, assets under tests/fixtures, log captured.
struct TestEngine {
    explicit TestEngine(EngineConfig config = make_config())
        : engine(std::move(config)), log(engine.log()) {
        Recorder::register_type();
        journal().clear();
        Recorder::global_script = nullptr;
    }
    ~TestEngine() { Recorder::global_script = nullptr; }

    static EngineConfig make_config() {
        EngineConfig c;
        c.assets_dir = std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures";
        c.build_list = {"lifecycle", "second"};
        return c;
    }
    static std::filesystem::path fixture(std::string_view name) {
        return std::filesystem::path(VIZA_SOURCE_DIR) / "tests/fixtures/scenes" / name;
    }
    SimulatedClock& clock() { return static_cast<SimulatedClock&>(engine.clock()); }

    StandardEngine engine;
    LogCapture log;
};

inline void write_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace viza::test

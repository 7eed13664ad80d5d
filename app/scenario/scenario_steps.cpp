#include "app/scenario/scenario_steps.h"

#include <cmath>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

// The largest screen side a step accepts, in pixels: beyond any display, and far inside int.
constexpr double max_screen_side = 16384;
// The longest frame a step accepts, in seconds (the engine caps a frame's delta anyway).
constexpr double max_frame_time = 60;

// Absolute "@Path" references for `set`, over every loaded scene.
class RunnerRefs : public RefResolver {
public:
    explicit RunnerRefs(Engine& e) : engine_(e) {}
    GameObject* resolve(std::string_view path, GameObject&) override {
        return engine_.find_path(path);
    }

private:
    Engine& engine_;
};

std::string write_pref(Preferences& prefs, const Args& a) {
    if (a[0].text == "int") {
        long long v = 0;
        if (!scenario_whole(a[2], -2147483648.0, 2147483647.0, v)) {
            return "not a 32-bit integer: " + a[2].text;
        }
        prefs.set_int(a[1].text, static_cast<int>(v));
    } else {
        prefs.set_string(a[1].text, a[2].text);
    }
    return "";
}

std::string pref_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 3 || (a[0].text != "int" && a[0].text != "string")) {
        return "usage: pref int KEY N | pref string KEY \"text\"";
    }
    if (Engine* engine = runner.engine()) {
        return write_pref(Preferences::of(*engine), a);
    }
    // Before the start: straight into the profile's file, as an earlier run would have left it.
    Log quiet;
    Preferences prefs(runner.profile(), quiet);
    std::string error = write_pref(prefs, a);
    if (error.empty() && !prefs.save_if_dirty()) {
        error = "could not write the preference file in " + runner.profile().string();
    }
    return error;
}

std::string start_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() > 1) {
        return "usage: start [SCENE]";
    }
    return runner.start(a.empty() ? "" : a[0].text);
}

std::string restart_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() > 1) {
        return "usage: restart [SCENE]";
    }
    runner.stop();
    return runner.start(a.empty() ? "" : a[0].text);
}

std::string stop_step(ScenarioRunner& runner, const Args& a) {
    if (!a.empty()) {
        return "usage: stop";
    }
    runner.stop();
    return "";
}

std::string scene_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: scene NAME";
    }
    if (!runner.engine()) {
        return runner.start(a[0].text);
    }
    return SceneManager::of(*runner.engine()).load_now(a[0].text)
               ? ""
               : "cannot load scene \"" + a[0].text + "\"";
}

std::string load_step(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    if (a.size() != 1) {
        return "usage: load NAME";
    }
    return SceneManager::of(*runner.engine()).load(a[0].text)
               ? ""
               : "scene \"" + a[0].text + "\" is not in the build list";
}

std::string frames_step(ScenarioRunner& runner, const Args& a) {
    long long n = 0;
    if (a.size() != 1 || !scenario_whole(a[0], 0, ScenarioRunner::max_run_frames, n)) {
        return "usage: frames N";
    }
    return runner.run_frames(static_cast<long>(n));
}

std::string seconds_step(ScenarioRunner& runner, const Args& a) {
    double s = 0;
    if (a.size() != 1 || !scenario_number(a[0], s) || s < 0 ||
        s / runner.frame_time() > ScenarioRunner::max_run_frames) {
        return "usage: seconds S";
    }
    return runner.run_frames(std::lround(s / runner.frame_time()));
}

std::string frame_time_step(ScenarioRunner& runner, const Args& a) {
    double s = 0;
    if (a.size() != 1 || !scenario_number(a[0], s) || s <= 0 || s > max_frame_time) {
        return "usage: frame_time SECONDS (above 0, at most 60)";
    }
    runner.set_frame_time(s);
    return "";
}

std::string screen_step(ScenarioRunner& runner, const Args& a) {
    long long w = 0, h = 0;
    if (a.size() != 2 || !scenario_whole(a[0], 1, max_screen_side, w) ||
        !scenario_whole(a[1], 1, max_screen_side, h)) {
        return "usage: screen WIDTH HEIGHT (whole pixels, 1 to 16384)";
    }
    runner.set_screen(static_cast<int>(w), static_cast<int>(h));
    return "";
}

std::string timescale_step(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    double s = 0;
    if (a.size() != 1 || !scenario_number(a[0], s)) {
        return "usage: timescale X";
    }
    return runner.engine()->time().set_time_scale(static_cast<float>(s)) ? ""
                                                                         : "time scale refused";
}

std::string send_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() < 2 || a.size() > 3) {
        return "usage: send PATH OPERATION [ARG]";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    const MessageArg arg = a.size() == 3 ? scenario_message_arg(a[2]) : MessageArg{};
    return runner.engine()->send_message(*go, a[1].text, arg) > 0
               ? ""
               : "nobody on \"" + a[0].text + "\" took " + a[1].text;
}

std::string set_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 3) {
        return "usage: set PATH Type.field VALUE";
    }
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string error = runner.field_at(a[0].text, a[1].text, c, f); !error.empty()) {
        return error;
    }
    RunnerRefs refs(*runner.engine());
    try {
        f->read(*c, scenario_json(a[2]), refs);
    } catch (const std::exception& e) {
        return a[1].text + ": " + e.what();
    }
    return "";
}

std::string activate_step(ScenarioRunner& runner, const Args& a) {
    bool on = false;
    if (a.size() != 2 || !scenario_bool(a[1], on)) {
        return "usage: activate PATH true|false";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    go->set_active(on);
    return "";
}

std::string mark_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: mark NAME";
    }
    runner.mark(a[0].text);
    return "";
}

}  // namespace

void add_builtin_steps(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    auto add = [r](const char* word, std::string (*fn)(ScenarioRunner&, const Args&)) {
        r->add_step(word, [r, fn](const Args& a) { return fn(*r, a); });
    };
    add("pref", pref_step);
    add("start", start_step);
    add("restart", restart_step);
    add("stop", stop_step);
    add("scene", scene_step);
    add("load", load_step);
    add("frames", frames_step);
    add("seconds", seconds_step);
    add("frame_time", frame_time_step);
    add("screen", screen_step);
    add("timescale", timescale_step);
    add("send", send_step);
    add("set", set_step);
    add("activate", activate_step);
    add("mark", mark_step);
}

}  // namespace viza

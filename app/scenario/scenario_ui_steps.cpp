#include "app/scenario/scenario_ui_steps.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "app/touch/touch_gestures.h"
#include "engine/platform/application.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

// A number word, as every step reads one.
bool number(const ScenarioRunner::Word& w, double& out) {
    return scenario_number(w, out);
}

bool whole_number(const ScenarioRunner::Word& w, int& out) {
    long long v = 0;
    if (!scenario_whole(w, -2147483648.0, 2147483647.0, v)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

std::string show(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string show(const Color& c) {
    return "(" + show(c.r) + ", " + show(c.g) + ", " + show(c.b) + ", " + show(c.a) + ")";
}

// Runs frames as the `frames` step does (a quit request ends them early).
void run_frames(Engine& engine, int count) {
    for (int i = 0; i < count && !Application::of(engine).quit_requested(); ++i) {
        engine.frame();
    }
}

// A scenario's finger: a frame between the events of a gesture, as the `frames` step runs them.
TouchGestures fingers(Engine& engine) {
    return TouchGestures(engine, [&engine] { run_frames(engine, 1); });
}

// The component of kind T on the object at args[0], or nullptr with `error` set.
template <class T>
T* component_at(ScenarioRunner& runner, const Args& a, const char* what, std::string& error) {
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return nullptr;
    }
    T* c = go->get_component<T>();
    if (!c) {
        error = "\"" + a[0].text + "\" has no " + what;
    }
    return c;
}

std::string touch_step(ScenarioRunner& runner, const Args& a) {
    const char* usage = "usage: touch down|move|up ID X Y";
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    if (a.size() != 4) {
        return usage;
    }
    TouchPhase phase;
    if (a[0].text == "down") {
        phase = TouchPhase::down;
    } else if (a[0].text == "move") {
        phase = TouchPhase::move;
    } else if (a[0].text == "up") {
        phase = TouchPhase::up;
    } else {
        return usage;
    }
    int id = 0;
    double x = 0, y = 0;
    if (!whole_number(a[1], id) || !number(a[2], x) || !number(a[3], y)) {
        return usage;
    }
    fingers(*runner.engine()).touch({id, phase, {static_cast<float>(x), static_cast<float>(y)}});
    return "";
}

std::string tap_step(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 1) {
        return "usage: tap PATH";
    }
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    return fingers(*runner.engine()).tap(a[0].text);
}

std::string drag_step(ScenarioRunner& runner, const Args& a) {
    const char* usage = "usage: drag ID X1 Y1 X2 Y2 FRAMES";
    if (std::string e = runner.need_engine(); !e.empty()) {
        return e;
    }
    int id = 0, frames = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (a.size() != 6 || !whole_number(a[0], id) || !number(a[1], x1) || !number(a[2], y1) ||
        !number(a[3], x2) || !number(a[4], y2) || !whole_number(a[5], frames) || frames < 1) {
        return usage;
    }
    const Vec2 from(static_cast<float>(x1), static_cast<float>(y1));
    const Vec2 to(static_cast<float>(x2), static_cast<float>(y2));
    fingers(*runner.engine()).drag(id, from, to - from, frames);
    return "";
}

std::string expect_text(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 2) {
        return "usage: expect text PATH \"text\"";
    }
    std::string error;
    auto* t = component_at<TextWidget>(runner, a, "label or text element", error);
    if (!t) {
        return error;
    }
    if (t->text() != a[1].text) {
        return "text of \"" + a[0].text + "\": expected \"" + a[1].text + "\", actual \"" +
               t->text() + "\"";
    }
    return "";
}

std::string expect_colour(ScenarioRunner& runner, const Args& a) {
    const char* usage = "usage: expect colour PATH R G B A [TOL]";
    double ch[4] = {0, 0, 0, 0};
    double tol = 0.01;
    if (a.size() < 5 || a.size() > 6 || !number(a[1], ch[0]) || !number(a[2], ch[1]) ||
        !number(a[3], ch[2]) || !number(a[4], ch[3]) || (a.size() == 6 && !number(a[5], tol))) {
        return usage;
    }
    std::string error;
    auto* w = component_at<Widget>(runner, a, "widget", error);
    if (!w) {
        return error;
    }
    const Color c = w->color();
    const float actual[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i) {
        if (!(std::abs(actual[i] - ch[i]) <= tol)) {
            return "colour of \"" + a[0].text + "\": expected (" + a[1].text + ", " + a[2].text +
                   ", " + a[3].text + ", " + a[4].text + "), actual " + show(c);
        }
    }
    return "";
}

std::string expect_enabled(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 2 || (a[1].text != "true" && a[1].text != "false")) {
        return "usage: expect enabled PATH true|false";
    }
    std::string error;
    auto* b = component_at<ButtonBase>(runner, a, "button", error);
    if (!b) {
        return error;
    }
    bool on = false;
    if (auto* ui = dynamic_cast<UIButton*>(b)) {
        on = ui->is_enabled();
    } else if (auto* std_button = dynamic_cast<Button*>(b)) {
        on = std_button->is_interactable();
    }
    const bool expected = a[1].text == "true";
    if (on != expected) {
        return "button \"" + a[0].text + "\": expected " + a[1].text + ", actual " +
               (on ? "true" : "false");
    }
    return "";
}

std::string expect_progress(ScenarioRunner& runner, const Args& a) {
    double expected = 0, tol = 0.001;
    if (a.size() < 2 || a.size() > 3 || !number(a[1], expected) ||
        (a.size() == 3 && !number(a[2], tol))) {
        return "usage: expect progress PATH VALUE [TOL]";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    float value = 0;
    if (auto* bar = go->get_component<UIProgressBar>()) {
        value = bar->value();
    } else if (auto* bar = go->get_component<Scrollbar>()) {
        value = bar->value();
    } else {
        return "\"" + a[0].text + "\" has no progress bar or scrollbar";
    }
    if (!(std::abs(value - expected) <= tol)) {
        return "progress of \"" + a[0].text + "\": expected " + a[1].text + ", actual " +
               show(value);
    }
    return "";
}

// What a mark remembers of the tweens: how often each live one had been told to play. A tween
// made after the mark counts from 0.
using TweenMarks = std::map<std::string, std::vector<std::pair<Ref<UITween>, std::uint64_t>>>;

void take_tween_mark(ScenarioRunner& runner, TweenMarks& marks, const std::string& name) {
    auto& plays = marks[name];
    plays.clear();
    if (Engine* engine = runner.engine()) {
        engine->for_each_object([&](GameObject& go) {
            for (UITween* t : go.get_components<UITween>()) {
                plays.emplace_back(t, t->plays());
            }
        });
    }
}

// expect tween PATH TYPE playing|stopped  |  expect tween PATH TYPE played OP N [since MARK]
std::string expect_tween(ScenarioRunner& runner, const TweenMarks& marks, const Args& a) {
    const char* usage =
        "usage: expect tween PATH TYPE playing|stopped, or ... played OP N [since MARK]";
    const bool now = a.size() == 3 && (a[2].text == "playing" || a[2].text == "stopped");
    double want = 0;
    const bool count = (a.size() == 5 || (a.size() == 7 && a[5].text == "since")) &&
                       a[2].text == "played" && scenario_op(a[3].text) && number(a[4], want);
    if (!now && !count) {
        return usage;
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    UITween* tween = nullptr;
    for (UITween* t : go->get_components<UITween>()) {
        if (t->type_info() && t->type_info()->name == a[1].text) {
            tween = t;
            break;
        }
    }
    if (!tween) {
        return "\"" + a[0].text + "\" has no " + a[1].text;
    }
    if (now) {
        const bool playing = tween->is_playing();
        return playing == (a[2].text == "playing") ? ""
               : playing                           ? "it is playing"
                                                   : "it is stopped";
    }
    std::uint64_t before = 0;
    if (a.size() == 7) {
        auto m = marks.find(a[6].text);
        if (m == marks.end()) {
            return "no mark \"" + a[6].text + "\"";
        }
        for (const auto& [t, plays] : m->second) {
            if (t.get() == tween) {
                before = plays;
            }
        }
    }
    const auto played = static_cast<double>(tween->plays() - before);
    std::ostringstream s;
    s << "actual " << played;
    return scenario_holds(played, a[3].text, want, 0) ? "" : s.str();
}

}  // namespace

void add_ui_steps(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    auto marks = std::make_shared<TweenMarks>();
    runner.add_mark_hook(
        [r, marks](const std::string& name) { take_tween_mark(*r, *marks, name); });
    runner.add_check("tween", [r, marks](const Args& a) { return expect_tween(*r, *marks, a); });
    runner.add_step("touch", [r](const Args& a) { return touch_step(*r, a); });
    runner.add_step("tap", [r](const Args& a) { return tap_step(*r, a); });
    runner.add_step("drag", [r](const Args& a) { return drag_step(*r, a); });
    runner.add_check("text", [r](const Args& a) { return expect_text(*r, a); });
    runner.add_check("colour", [r](const Args& a) { return expect_colour(*r, a); });
    runner.add_check("enabled", [r](const Args& a) { return expect_enabled(*r, a); });
    runner.add_check("progress", [r](const Args& a) { return expect_progress(*r, a); });
}

}  // namespace viza

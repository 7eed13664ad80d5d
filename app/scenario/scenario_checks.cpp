#include "app/scenario/scenario_checks.h"

#include <cmath>
#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/core/type_registry.h"
#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

const char* shown(bool b) {
    return b ? "true" : "false";
}

std::string expect_active(ScenarioRunner& runner, const Args& a) {
    bool want = false;
    if (a.size() != 2 || !scenario_bool(a[1], want)) {
        return "usage: expect active PATH true|false";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    return go->active_in_hierarchy() == want
               ? ""
               : std::string("active is ") + shown(go->active_in_hierarchy());
}

std::string expect_active_self(ScenarioRunner& runner, const Args& a) {
    bool want = false;
    if (a.size() != 2 || !scenario_bool(a[1], want)) {
        return "usage: expect active_self PATH true|false";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    return go->active_self() == want ? ""
                                     : std::string("active_self is ") + shown(go->active_self());
}

std::string expect_field(ScenarioRunner& runner, const Args& a) {
    double tol = 1e-4;
    if (a.size() < 4 || a.size() > 5 || !scenario_op(a[2].text) ||
        (a.size() == 5 && !scenario_number(a[4], tol))) {
        return "usage: expect field PATH Type.field OP VALUE [TOL]";
    }
    Component* c = nullptr;
    const FieldInfo* f = nullptr;
    if (std::string error = runner.field_at(a[0].text, a[1].text, c, f); !error.empty()) {
        return error;
    }
    const Json actual = f->write(*c);
    return scenario_compare(actual, a[2].text, scenario_json(a[3]), tol)
               ? ""
               : "actual " + scenario_show(actual);
}

// X Y Z [TOL] after the path; false when they do not read as numbers.
bool read_vector(const Args& a, Vec3& v, double& tol) {
    double x = 0, y = 0, z = 0;
    if (a.size() < 4 || a.size() > 5 || !scenario_number(a[1], x) || !scenario_number(a[2], y) ||
        !scenario_number(a[3], z) || (a.size() == 5 && !scenario_number(a[4], tol))) {
        return false;
    }
    v = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return true;
}

std::string show(Vec3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

std::string expect_position(ScenarioRunner& runner, const Args& a) {
    Vec3 want;
    double tol = 1e-3;
    if (!read_vector(a, want, tol)) {
        return "usage: expect position PATH X Y Z [TOL]";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    const Vec3 p = go->transform().position();
    return math::magnitude(p - want) <= tol ? "" : "actual " + show(p);
}

std::string expect_rotation(ScenarioRunner& runner, const Args& a) {
    Vec3 want;
    double tol = 0.1;
    if (!read_vector(a, want, tol)) {
        return "usage: expect rotation PATH PITCH YAW ROLL [TOL]";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    const float off = math::angle(go->transform().rotation(), math::euler(want));
    std::ostringstream s;
    s << "actual " << show(go->transform().euler_angles()) << ", " << off << " degrees off";
    return off <= tol ? "" : s.str();
}

std::string expect_scale(ScenarioRunner& runner, const Args& a) {
    Vec3 want;
    double tol = 1e-3;
    if (!read_vector(a, want, tol)) {
        return "usage: expect scale PATH X Y Z [TOL]";
    }
    std::string error;
    GameObject* go = runner.object_at(a[0].text, error);
    if (!go) {
        return error;
    }
    const Vec3 scale = go->transform().local_scale();
    const Vec3 off = scale - want;
    const bool near = std::abs(off.x) <= tol && std::abs(off.y) <= tol && std::abs(off.z) <= tol;
    return near ? "" : "actual " + show(scale);
}

std::string expect_components(ScenarioRunner& runner, const Args& a) {
    double want = 0;
    if (a.size() != 3 || !scenario_op(a[1].text) || !scenario_number(a[2], want)) {
        return "usage: expect components TYPE OP N";
    }
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    const TypeInfoBase* type = TypeRegistry::global().find(a[0].text);
    if (!type) {
        return "no registered type \"" + a[0].text + "\"";
    }
    // Between frames nothing waits to be destroyed but objects marked this frame by a step
    // (a send): those are on their way out and do not count.
    int count = 0;
    runner.engine()->for_each_object([&](GameObject& go) {
        if (go.is_destroying()) {
            return;
        }
        for (const auto& c : go.components()) {
            count += c->type_info() == type ? 1 : 0;
        }
    });
    return scenario_holds(count, a[1].text, want, 0) ? "" : "actual " + std::to_string(count);
}

// [OP] X against a number of the engine.
std::string number_check(const Args& a, double actual, const char* usage) {
    std::string op = "==";
    const ScenarioWord* value = nullptr;
    if (a.size() == 1) {
        value = &a[0];
    } else if (a.size() == 2 && scenario_op(a[0].text)) {
        op = a[0].text;
        value = &a[1];
    } else {
        return usage;
    }
    double want = 0;
    if (!scenario_number(*value, want)) {
        return usage;
    }
    std::ostringstream s;
    s << "actual " << actual;
    return scenario_holds(actual, op, want, 1e-4) ? "" : s.str();
}

std::string expect_timescale(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    return number_check(a, runner.engine()->time().time_scale(), "usage: expect timescale [OP] X");
}

std::string expect_scene(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    return number_check(a, SceneManager::of(*runner.engine()).active_scene_index(),
                        "usage: expect scene [OP] INDEX");
}

std::string expect_pref(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    if (a.size() != 3 || !scenario_op(a[1].text)) {
        return "usage: expect pref KEY OP VALUE";
    }
    Preferences& p = Preferences::of(*runner.engine());
    if (!p.has_key(a[0].text)) {
        return "no preference \"" + a[0].text + "\"";
    }
    const Json want = scenario_json(a[2]);
    const Json actual =
        want.is_string() ? Json(p.get_string(a[0].text)) : Json(p.get_int(a[0].text));
    return scenario_compare(actual, a[1].text, want, 0) ? "" : "actual " + scenario_show(actual);
}

std::string expect_nopref(ScenarioRunner& runner, const Args& a) {
    if (auto e = runner.need_engine(); !e.empty()) {
        return e;
    }
    if (a.size() != 1) {
        return "usage: expect nopref KEY";
    }
    Preferences& p = Preferences::of(*runner.engine());
    if (!p.has_key(a[0].text)) {
        return "";
    }
    // Show what is there. The store tells the kinds apart only by the fallback: an int key gives
    // the same number whatever fallback is asked for.
    const int as_int = p.get_int(a[0].text, 0);
    if (as_int == p.get_int(a[0].text, 1)) {
        return "it holds " + std::to_string(as_int);
    }
    return "it holds " + scenario_show(p.get_string(a[0].text));
}

}  // namespace

void add_object_checks(ScenarioRunner& runner) {
    ScenarioRunner* r = &runner;
    auto add = [r](const char* kind, std::string (*fn)(ScenarioRunner&, const Args&)) {
        r->add_check(kind, [r, fn](const Args& a) { return fn(*r, a); });
    };
    add("active", expect_active);
    add("active_self", expect_active_self);
    add("field", expect_field);
    add("position", expect_position);
    add("rotation", expect_rotation);
    add("scale", expect_scale);
    add("components", expect_components);
    add("timescale", expect_timescale);
    add("scene", expect_scene);
    add("pref", expect_pref);
    add("nopref", expect_nopref);
}

}  // namespace viza

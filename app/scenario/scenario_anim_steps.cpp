#include "app/scenario/scenario_anim_steps.h"

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_values.h"
#include "engine/anim/animator.h"

namespace viza {

namespace {

using Args = ScenarioRunner::Args;

Animator* animator_at(ScenarioRunner& runner, const std::string& path, std::string& error) {
    GameObject* go = runner.object_at(path, error);
    if (!go) {
        return nullptr;
    }
    Animator* anim = go->get_component<Animator>();
    if (!anim) {
        error = "\"" + path + "\" has no Animator";
    }
    return anim;
}

// What a mark remembers: the triggers' serial, for fired/quiet, and how often each trigger of
// every live Animator had been set, for counts. An Animator made after the mark counts from 0.
struct AnimMark {
    std::uint64_t serial = 0;
    struct Counts {
        Ref<Animator> animator;
        std::map<std::string, int> sets;
    };
    std::vector<Counts> animators;
};

using AnimMarks = std::map<std::string, AnimMark>;

void take_mark(ScenarioRunner& runner, AnimMarks& marks, const std::string& name) {
    AnimMark mark;
    mark.serial = Animator::trigger_serial();
    if (Engine* engine = runner.engine()) {
        engine->for_each_object([&](GameObject& go) {
            for (Animator* anim : go.get_components<Animator>()) {
                AnimMark::Counts counts{anim, {}};
                if (const AnimatorController* def = anim->controller()) {
                    for (const auto& p : def->parameters) {
                        if (p.kind == ParamKind::trigger) {
                            counts.sets[p.name] = anim->trigger_set_count(p.name);
                        }
                    }
                }
                mark.animators.push_back(std::move(counts));
            }
        });
    }
    marks[name] = std::move(mark);
}

// expect fired PATH TRIGGER OP N since MARK
std::string expect_fired(ScenarioRunner& runner, const AnimMarks& marks, const Args& a) {
    double want = 0;
    if (a.size() != 6 || !scenario_op(a[2].text) || !scenario_number(a[3], want) ||
        a[4].text != "since") {
        return "usage: expect fired PATH TRIGGER OP N since MARK";
    }
    std::string error;
    Animator* anim = animator_at(runner, a[0].text, error);
    if (!anim) {
        return error;
    }
    if (anim->parameter_kind(a[1].text) != ParamKind::trigger) {
        return "the Animator has no trigger \"" + a[1].text + "\"";
    }
    auto m = marks.find(a[5].text);
    if (m == marks.end()) {
        return "no mark \"" + a[5].text + "\"";
    }
    int before = 0;
    for (const AnimMark::Counts& c : m->second.animators) {
        if (c.animator.get() == anim) {
            auto it = c.sets.find(a[1].text);
            if (it == c.sets.end()) {
                return "\"" + a[1].text +
                       "\" was not a trigger of that Animator's controller at mark \"" + a[5].text +
                       "\"";
            }
            before = it->second;
        }
    }
    const int count = anim->trigger_set_count(a[1].text) - before;
    return scenario_holds(count, a[2].text, want, 0) ? "" : "actual " + std::to_string(count);
}

std::string expect_anim(ScenarioRunner& runner, const Args& a) {
    if (a.size() < 4 || a.size() > 5)
        return "usage: expect anim PATH PARAM OP VALUE [TOL]";
    std::string error;
    Animator* anim = animator_at(runner, a[0].text, error);
    if (!anim)
        return error;
    const std::string& param = a[1].text;
    const std::string& op = a[2].text;
    auto kind = anim->parameter_kind(param);
    if (!kind)
        return "the Animator has no parameter \"" + param + "\"";
    if (*kind == ParamKind::boolean) {
        if ((op != "==" && op != "!=") || (a[3].text != "true" && a[3].text != "false")) {
            return "a bool parameter takes == or != with true or false";
        }
        const bool actual = anim->get_bool(param);
        const bool same = actual == (a[3].text == "true");
        return same == (op == "==") ? "" : std::string("actual ") + (actual ? "true" : "false");
    }
    if (*kind == ParamKind::trigger)
        return "\"" + param + "\" is a trigger: use expect trigger";
    double want = 0, tol = 1e-4;
    if (!scenario_number(a[3].text, want) || (a.size() == 5 && !scenario_number(a[4].text, tol))) {
        return "expected a number, got " + a[3].text;
    }
    const double actual =
        *kind == ParamKind::floating ? anim->get_float(param) : anim->get_integer(param);
    std::ostringstream s;
    s << "actual " << actual;
    return scenario_holds(actual, op, want, tol) ? "" : s.str();
}

std::string expect_trigger(ScenarioRunner& runner, const AnimMarks& marks, const Args& a) {
    const bool now = a.size() == 3 && (a[2].text == "set" || a[2].text == "unset");
    const bool since =
        a.size() == 5 && (a[2].text == "fired" || a[2].text == "quiet") && a[3].text == "since";
    if (!now && !since) {
        return "usage: expect trigger PATH NAME set|unset, or ... fired|quiet since MARK";
    }
    std::string error;
    Animator* anim = animator_at(runner, a[0].text, error);
    if (!anim)
        return error;
    if (anim->parameter_kind(a[1].text) != ParamKind::trigger) {
        return "the Animator has no trigger \"" + a[1].text + "\"";
    }
    if (now) {
        const bool set = anim->is_trigger_set(a[1].text);
        return set == (a[2].text == "set") ? "" : set ? "it is set" : "it is not set";
    }
    auto m = marks.find(a[4].text);
    if (m == marks.end())
        return "no mark \"" + a[4].text + "\"";
    const bool fired = anim->trigger_set_since(a[1].text, m->second.serial);
    return fired == (a[2].text == "fired") ? "" : fired ? "it was set" : "it was not set";
}

std::string expect_state(ScenarioRunner& runner, const Args& a) {
    if (a.size() != 2)
        return "usage: expect state PATH \"Name\"";
    std::string error;
    Animator* anim = animator_at(runner, a[0].text, error);
    if (!anim)
        return error;
    const std::string& state = anim->current_state_name(0);
    return state == a[1].text ? "" : "actual \"" + state + "\"";
}

}  // namespace

void add_anim_steps(ScenarioRunner& runner) {
    auto marks = std::make_shared<AnimMarks>();
    runner.add_mark_hook(
        [&runner, marks](const std::string& name) { take_mark(runner, *marks, name); });
    runner.add_step("anim_mark", [&runner, marks](const Args& a) -> std::string {
        if (a.size() != 1)
            return "usage: anim_mark NAME";
        take_mark(runner, *marks, a[0].text);
        return "";
    });
    runner.add_check("fired",
                     [&runner, marks](const Args& a) { return expect_fired(runner, *marks, a); });
    runner.add_check("anim", [&runner](const Args& a) { return expect_anim(runner, a); });
    runner.add_check("trigger",
                     [&runner, marks](const Args& a) { return expect_trigger(runner, *marks, a); });
    runner.add_check("state", [&runner](const Args& a) { return expect_state(runner, a); });
}

}  // namespace viza

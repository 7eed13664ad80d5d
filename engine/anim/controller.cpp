#include "engine/anim/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/anim/animator.h"
#include "engine/core/field_traits.h"
#include "engine/resources/json_depth.h"

namespace viza {

namespace {
// Real controllers nest about five levels deep.
constexpr int controller_max_value_depth = 64;
}  // namespace

namespace {

using Json = nlohmann::json;

// Carries a finished message for the user. It is a type apart from the JSON library's exceptions,
// so parse_controller can tell a faulty controller from malformed JSON.
struct Bad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Unknown keys are refused so that a misspelt "exit_time" is not silently a transition without one.
void check_keys(const Json& j, std::initializer_list<const char*> allowed,
                const std::string& where) {
    // Has to come before a reader looks up keys: find on a value that is not an object reports
    // nothing, so optional keys would quietly take their defaults.
    if (!j.is_object()) {
        throw Bad(where + ": expected an object, got " + std::string(j.type_name()));
    }
    for (const auto& item : j.items()) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char* k) { return item.key() == k; })) {
            throw Bad(where + ": unknown key " + in_quotes(item.key()));
        }
    }
}

// For required keys: missing, of another type and empty all give the same error. Callers with an
// optional key test contains first.
std::string text_of(const Json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string() || it->get<std::string>().empty()) {
        throw Bad(where + ": " + in_quotes(key) + " must be a non-empty string");
    }
    return it->get<std::string>();
}

// The fallback is used only when the key is absent; a present value of the wrong type is an error.
// Limits such as "not negative" are left to the caller.
float number_of(const Json& j, const char* key, float fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) {
        return fallback;
    }
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
        throw Bad(where + ": " + in_quotes(key) + " must be a number, got " + it->dump());
    }
    return it->get<float>();
}

// Absent means false. Numbers and strings are refused, so 1 or "true" does not pass for true.
bool flag_of(const Json& j, const char* key, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) {
        return false;
    }
    if (!it->is_boolean()) {
        throw Bad(where + ": " + in_quotes(key) + " must be true or false, got " + it->dump());
    }
    return it->get<bool>();
}

const Json& array_of(const Json& j, const char* key, const std::string& where) {
    // Static because the function returns a reference: a missing key reads as an empty list, and
    // that list must outlive the call. Otherwise the result refers into the parsed document, which
    // parse_controller keeps until reading is done.
    static const Json empty = Json::array();
    auto it = j.find(key);
    if (it == j.end()) {
        return empty;
    }
    if (!it->is_array()) {
        throw Bad(where + ": " + in_quotes(key) + " must be an array");
    }
    return *it;
}

// Unsigned values are tested apart because reading a very large one as int64 would wrap:
// 18446744073709551615 would become -1 and pass. A number written as 3.0 is stored as floating
// point and is refused, as is 2147483648.
int whole_number(const Json& j, const std::string& where) {
    const bool fits = j.is_number_unsigned()
                          ? j.get<std::uint64_t>() <= std::numeric_limits<int>::max()
                          : j.is_number_integer() &&
                                j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                j.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
        throw Bad(where + ": expected a whole number in the int range, got " + j.dump());
    }
    return j.get<int>();
}

// Gives the same words that "type" accepts in the file, so error messages match what the author of
// a controller wrote.
const char* kind_name(ParamKind k) {
    switch (k) {
        case ParamKind::floating:
            return "float";
        case ParamKind::integer:
            return "int";
        case ParamKind::boolean:
            return "bool";
        case ParamKind::trigger:
            return "trigger";
    }
    return "?";
}

// The order of this list matters: a parameter's index is stored in conditions, and Animator::adopt
// lays out its own values in the same order.
void read_parameters(const Json& root, AnimatorController& c) {
    const Json& list = array_of(root, "parameters", "controller");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string where = "parameter " + std::to_string(n);
        const Json& j = list[n];
        check_keys(j, {"name", "type", "default"}, where);
        AnimatorController::Parameter p;
        p.name = text_of(j, "name", where);
        // The same hash that Animator applies to names passed by code, so both sides reach the
        // same parameter.
        p.id = Animator::id_of(p.name);
        const std::string type = text_of(j, "type", where);
        const std::string named = "parameter " + in_quotes(p.name);
        auto def = j.find("default");
        if (type == "float") {
            p.kind = ParamKind::floating;
            p.f = number_of(j, "default", 0, named);
        } else if (type == "int") {
            p.kind = ParamKind::integer;
            // Goes through whole_number and not number_of, so a default of 1.5 is an error and is
            // not cut to 1.
            p.i = def == j.end() ? 0 : whole_number(*def, named + " default");
        } else if (type == "bool") {
            p.kind = ParamKind::boolean;
            p.b = flag_of(j, "default", named);
        } else if (type == "trigger") {
            p.kind = ParamKind::trigger;
            if (def != j.end()) {
                throw Bad(named + ": a trigger has no default");
            }
        } else {
            throw Bad(named + ": unknown type " + in_quotes(type) +
                      " (float, int, bool or trigger)");
        }
        // Tested before the push, so a match can only be an earlier parameter.
        if (c.find_parameter(p.name) >= 0) {
            throw Bad(named + " is declared twice");
        }
        c.parameters.push_back(std::move(p));
    }
}

// Resolves the parameter name to its index and picks the test from the key present, checking that
// it suits the parameter's kind. Animator::holds can then read the value field that belongs to the
// test without looking at the kind again, except to choose between int and float.
AnimatorController::Condition read_condition(const Json& j, const AnimatorController& c,
                                             const std::string& where) {
    check_keys(j, {"parameter", "is", "above", "below", "equals", "not_equals", "set"}, where);
    const std::string name = text_of(j, "parameter", where);
    AnimatorController::Condition cond{};
    cond.parameter = c.find_parameter(name);
    if (cond.parameter < 0) {
        throw Bad(where + ": unknown parameter " + in_quotes(name));
    }
    const ParamKind kind = c.parameters[static_cast<std::size_t>(cond.parameter)].kind;
    // "parameter" takes one key, which leaves room for one test. A range such as above 1 and below
    // 3 therefore needs two conditions on the same parameter; a transition requires all of its
    // conditions, so they combine.
    if (j.size() > 2) {
        throw Bad(where + ": one test per condition");
    }
    using Test = AnimatorController::Test;
    // Returns the exception and leaves the throw to the caller, so each branch visibly ends there.
    auto wrong = [&](const char* test) {
        return Bad(where + ": " + in_quotes(test) + " cannot test the " + kind_name(kind) +
                   " parameter " + in_quotes(name));
    };
    if (j.contains("is")) {
        if (kind != ParamKind::boolean) {
            throw wrong("is");
        }
        cond.test = flag_of(j, "is", where) ? Test::is_true : Test::is_false;
    } else if (j.contains("above") || j.contains("below")) {
        const bool above = j.contains("above");
        if (kind != ParamKind::floating && kind != ParamKind::integer) {
            throw wrong(above ? "above" : "below");
        }
        cond.test = above ? Test::above : Test::below;
        cond.threshold = number_of(j, above ? "above" : "below", 0, where);
    } else if (j.contains("equals") || j.contains("not_equals")) {
        const bool eq = j.contains("equals");
        if (kind != ParamKind::integer) {
            throw wrong(eq ? "equals" : "not_equals");
        }
        cond.test = eq ? Test::equals : Test::not_equals;
        cond.value = whole_number(j.at(eq ? "equals" : "not_equals"), where);
    } else {
        // Reached when the only other key is "set" or there is none. For a trigger, naming the
        // parameter is enough, and "set": true says the same; the other kinds need an explicit
        // test.
        if (kind != ParamKind::trigger) {
            throw Bad(where + ": the " + std::string(kind_name(kind)) + " parameter " +
                      in_quotes(name) + " needs a test (is, above, below, equals, not_equals)");
        }
        if (j.contains("set") && !flag_of(j, "set", where)) {
            throw Bad(where + ": a trigger condition can only test that it is set");
        }
        cond.test = Test::trigger_set;
    }
    return cond;
}

// The JSON type decides the argument's type, so the string "1" stays a string. null, arrays and
// objects are refused.
MessageArg read_argument(const Json& j, const std::string& where) {
    if (j.is_string()) {
        return j.get<std::string>();
    }
    if (j.is_boolean()) {
        return j.get<bool>();
    }
    if (j.is_number()) {
        return field_detail::number_arg(j);
    }
    throw Bad(where + ": an argument is a string, number or bool, got " + j.dump());
}

// Ensures what Curve::sample depends on: at least one key, and times that strictly increase within
// [0, 1]. A missing "target" leaves the path empty, which Animator::apply_curves takes as the
// animated object itself.
AnimatorController::Curve read_curve(const Json& j, const std::string& where) {
    check_keys(j, {"target", "property", "keys"}, where);
    AnimatorController::Curve curve;
    if (auto target = j.find("target"); target != j.end()) {
        if (!target->is_string()) {
            throw Bad(where + ": \"target\" must be a path of names, got " + target->dump());
        }
        curve.target = target->get<std::string>();
    }
    const std::string property = text_of(j, "property", where);
    if (property == "position") {
        curve.property = AnimatorController::Property::position;
    } else if (property == "rotation") {
        curve.property = AnimatorController::Property::rotation;
    } else {
        throw Bad(where + ": unknown property " + in_quotes(property) + " (position or rotation)");
    }
    const Json& keys = array_of(j, "keys", where);
    if (keys.empty()) {
        throw Bad(where + ": needs at least one key");
    }
    for (std::size_t n = 0; n < keys.size(); ++n) {
        const std::string kw = where + ", key " + std::to_string(n);
        check_keys(keys[n], {"time", "value"}, kw);
        AnimatorController::Key key{};
        // A key without "time" counts as 0, so only the first key can leave it out; a later one
        // fails the increasing test below.
        key.time = number_of(keys[n], "time", 0, kw);
        if (key.time < 0 || key.time > 1) {
            throw Bad(kw + ": \"time\" is normalised and must lie in [0, 1]");
        }
        // Equal times are refused too, since sample divides by the difference between neighbouring
        // keys.
        if (!curve.keys.empty() && !(key.time > curve.keys.back().time)) {
            throw Bad(kw + ": key times must increase");
        }
        const auto value = keys[n].find("value");
        if (value == keys[n].end() || !value->is_array() || value->size() != 3) {
            throw Bad(kw + ": \"value\" must be an array of 3 numbers");
        }
        for (int i = 0; i < 3; ++i) {
            const Json& v = (*value)[static_cast<std::size_t>(i)];
            if (!v.is_number() || !std::isfinite(v.get<double>())) {
                throw Bad(kw + ": \"value\" must be an array of 3 numbers, got " + value->dump());
            }
            key.value[i] = v.get<float>();
        }
        curve.keys.push_back(key);
    }
    return curve;
}

AnimatorController::State read_state(const Json& j, const std::string& where) {
    check_keys(j, {"name", "length", "speed", "loop", "events", "curves", "clip", "blend"}, where);
    AnimatorController::State s;
    s.name = text_of(j, "name", where);
    const std::string named = where + " " + in_quotes(s.name);
    if (j.contains("clip")) {
        s.clip = text_of(j, "clip", named);
    }
    if (auto blend = j.find("blend"); blend != j.end()) {
        const std::string bw = named + ", blend";
        if (j.contains("clip")) {
            throw Bad(named + ": a state has a \"clip\" or a \"blend\", not both");
        }
        check_keys(*blend, {"parameter", "clips"}, bw);
        s.blend.parameter_name = text_of(*blend, "parameter", bw);
        const Json& points = array_of(*blend, "clips", bw);
        if (points.size() < 2) {
            throw Bad(bw + ": \"clips\" needs at least two clips");
        }
        for (std::size_t n = 0; n < points.size(); ++n) {
            const std::string pw = bw + ", clip " + std::to_string(n);
            check_keys(points[n], {"clip", "at"}, pw);
            AnimatorController::BlendPoint point;
            point.clip = text_of(points[n], "clip", pw);
            point.at = number_of(points[n], "at", 0, pw);
            if (n > 0 && !(point.at > s.blend.points.back().at)) {
                throw Bad(pw + ": \"at\" must grow from clip to clip");
            }
            s.blend.points.push_back(std::move(point));
        }
    }
    s.length = number_of(j, "length", 1, named);
    s.speed = number_of(j, "speed", 1, named);
    s.loop = flag_of(j, "loop", named);
    if (!(s.length > 0)) {
        throw Bad(named + ": \"length\" must be above 0 seconds");
    }
    if (s.speed < 0) {
        throw Bad(named + ": \"speed\" must not be negative");
    }
    const Json& events = array_of(j, "events", named);
    for (std::size_t n = 0; n < events.size(); ++n) {
        const std::string ew = named + ", event " + std::to_string(n);
        check_keys(events[n], {"time", "operation", "argument"}, ew);
        AnimatorController::Event e;
        e.time = number_of(events[n], "time", 0, ew);
        if (e.time < 0 || e.time > 1) {
            throw Bad(ew + ": \"time\" is normalised and must lie in [0, 1]");
        }
        e.operation = text_of(events[n], "operation", ew);
        if (auto arg = events[n].find("argument"); arg != events[n].end()) {
            e.argument = read_argument(*arg, ew);
        }
        s.events.push_back(std::move(e));
    }
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    const Json& curves = array_of(j, "curves", named);
    for (std::size_t n = 0; n < curves.size(); ++n) {
        s.curves.push_back(read_curve(curves[n], named + ", curve " + std::to_string(n)));
    }
    return s;
}

void read_layer(const Json& j, std::size_t index, AnimatorController& c) {
    std::string where = "layer " + std::to_string(index);
    check_keys(j, {"name", "default", "states", "transitions"}, where);
    AnimatorController::Layer layer;
    layer.name = j.contains("name") ? text_of(j, "name", where) : "Layer " + std::to_string(index);
    where = "layer " + in_quotes(layer.name);
    const Json& states = array_of(j, "states", where);
    for (std::size_t n = 0; n < states.size(); ++n) {
        layer.states.push_back(read_state(states[n], where + ", state " + std::to_string(n)));
        auto& blend = layer.states.back().blend;
        if (!blend.points.empty()) {
            blend.parameter = c.find_parameter(blend.parameter_name);
            if (blend.parameter < 0 ||
                c.parameters[static_cast<std::size_t>(blend.parameter)].kind !=
                    ParamKind::floating) {
                throw Bad(where + ", state " + in_quotes(layer.states.back().name) +
                          ": the blend's parameter " + in_quotes(blend.parameter_name) +
                          " is not a float parameter of the controller");
            }
        }
        const std::string& name = layer.states.back().name;
        if (std::count_if(layer.states.begin(), layer.states.end(),
                          [&](const auto& s) { return s.name == name; }) > 1) {
            throw Bad(where + ": state " + in_quotes(name) + " is declared twice");
        }
    }
    auto state_index = [&](const std::string& name, const std::string& tw) {
        for (std::size_t s = 0; s < layer.states.size(); ++s) {
            if (layer.states[s].name == name) {
                return static_cast<int>(s);
            }
        }
        throw Bad(tw + ": no state " + in_quotes(name) + " in " + where);
    };
    if (j.contains("default")) {
        layer.default_state = state_index(text_of(j, "default", where), where + " default");
    }
    const Json& transitions = array_of(j, "transitions", where);
    for (std::size_t n = 0; n < transitions.size(); ++n) {
        const Json& t = transitions[n];
        const std::string tw = where + ", transition " + std::to_string(n);
        check_keys(t, {"from", "to", "conditions", "exit_time", "duration", "to_self"}, tw);
        const std::string from = text_of(t, "from", tw);
        AnimatorController::Transition tr;
        tr.to = state_index(text_of(t, "to", tw), tw);
        tr.has_exit_time = t.contains("exit_time");
        tr.exit_time = number_of(t, "exit_time", 0, tw);
        tr.duration = number_of(t, "duration", 0, tw);
        tr.to_self = flag_of(t, "to_self", tw);
        if (tr.exit_time < 0 || tr.duration < 0) {
            throw Bad(tw + ": \"exit_time\" and \"duration\" must not be negative");
        }
        const Json& conds = array_of(t, "conditions", tw);
        for (std::size_t k = 0; k < conds.size(); ++k) {
            tr.conditions.push_back(
                read_condition(conds[k], c, tw + ", condition " + std::to_string(k)));
        }
        if (tr.conditions.empty() && !tr.has_exit_time) {
            throw Bad(tw + ": needs a condition or an exit time");
        }
        if (from == "*") {
            layer.any_state.push_back(std::move(tr));
        } else {
            layer.states[static_cast<std::size_t>(state_index(from, tw))].transitions.push_back(
                std::move(tr));
        }
    }
    const auto has_exit_time = [](const std::vector<AnimatorController::Transition>& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& t) { return t.has_exit_time; });
    };
    for (auto& state : layer.states) {
        state.timed = has_exit_time(layer.any_state) || has_exit_time(state.transitions);
    }
    c.layers.push_back(std::move(layer));
}

}  // namespace

// Needs at least one key. Times before the first key or after the last give that key's value, so a
// single key is a constant.
Vec3 AnimatorController::Curve::sample(double t) const {
    if (t <= keys.front().time) {
        return keys.front().value;
    }
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            // Example: keys at 0.2 and 0.6 with t 0.3 give f 0.25, a quarter of the way from a to
            // b. Rotations are mixed as plain angles, so going from 350 to 10 passes through 180
            // and does not take the short way round.
            const float f = static_cast<float>((t - a.time) / (b.time - a.time));
            return a.value + (b.value - a.value) * f;
        }
    }
    return keys.back().value;
}

// The index is what conditions store; -1 means no such name. Names are compared in full here, not
// by id.
int AnimatorController::find_parameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A layer out of range gives -1 just like an unknown name, so the caller needs one test for both.
int AnimatorController::find_state(int layer, std::string_view name) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) {
        return -1;
    }
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::shared_ptr<const AnimatorController> parse_controller(std::string_view text, std::string file,
                                                           std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    c->file = std::move(file);
    try {
        const Json root = Json::parse(text);
        // Messages print values and reading copies them, both recursively: bound the depth.
        if (json_nesting_depth(root, controller_max_value_depth) > controller_max_value_depth) {
            throw Bad("controller: values nested more than " +
                      std::to_string(controller_max_value_depth) + " levels deep");
        }
        check_keys(root, {"parameters", "layers"}, "controller");
        read_parameters(root, *c);
        const Json& layers = array_of(root, "layers", "controller");
        for (std::size_t n = 0; n < layers.size(); ++n) {
            read_layer(layers[n], n, *c);
        }
        if (c->layers.empty() || c->layers.front().states.empty()) {
            throw Bad("controller: layer 0 needs at least one state");
        }
        for (auto& l : c->layers) {
            if (l.states.empty()) {
                throw Bad("layer " + in_quotes(l.name) + " has no states");
            }
            for (auto& state : l.states) {
                for (auto& curve : state.curves) {
                    curve.slot = c->curve_count++;
                }
            }
        }
    } catch (const Json::exception& e) {
        error = std::string("malformed JSON: ") + e.what();
        return nullptr;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    return c;
}

}  // namespace viza

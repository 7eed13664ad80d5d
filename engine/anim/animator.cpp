#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/anim/animation_system.h"
#include "engine/core/engine.h"

namespace viza {

namespace {
// A long frame on a very short looping state would otherwise send its events without bound.
constexpr int max_loops_per_frame = 64;

// Bit for bit, unlike ==: 0 and -0 differ, and a NaN equals itself.
template <class T>
bool same_bits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Gives current_state_name an object with static lifetime to refer to when a layer has no state,
// since it returns a reference and not a copy.
const std::string& no_state() {
    static const std::string empty;
    return empty;
}
}  // namespace

// The controller field is only stored here; awake does the loading. The operations use the _named
// wrappers because set_trigger and reset_trigger are overloaded, while a pointer to a wrapper
// names exactly one function.
void Animator::describe(TypeInfo<Animator>& t) {
    t.field("controller", &Animator::controller_)
        .field("speed", &Animator::speed_)
        .operation("SetTrigger", &Animator::set_trigger_named)
        .operation("ResetTrigger", &Animator::reset_trigger_named);
}

void Animator::set_trigger_named(std::string name) {
    set_trigger(std::string_view(name));
}
void Animator::reset_trigger_named(std::string name) {
    reset_trigger(std::string_view(name));
}

// Reading the characters as unsigned char keeps bytes above 127 from being sign-extended where
// char is signed, which would change the id. The multiplication wraps at 32 bits, and the final
// cast means that an id can be negative.
std::int32_t Animator::id_of(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

// An Animator destroyed while registered would leave its pointer in the system's list, so it takes
// itself out here.
Animator::~Animator() {
    if (system_) {
        system_->remove(*this);
    }
}

void Animator::awake() {
    // An empty path is not an error: the Animator has no states until code calls set_controller.
    if (!controller_.empty()) {
        set_controller(controller_);
    }
}

void Animator::on_enable() {
    AnimationSystem::of(engine()).add(*this);
}

void Animator::on_disable() {
    if (system_) {
        system_->remove(*this);
    }
}

std::string Animator::who() const {
    return "Animator on \"" + object_path(game_object()) + "\"";
}

bool Animator::set_controller(std::string path) {
    controller_ = std::move(path);
    // Bumped before the load, so that an event handler which swaps the controller ends the running
    // pass even when the load fails and clears the layers.
    ++generation_;
    std::string error;
    auto def = AnimationSystem::of(engine()).load(controller_, error);
    if (!def) {
        fail(error);
        return false;
    }
    adopt(std::move(def));
    return true;
}

void Animator::fail(const std::string& why) {
    engine().log().error(who() + ": controller \"" + controller_ + "\": " + why);
    def_.reset();
    layers_.clear();
}

void Animator::adopt(std::shared_ptr<const AnimatorController> def) {
    std::vector<Param> params;
    params.reserve(def->parameters.size() + params_.size());
    for (const auto& d : def->parameters) {
        Param p{d.name, d.id, d.kind, d.f, d.i, d.b};
        if (const Param* old = find(d.id)) {
            if (old->kind == d.kind) {
                p = *old;
            } else {
                engine().log().error(who() + ": controller \"" + controller_ +
                                     "\" declares parameter \"" + d.name +
                                     "\" of another kind than the code did; the file's wins");
            }
        }
        params.push_back(std::move(p));
    }
    for (Param& old : params_) {
        if (def->find_parameter(old.name) < 0) {
            params.push_back(std::move(old));
        }
    }
    params_ = std::move(params);
    ++params_version_;
    curve_memo_.assign(static_cast<std::size_t>(def->curve_count), CurveMemo{});
    layers_.assign(def->layers.size(), LayerState{});
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        layers_[l].state = def->layers[l].default_state;
    }
    def_ = std::move(def);
}

// --- parameters ---------------------------------------------------------------------------

void Animator::add_parameter(std::string name, ParamKind kind, float default_value) {
    const std::int32_t id = id_of(name);
    if (find(id)) {
        return;
    }
    Param p{std::move(name), id, kind};
    p.f = default_value;
    p.i = static_cast<int>(default_value);
    p.b = kind == ParamKind::boolean && default_value != 0;
    params_.push_back(std::move(p));
    ++params_version_;
}

// The result points into params_, so it must not be kept across add_parameter or adopt, which can
// move the elements.
const Animator::Param* Animator::find(std::int32_t id) const {
    for (const Param& p : params_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

// A missing parameter and one of another kind both log and give nullptr, so callers need a single
// check. `op` is only the name shown in the error line.
const Animator::Param* Animator::find(std::int32_t id, ParamKind kind, const char* op) const {
    const Param* p = find(id);
    if (!p || p->kind != kind) {
        engine().log().error(
            who() + ": " + op +
            (p ? " on parameter \"" + p->name + "\" of another kind"
               : " on a parameter it does not have (id " + std::to_string(id) + ")"));
        return nullptr;
    }
    return p;
}

Animator::Param* Animator::find(std::int32_t id, ParamKind kind, const char* op) {
    return const_cast<Param*>(static_cast<const Animator*>(this)->find(id, kind, op));
}

void Animator::set_float_refused(std::int32_t id) {
    find(id, ParamKind::floating, "set_float");
}

void Animator::set_float(std::int32_t id, float target, float damp_time, float dt) {
    if (Param* p = find(id, ParamKind::floating, "set_float")) {
        set_value(p->f, damp_time > 0 && damp_time + dt > 0
                            ? p->f + (target - p->f) * dt / (damp_time + dt)
                            : target);
    }
}

float Animator::get_float(std::int32_t id) const {
    const Param* p = find(id, ParamKind::floating, "get_float");
    return p ? p->f : 0.0f;
}

void Animator::set_bool(std::int32_t id, bool value) {
    if (Param* p = find(id, ParamKind::boolean, "set_bool")) {
        set_value(p->b, value);
    }
}

bool Animator::get_bool(std::int32_t id) const {
    const Param* p = find(id, ParamKind::boolean, "get_bool");
    return p && p->b;
}

void Animator::set_integer(std::int32_t id, int value) {
    if (Param* p = find(id, ParamKind::integer, "set_integer")) {
        set_value(p->i, value);
    }
}

int Animator::get_integer(std::int32_t id) const {
    const Param* p = find(id, ParamKind::integer, "get_integer");
    return p ? p->i : 0;
}

void Animator::set_trigger(std::int32_t id) {
    if (Param* p = find(id, ParamKind::trigger, "set_trigger")) {
        set_value(p->b, true);
        ++p->sets;
        p->set_serial = ++serial_;
    }
}

bool Animator::trigger_set_since(std::string_view name, std::uint64_t mark) const {
    const Param* p = find(id_of(name));
    return p && p->kind == ParamKind::trigger && p->set_serial > mark;
}

std::optional<ParamKind> Animator::parameter_kind(std::string_view name) const {
    const Param* p = find(id_of(name));
    return p ? std::optional<ParamKind>(p->kind) : std::nullopt;
}

int Animator::trigger_set_count(std::string_view name) const {
    const Param* p = find(id_of(name));
    return p && p->kind == ParamKind::trigger ? p->sets : 0;
}

void Animator::reset_trigger(std::int32_t id) {
    if (Param* p = find(id, ParamKind::trigger, "reset_trigger")) {
        set_value(p->b, false);
    }
}

bool Animator::is_trigger_set(std::int32_t id) const {
    const Param* p = find(id, ParamKind::trigger, "is_trigger_set");
    return p && p->b;
}

// --- states -------------------------------------------------------------------------------

const std::string& Animator::current_state_name(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size() || !def_) {
        return no_state();
    }
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    return def_->layers[static_cast<std::size_t>(layer)]
        .states[static_cast<std::size_t>(ls.state)]
        .name;
}

float Animator::normalized_time(int layer) const {
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) {
        return 0;
    }
    return static_cast<float>(layers_[static_cast<std::size_t>(layer)].time);
}

bool Animator::in_transition(int layer) const {
    return layer >= 0 && static_cast<std::size_t>(layer) < layers_.size() &&
           layers_[static_cast<std::size_t>(layer)].transition_left > 0;
}

// find_state gives -1 for an unknown layer as well as an unknown state, so passing the test also
// proves that `layer` is a valid index. The last 0 in the new LayerState ends a transition still
// being reported.
bool Animator::play(std::string_view state, int layer, float time) {
    const int s = def_ ? def_->find_state(layer, state) : -1;
    if (s < 0 || !std::isfinite(time) || time < 0) {
        engine().log().error(who() + ": play(\"" + std::string(state) + "\", layer " +
                             std::to_string(layer) +
                             "): " + (s < 0 ? "no such state" : "bad time"));
        return false;
    }
    LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    ls = LayerState{s, time, true, 0};
    // Tells a pass that is sending events that its state is gone; otherwise advance would go on to
    // test the old state's transitions and could replace this one.
    ++generation_;
    apply_curves(static_cast<std::size_t>(layer));
    return true;
}

void Animator::set_speed(float speed) {
    // Zero is allowed and holds the state's time still. A negative speed would put t1 before t0,
    // and the event and exit-time tests expect time to run forwards.
    if (!std::isfinite(speed) || speed < 0) {
        engine().log().error(who() + ": set_speed(" + std::to_string(speed) + ") refused");
        return;
    }
    speed_ = speed;
}

// --- advancing ----------------------------------------------------------------------------

bool Animator::advance_layer(std::size_t l, float dt, std::uint32_t generation) {
    const auto& layer = def_->layers[l];
    LayerState& ls = layers_[l];
    const auto& state = layer.states[static_cast<std::size_t>(ls.state)];
    if (ls.step_state != ls.state || !same_bits(ls.step_dt, dt) ||
        !same_bits(ls.step_speed, speed_)) {
        ls.step = static_cast<double>(dt) * state.speed * speed_ / state.length;
        ls.step_state = ls.state;
        ls.step_dt = dt;
        ls.step_speed = speed_;
        ls.plain = state.events.empty() && state.curves.empty() && !state.timed;
    }
    const double t0 = ls.time;
    const double t1 = t0 + ls.step;
    const bool fresh = ls.fresh;
    ls.time = t1;
    ls.fresh = false;
    ls.transition_left = ls.transition_left > dt ? ls.transition_left - dt : 0;
    if (ls.from_state >= 0) {
        if (ls.transition_left > 0) {
            const auto& from = layer.states[static_cast<std::size_t>(ls.from_state)];
            ls.from_time += static_cast<double>(dt) * from.speed * speed_ / from.length;
        } else {
            ls.from_state = -1;
        }
    }
    if (!state.events.empty() && !fire_events(l, t0, t1, fresh)) {
        return false;  // an event replaced the controller, changed a state or disabled this
    }
    if (generation != generation_ || !system_) {
        return false;
    }
    // Untimed transitions hold or not by the parameters alone: with the same state and the
    // same values as when none held, none holds now.
    if (state.timed || ls.quiet_state != ls.state || ls.quiet_version != params_version_) {
        const AnimatorController::Transition* chosen = nullptr;
        for (const auto& tr : layer.any_state) {
            if ((tr.to != ls.state || tr.to_self) && holds(tr, t0, t1, state.loop)) {
                chosen = &tr;
                break;
            }
        }
        for (std::size_t i = 0; !chosen && i < state.transitions.size(); ++i) {
            if (holds(state.transitions[i], t0, t1, state.loop)) {
                chosen = &state.transitions[i];
            }
        }
        if (chosen) {
            take(ls, *chosen);
        } else if (!state.timed) {
            ls.quiet_state = ls.state;
            ls.quiet_version = params_version_;
        }
    }
    if (!layer.states[static_cast<std::size_t>(ls.state)].curves.empty()) {
        apply_curves(l);
    }
    return true;
}

void Animator::apply_curves(std::size_t l) {
    const LayerState& ls = layers_[l];
    const auto& state = def_->layers[l].states[static_cast<std::size_t>(ls.state)];
    if (state.curves.empty()) {
        return;
    }
    const double t = state.loop ? ls.time - std::floor(ls.time) : std::clamp(ls.time, 0.0, 1.0);
    for (const auto& curve : state.curves) {
        Transform* part = find_part(state, curve);
        if (!part) {
            continue;
        }
        // A part that already holds the value is left alone: writing it again would change
        // nothing but its change stamp.
        const Vec3 v = curve.sample(t);
        if (curve.property == AnimatorController::Property::position) {
            if (!same_bits(part->local_position(), v)) {
                part->set_local_position(v);
            }
            continue;
        }
        const auto slot = static_cast<std::size_t>(curve.slot);
        if (slot >= curve_memo_.size()) {  // a curve the controller did not number
            part->set_local_euler_angles(v);
            continue;
        }
        CurveMemo& memo = curve_memo_[slot];
        if (!memo.known || !same_bits(memo.degrees, v) ||
            !same_bits(part->local_rotation(), memo.rotation)) {
            part->set_local_euler_angles(v);
            memo.degrees = v;
            memo.rotation = part->local_rotation();
            memo.known = true;
        }
    }
}

Transform* Animator::find_part(const AnimatorController::State& state,
                               const AnimatorController::Curve& curve) {
    if (curve.target.empty()) {
        return &transform();
    }
    const auto slot = static_cast<std::size_t>(curve.slot);
    if (slot >= curve_memo_.size()) {  // a curve the controller did not number
        Transform* part = transform().find(curve.target);
        return part ? part : report_missing(state, curve);
    }
    CurveMemo& memo = curve_memo_[slot];
    const std::uint64_t serial = GameObject::tree_serial();
    if (memo.tree_serial != serial) {
        memo.tree_serial = serial;
        memo.part = transform().find(curve.target);
        if (!memo.part) {
            report_missing(state, curve);
        }
    }
    return memo.part;
}

Transform* Animator::report_missing(const AnimatorController::State& state,
                                    const AnimatorController::Curve& curve) {
    if (std::find(missing_parts_.begin(), missing_parts_.end(), curve.target) ==
        missing_parts_.end()) {
        missing_parts_.push_back(curve.target);
        engine().log().error(who() + ": state \"" + state.name + "\" in \"" + def_->file +
                             "\" moves \"" + curve.target +
                             "\", which is not below the animated object");
    }
    return nullptr;
}

bool Animator::fire_events(std::size_t l, double t0, double t1, bool fresh) {
    const auto& state = def_->layers[l].states[static_cast<std::size_t>(layers_[l].state)];
    const std::uint32_t generation = generation_;
    // Points k + e for whole k >= 0 (only k = 0 when not looping); a state's first frame includes
    // its start, so an event at 0 fires on entry.
    const double from = fresh ? -1e-9 : t0;
    // Example: t0 0.9, t1 1.2 and an event at 0.1 give first 0 and last 1; k = 0 yields 0.1,
    // already behind, and k = 1 yields 1.1, which is sent. Without looping, last stays 0, so
    // nothing is left to visit once t0 reaches 1.
    long first = static_cast<long>(std::floor(from));
    long last = state.loop ? static_cast<long>(std::floor(t1)) : 0;
    first = first < 0 ? 0 : first;
    if (last - first > max_loops_per_frame) {
        // Drops the oldest loops and keeps the newest: going from 0 to 200.5, k starts at 136.
        first = last - max_loops_per_frame;
    }
    for (long k = first; k <= last; ++k) {
        for (const auto& e : state.events) {
            const double at = static_cast<double>(k) + e.time;
            if (at <= from || at > t1) {
                continue;
            }
            if (engine().send_message(game_object(), e.operation, e.argument) == 0) {
                engine().log().error(who() + ": event \"" + e.operation + "\" of state \"" +
                                     state.name + "\" in \"" + def_->file +
                                     "\" reached no behaviour");
            }
            // The handler may have replaced the controller that `state` and `e` refer to, so this
            // comes before the loop reads either again.
            if (generation != generation_ || !system_) {
                return false;
            }
        }
    }
    return true;
}

// Changes nothing: triggers are cleared only in take, so a transition that fails on a later
// condition uses none up. With no conditions the exit time alone decides.
bool Animator::holds(const AnimatorController::Transition& tr, double t0, double t1,
                     bool loop) const {
    if (tr.has_exit_time) {
        const double e = tr.exit_time;
        bool reached;
        if (!loop || e >= 1) {
            reached = t1 >= e;
        } else {
            // Example with e 0.8: a frame from 0.7 to 1.1 ends only 0.1 into the new loop, but the
            // earlier point 0.8 lies after 0.7, so it counts. The next frame, 1.1 to 1.4, does
            // not.
            const double whole = std::floor(t1);
            // In this loop past e, or this frame passed the previous loop's point e.
            reached = t1 - whole >= e || (whole >= 1 && whole - 1 + e > t0);
        }
        if (!reached) {
            return false;
        }
    }
    using Test = AnimatorController::Test;
    for (const auto& c : tr.conditions) {
        const Param& p = params_[static_cast<std::size_t>(c.parameter)];
        const float v = p.kind == ParamKind::integer ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.test) {
            case Test::is_true:
            case Test::trigger_set:
                ok = p.b;
                break;
            case Test::is_false:
                ok = !p.b;
                break;
            case Test::above:
                ok = v > c.threshold;
                break;
            case Test::below:
                ok = v < c.threshold;
                break;
            case Test::equals:
                // Compares the ints themselves and not v, since a float cannot represent every
                // large int.
                ok = p.i == c.value;
                break;
            case Test::not_equals:
                ok = p.i != c.value;
                break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

void Animator::take(LayerState& ls, const AnimatorController::Transition& tr) {
    for (const auto& c : tr.conditions) {
        if (c.test == AnimatorController::Test::trigger_set) {
            set_value(params_[static_cast<std::size_t>(c.parameter)].b, false);
        }
    }
    const int from = ls.state;
    const double from_time = ls.time;
    ls = LayerState{tr.to, 0, true, tr.duration};
    if (tr.duration > 0) {
        ls.from_state = from;
        ls.from_time = from_time;
        ls.fade = tr.duration;
    }
}

namespace {

// Adds the clips of `state` at normalised time `t`, their weights times `share`; `value(i)` reads
// float parameter i.
template <class Value>
int add_state_clips(const AnimatorController::State& state, double t, float share, Value&& value,
                    PlayingClip* out, int n) {
    // A share this small is a fade's rounding: drawing it would only cost a sample.
    if (share < 1e-4f) {
        return n;
    }
    const auto phase = static_cast<float>(state.loop ? t - std::floor(t) : std::clamp(t, 0.0, 1.0));
    if (!state.clip.empty()) {
        out[n++] = {&state.clip, phase, share};
        return n;
    }
    const auto& points = state.blend.points;
    if (points.empty()) {
        return n;
    }
    const float v = value(state.blend.parameter);
    if (!(v > points.front().at)) {
        out[n++] = {&points.front().clip, phase, share};
        return n;
    }
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (v < points[i].at) {
            const float f = (v - points[i - 1].at) / (points[i].at - points[i - 1].at);
            if (f < 1) {
                out[n++] = {&points[i - 1].clip, phase, share * (1 - f)};
            }
            if (f > 0) {
                out[n++] = {&points[i].clip, phase, share * f};
            }
            return n;
        }
    }
    out[n++] = {&points.back().clip, phase, share};
    return n;
}

}  // namespace

int Animator::playing_clips(PlayingClip (&out)[max_playing_clips], int layer) const {
    if (!def_ || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) {
        return 0;
    }
    const auto& states = def_->layers[static_cast<std::size_t>(layer)].states;
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    // The controller's parameters come first in params_, in its order.
    auto value = [&](int i) { return params_[static_cast<std::size_t>(i)].f; };
    const float shown = ls.from_state >= 0 && ls.fade > 0
                            ? std::clamp(1 - ls.transition_left / ls.fade, 0.0f, 1.0f)
                            : 1.0f;
    int n =
        add_state_clips(states[static_cast<std::size_t>(ls.state)], ls.time, shown, value, out, 0);
    const int own = n;
    if (shown < 1) {
        n = add_state_clips(states[static_cast<std::size_t>(ls.from_state)], ls.from_time,
                            1 - shown, value, out, n);
    }
    // A side without clips leaves its share to the other.
    float total = 0;
    for (int i = 0; i < n; ++i) {
        total += out[i].weight;
    }
    if (total <= 0) {
        return 0;
    }
    if (own == 0 || own == n) {
        for (int i = 0; i < n; ++i) {
            out[i].weight /= total;
        }
    }
    return n;
}

}  // namespace viza

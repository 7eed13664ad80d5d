#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class AnimationSystem;

// An animation controller on a GameObject: parameters, and per layer a current state with its
// normalised time, transitions between states and events that call operations by name.
//
// Controller file: the scene-data field "controller" names a file below the assets folder
// ("animators/student.json"); it is loaded at awake, or at once by set_controller. A path that is
// absolute, climbs with "..", or holds a backslash is refused. A file that is missing or faulty is
// an error line naming the object and the file, and leaves the Animator without states; its
// parameters (those of add_parameter) still work. Loaded files are shared per engine: editing a
// file on disk does not reach controllers already loaded.
//
// Parameters are reached by name or by the integer id that `id_of` gives a name (the same id on
// every run and platform). Setting or reading a parameter that the Animator does not have, or of
// another kind, is an error line and changes nothing (reads give 0 / false). Loading a controller
// keeps the values of parameters that the controller also declares with the same kind; one that
// it declares with another kind is an error line and takes the controller's kind and default.
//
// Advancing: the AnimationSystem service advances every active, enabled Animator once a frame in
// the update phase, by scaled delta time times `speed()`; at time scale 0 nothing moves and no
// transition or event happens. Disabling keeps the state and parameters. Per layer and frame:
//   1. the state's normalised time t grows by dt * speed / length (not wrapped: for a looping
//      state the whole part counts the loops; a state that does not loop keeps growing past 1);
//   2. events whose time the frame passed (in (t0, t1]; on a state's first frame, from 0
//      inclusive) are sent to every behaviour of this object, in time order: once per pass, on
//      every loop of a looping state, also when a long frame jumps over them (at most 64 loops a
//      frame); an event nobody handles is an error line;
//   3. the first transition that holds is taken: any-state transitions, then the state's own, in
//      file order. A transition with an exit time e holds only once t >= e (on a looping state
//      with e < 1: in each loop from e to the loop's end, or when the frame passed a point e);
//      its conditions must all hold. Taking it clears (consumes) the triggers it tested, so one
//      trigger fires exactly one transition; a trigger that no transition takes stays set.
// At most one transition per layer and frame.
//
// Curves: a state may move the animated object or its descendants (see controller.h); the
// current state's curves are written after every advance and on entering a state by
// set_controller or play().
//
// Transition duration: the state machine does not blend. The state switches at once
// (current_state_name reads the destination from the frame the transition is taken; its time starts
// at 0 and runs from the next frame); `in_transition` reports true for `duration` seconds of game
// time afterwards. Only what is drawn cross-fades over that time (playing_clips): the state left
// keeps playing at its own speed while its weight falls from 1 to 0.

// One clip that shows the animated object now (Animator::playing_clips).
struct PlayingClip {
    const std::string* clip = nullptr;  // the controller's name for it; valid while it is loaded
    float phase = 0;   // 0 to 1 through the clip: the state's normalised time, wrapped or clamped
    float weight = 0;  // above 0; the weights of one call add up to 1
};

class Animator : public Behaviour {
public:
    static void describe(TypeInfo<Animator>& t);

    // 32-bit id of a parameter name (FNV-1a of its UTF-8 bytes).
    static std::int32_t id_of(std::string_view name);

    ~Animator() override;

    // Loads the controller file at `path` (relative to the assets folder) and enters each layer's
    // default state. Returns false (error line) when it cannot; the Animator then has no states.
    bool set_controller(std::string path);
    const std::string& controller_path() const { return controller_; }
    // The loaded controller; nullptr when none is loaded.
    const AnimatorController* controller() const { return def_.get(); }

    // Declares a parameter the controller file does not (or before one is loaded). A name that is
    // already declared is left as it is.
    void add_parameter(std::string name, ParamKind kind, float default_value = 0);
    // The kind of the parameter called `name`, or nothing when there is none (for checks/tools).
    std::optional<ParamKind> parameter_kind(std::string_view name) const;
    // How many times set_trigger reached the trigger `name` so far (0 for no such trigger).
    int trigger_set_count(std::string_view name) const;
    // A counter that every set_trigger of every Animator advances: a check remembers it as a mark
    // and later asks whether a trigger was set after it.
    static std::uint64_t trigger_serial() { return serial_; }
    bool trigger_set_since(std::string_view name, std::uint64_t mark) const;
    bool has_parameter(std::int32_t id) const { return find(id) != nullptr; }
    bool has_parameter(std::string_view name) const { return has_parameter(id_of(name)); }

    // Inline for the scripts that set a parameter every frame; a parameter that is missing or
    // of another kind goes the way that reports it.
    void set_float(std::int32_t id, float value) {
        for (Param& p : params_) {
            if (p.id == id) {
                if (p.kind == ParamKind::floating) {
                    set_value(p.f, value);
                    return;
                }
                break;
            }
        }
        set_float_refused(id);
    }
    // Damped: value += (target - value) * dt / (damp + dt); a damping time of 0 snaps. One call
    // is one step; `dt` in seconds (usually the frame's delta time).
    void set_float(std::int32_t id, float target, float damp_time, float dt);
    float get_float(std::int32_t id) const;
    void set_bool(std::int32_t id, bool value);
    bool get_bool(std::int32_t id) const;
    void set_integer(std::int32_t id, int value);
    int get_integer(std::int32_t id) const;
    // Stays set until a transition consumes it or reset_trigger clears it.
    void set_trigger(std::int32_t id);
    void reset_trigger(std::int32_t id);
    bool is_trigger_set(std::int32_t id) const;

    void set_float(std::string_view name, float value) { set_float(id_of(name), value); }
    void set_float(std::string_view name, float target, float damp_time, float dt) {
        set_float(id_of(name), target, damp_time, dt);
    }
    float get_float(std::string_view name) const { return get_float(id_of(name)); }
    void set_bool(std::string_view name, bool value) { set_bool(id_of(name), value); }
    bool get_bool(std::string_view name) const { return get_bool(id_of(name)); }
    void set_integer(std::string_view name, int value) { set_integer(id_of(name), value); }
    int get_integer(std::string_view name) const { return get_integer(id_of(name)); }
    void set_trigger(std::string_view name) { set_trigger(id_of(name)); }
    void reset_trigger(std::string_view name) { reset_trigger(id_of(name)); }
    bool is_trigger_set(std::string_view name) const { return is_trigger_set(id_of(name)); }

    // --- states (layer 0 is the base layer; a layer out of range reads as having no state) -------
    int layer_count() const { return static_cast<int>(layers_.size()); }
    // Name of the current state; empty when the layer has none (no controller loaded).
    const std::string& current_state_name(int layer = 0) const;
    bool is_in_state(std::string_view name, int layer = 0) const {
        return current_state_name(layer) == name;
    }
    // Index of the current state among the layer's states in controller(); -1 when the layer
    // has none. Cheaper than the name for a check each frame (see AnimatorController::find_state).
    int current_state(int layer = 0) const {
        return def_ && layer >= 0 && static_cast<std::size_t>(layer) < layers_.size()
                   ? layers_[static_cast<std::size_t>(layer)].state
                   : -1;
    }
    // Normalised time of the current state (see above: not wrapped); 0 with no state.
    float normalized_time(int layer = 0) const;
    // True for the transition's duration after a transition was taken on this layer.
    bool in_transition(int layer = 0) const;
    // The most clips playing_clips reports: two blended states, two clips each.
    static constexpr int max_playing_clips = 4;
    // The clips that show `layer` now, written to `out`; returns how many (0 without a state or
    // when neither the state nor the one being faded out names a clip). A state's clip plays
    // over the state's length: its phase is the state's normalised time, wrapped into [0, 1)
    // for a looping state and clamped to [0, 1] otherwise, so the clip loops as the state does
    // and keeps time with its events. A blend state gives its two clips around the parameter's
    // value (or the end clip alone outside them). During a transition of duration d taken s
    // seconds ago, the new state's clips are weighted s / d and the old one's (still advancing)
    // 1 - s / d; a side without clips leaves its share to the other. Reads only; costs nothing
    // unless called.
    int playing_clips(PlayingClip (&out)[max_playing_clips], int layer = 0) const;

    // Enters `state` at normalised time `time` at once, without a transition. False (error line)
    // when the layer has no such state.
    bool play(std::string_view state, int layer = 0, float time = 0);

    // Calls fn(name, kind, float value, int value, bool value) for every parameter, in the
    // controller's order then those only code declared (for run hashes and tools). A trigger
    // reports whether it is set as its bool.
    template <class F>
    void visit_parameters(F&& fn) const {
        for (const Param& p : params_) {
            fn(std::string_view(p.name), p.kind, p.f, p.i, p.b);
        }
    }

    // Multiplies every state's speed; negative or non-finite values are refused (error line).
    void set_speed(float speed);
    float speed() const { return speed_; }

protected:
    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    friend class AnimationSystem;
    struct Param {
        std::string name;
        std::int32_t id;
        ParamKind kind;
        float f = 0;
        int i = 0;
        bool b = false;
        int sets = 0;                  // set_trigger calls, for checks
        std::uint64_t set_serial = 0;  // trigger_serial() at the last set_trigger
    };
    struct LayerState {
        int state = -1;
        double time = 0;  // normalised, not wrapped
        bool fresh = true;
        float transition_left = 0;  // seconds
        // The state a transition left, still advancing while it fades out (drawing only).
        int from_state = -1;
        double from_time = 0;  // normalised, not wrapped
        float fade = 0;        // the transition's whole duration, seconds
        // The state whose transitions, none timed, were last found not to hold, and the
        // parameters' version then: until either changes they still do not.
        int quiet_state = -1;
        std::uint32_t quiet_version = 0;
        // The step of `time` a frame takes and what it was computed from (the delta time,
        // speed() and the state): the same inputs give the same step without the division.
        // `plain`: that state has no events, no curves and no timed transitions, so a frame
        // that finds it quiet (see above) and fading nothing out only moves its time on.
        float step_dt = 0;
        float step_speed = 0;
        int step_state = -1;
        bool plain = false;
        double step = 0;
    };
    const Param* find(std::int32_t id) const;
    // The error line of a set_float that found no float parameter `id`.
    void set_float_refused(std::int32_t id);
    // Reached by name from scene data (buttons, events): "SetTrigger" / "ResetTrigger".
    void set_trigger_named(std::string name);
    void reset_trigger_named(std::string name);
    static inline std::uint64_t serial_ = 0;
    Param* find(std::int32_t id, ParamKind kind, const char* op);
    const Param* find(std::int32_t id, ParamKind kind, const char* op) const;
    void adopt(std::shared_ptr<const AnimatorController> def);
    void fail(const std::string& why);
    // Called by the AnimationSystem with the frame's scaled delta time (> 0).
    void advance(float dt);
    // One layer's frame, all of it; false when a callback replaced the controller, changed a
    // state or disabled this, which ends the frame's advance.
    bool advance_layer(std::size_t layer, float dt, std::uint32_t generation);
    bool fire_events(std::size_t layer, double t0, double t1, bool fresh);
    // Writes the current state's curves of `layer` to the parts they move.
    void apply_curves(std::size_t layer);
    bool holds(const AnimatorController::Transition& tr, double t0, double t1, bool loop) const;
    void take(LayerState& ls, const AnimatorController::Transition& tr);
    // Writes a parameter's value; a different one (bit for bit) moves params_version_ on.
    template <class T>
    void set_value(T& field, T value) {
        if (std::memcmp(&field, &value, sizeof(T)) != 0) {
            field = value;
            ++params_version_;
        }
    }
    std::string who() const;

    // What every frame's advance reads comes first, together (the AnimationSystem fetches it
    // ahead of the call).
    float speed_ = 1;
    std::uint32_t generation_ = 0;  // bumped when a callback replaces the controller or the state
    std::uint32_t params_version_ = 0;  // bumped by every change of a parameter's value
    std::shared_ptr<const AnimatorController> def_;
    std::vector<LayerState> layers_;
    std::vector<Param> params_;  // the controller's, in its order, then those only code declared
    AnimationSystem* system_ = nullptr;  // while registered
    std::size_t slot_ = 0;

    std::string controller_;                  // scene data: "controller"
    std::vector<std::string> missing_parts_;  // curve targets already reported missing
    // Per curve of the controller (by Curve::slot):
    // - the part its target names, found by path once and again only after the objects' tree
    //   changed somewhere (GameObject::tree_serial), so that a part destroyed, renamed, moved or
    //   made anew is followed as a find each frame would follow it;
    // - the angles a rotation curve last wrote and the local rotation they gave, so that a curve
    //   holding still neither recomputes the rotation nor rewrites a part that already has it
    //   (which would tell physics it moved).
    struct CurveMemo {
        Transform* part = nullptr;                      // nullptr: not below the animated object
        std::uint64_t tree_serial = ~std::uint64_t{0};  // when it was looked for; ~0: never
        Vec3 degrees{0, 0, 0};
        Quat rotation{1, 0, 0, 0};
        bool known = false;  // degrees and rotation hold what was last written
    };
    std::vector<CurveMemo> curve_memo_;
    // The part `curve` moves (nullptr, reported once, when it is not there).
    Transform* find_part(const AnimatorController::State& state,
                         const AnimatorController::Curve& curve);
    Transform* report_missing(const AnimatorController::State& state,
                              const AnimatorController::Curve& curve);
};

// Inline: the animation pass calls it for every Animator, and most take the first branch.
inline void Animator::advance(float dt) {
    if (!def_) {
        return;
    }
    const std::uint32_t generation = generation_;
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        LayerState& ls = layers_[l];
        // Most layers, most frames: a plain state whose transitions were found not to hold, its
        // parameters unchanged since, nothing fading out. Its time moves on and nothing else
        // happens (what advance_layer would do, without reading the controller).
        if (ls.plain && ls.step_state == ls.state && ls.quiet_state == ls.state &&
            ls.quiet_version == params_version_ && ls.from_state < 0 &&
            std::memcmp(&ls.step_dt, &dt, sizeof dt) == 0 &&
            std::memcmp(&ls.step_speed, &speed_, sizeof speed_) == 0) {
            ls.time += ls.step;
            ls.fresh = false;
            ls.transition_left = ls.transition_left > dt ? ls.transition_left - dt : 0;
            continue;
        }
        if (!advance_layer(l, dt, generation)) {
            return;
        }
    }
}

}  // namespace viza

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/message.h"
#include "engine/math/math.h"

namespace viza {

enum class ParamKind { floating, integer, boolean, trigger };

// A parsed controller file: read-only once built, shared by every Animator that plays it.
//
// File shape (JSON):
//
//   {
//     "parameters": [{"name": "CurrentSpeed", "type": "float", "default": 0},
//                    {"name": "Attack 1", "type": "trigger"}],          // float|bool|int|trigger
//     "layers": [{
//       "name": "Base", "default": "Idle",                          // default: the first state
//       "states": [{"name": "Idle", "length": 1.0, "speed": 1, "loop": true,
//                   "events": [{"time": 0.5, "operation": "Step", "argument": "left"}],
//                   "curves": [{"target": "Leaf", "property": "rotation",
//                               "keys": [{"time": 0, "value": [0, 0, 0]},
//                                        {"time": 1, "value": [0, 90, 0]}]}]}],
//       "transitions": [
//         {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "CurrentSpeed", "above":
//         0.1}]},
//         {"from": "*", "to": "Atk1", "conditions": [{"parameter": "Attack 1"}], "duration": 0.1},
//         {"from": "Atk1", "to": "Idle", "exit_time": 1.0}]
//     }]
//   }
//
// Every key is checked: an unknown one is an error, so a misspelt "exit_time" is never silently
// a transition without one.
//
// Parameters: "name" (unique), "type", and an optional "default" of the type (a trigger has
// none; an int default is a whole number in the 32-bit range).
//
// States: "name" (unique in its layer), "length" in seconds at speed 1 (default 1, above 0),
// "speed" (default 1, not negative), "loop" (default false), "events" and "curves".
//
// Events: at a normalised "time" in [0, 1] the state sends "operation" by name, with an optional
// "argument" (string, number or bool).
//
// Curves move parts of the animated object while the state plays (a door's leaf swinging open):
// - "target": the path of a descendant of the animated object ("Leaf", "Frame/Leaf"); absent or
//   "" for the animated object itself. A path that leads nowhere is an error line when the state
//   plays, once per Animator and path; the other curves still apply.
// - "property": "position" (local position, metres) or "rotation" (local rotation as (pitch,
//   yaw, roll) in degrees, the engine's order: roll about z, then pitch about x, then yaw about y).
// - "keys": at least one {"time": t, "value": [x, y, z]}, times normalised in [0, 1] and strictly
//   increasing. The curve is sampled at the state's normalised time (wrapped into [0, 1) for a
//   looping state, clamped to [0, 1] otherwise), between keys in a straight line, each angle on
//   its own (so 0 to 180 degrees turns through 90); before the first key it holds the first
//   value, after the last the last.
// The Animator writes its current state's curves after every advance, and at once when it enters
// a state by loading a controller or by play(). Nothing is blended across a transition: the new
// state's curves take over in the frame it is entered. Layers write in order, so a later layer's
// curve on the same part wins. Moving a part moves whatever follows its transform (a kinematic
// collider on a door leaf).
//
// Clips: a state may name the clip of the animated object's model that shows it, "clip": "Run",
// or blend clips by a float parameter, "blend": {"parameter": "CurrentSpeed", "clips":
// [{"clip": "Idle", "at": 0}, {"clip": "Walk", "at": 2}, {"clip": "Run", "at": 5}]} (at least two
// clips, "at" growing): at a value between two points the two clips mix in proportion, below the
// first or above the last that clip alone shows. Not both in one state. Clips only change what
// is drawn: the state's length, speed, loop, events and transitions are the same with or
// without them, and a clip plays over the state's length whatever its own (see
// Animator::playing_clips).
//
// Transitions: "from" (a state, or "*" for any state), "to", "conditions", "exit_time",
// "duration", "to_self".
// Defaults: transition duration 0, no exit time.
// Conditions, one test each: {"is": true|false} on a bool, {"above": x} / {"below": x} on a float
// or int (strict), {"equals": n} / {"not_equals": n} on an int, and a trigger is tested by naming
// it alone (or {"set": true}). A transition needs a condition or an exit time. "from": "*" is an
// any-state transition; it skips the state it leads to unless "to_self": true. Exit times are
// normalised (0 start of the state, 1 its end).
struct AnimatorController {
    struct Parameter {
        std::string name;
        std::int32_t id;  // Animator::id_of(name)
        ParamKind kind;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    enum class Test { is_true, is_false, above, below, equals, not_equals, trigger_set };
    struct Condition {
        int parameter;  // index into `parameters`
        Test test;
        float threshold = 0;  // above / below
        int value = 0;        // equals / not_equals
    };
    struct Transition {
        int to;  // state index in the same layer
        std::vector<Condition> conditions;
        bool has_exit_time = false;
        float exit_time = 0;  // normalised
        float duration = 0;   // seconds
        bool to_self = false;
    };
    struct Event {
        float time;  // normalised, in [0, 1]
        std::string operation;
        MessageArg argument;
    };
    enum class Property { position, rotation };
    struct Key {
        float time;  // normalised, in [0, 1]
        Vec3 value;  // metres, or degrees (pitch, yaw, roll)
    };
    struct Curve {
        std::string target;  // descendant path from the animated object; "" for itself
        Property property = Property::position;
        std::vector<Key> keys;  // at least one, times strictly increasing
        int slot = 0;           // index among all the controller's curves (curve_count of them)

        // The value at normalised time `t` (already wrapped or clamped into [0, 1]).
        Vec3 sample(double t) const;
    };
    struct BlendPoint {
        std::string clip;
        float at = 0;
    };
    struct Blend {
        std::string parameter_name;
        int parameter = -1;  // index into `parameters`, a float; -1 when the state blends nothing
        std::vector<BlendPoint> points;  // "at" strictly increasing
    };
    struct State {
        std::string name;
        std::string clip;  // empty: none (or a blend)
        Blend blend;
        float length = 1;  // seconds at speed 1, > 0
        float speed = 1;   // >= 0
        bool loop = false;
        std::vector<Event> events;  // sorted by time
        std::vector<Curve> curves;
        std::vector<Transition> transitions;
        // One of its transitions or of the layer's any-state ones has an exit time: whether one
        // holds depends on the state's time, not only on the parameters.
        bool timed = false;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> any_state;  // tried before the current state's own
        int default_state = 0;
    };

    std::string file;  // as the scene named it ("animators/student.json")
    std::vector<Parameter> parameters;
    std::vector<Layer> layers;
    int curve_count = 0;  // curves of every state of every layer

    int find_parameter(std::string_view name) const;
    int find_state(int layer, std::string_view name) const;
};

// Parses a controller file's text. On failure returns nullptr and sets `error` to a message that
// names the place in the file (layer, state, transition, condition) and the fault; `file` is only
// recorded, never opened. Never throws for bad input.
std::shared_ptr<const AnimatorController> parse_controller(std::string_view text, std::string file,
                                                           std::string& error);

}  // namespace viza

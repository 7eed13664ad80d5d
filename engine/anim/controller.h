#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/message.h"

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
//                   "events": [{"time": 0.5, "operation": "Step", "argument": "left"}]}],
//       "transitions": [
//         {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "CurrentSpeed", "above":
//         0.1}]},
//         {"from": "*", "to": "Atk1", "conditions": [{"parameter": "Attack 1"}], "duration": 0.1},
//         {"from": "Atk1", "to": "Idle", "exit_time": 1.0}]
//     }]
//   }
//
// Defaults: state length 1 s, speed 1, loop false; transition duration 0, no exit time.
// Conditions, one test each: {"is": true|false} on a bool, {"above": x} / {"below": x} on a float
// or int (strict), {"equals": n} / {"not_equals": n} on an int, and a trigger is tested by naming
// it alone (or {"set": true}). A transition needs a condition or an exit time. "from": "*" is an
// any-state transition; it skips the state it leads to unless "to_self": true. Event times and
// exit times are normalised (0 start of the state, 1 its end); event times lie in [0, 1].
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
    struct State {
        std::string name;
        float length = 1;  // seconds at speed 1, > 0
        float speed = 1;   // >= 0
        bool loop = false;
        std::vector<Event> events;  // sorted by time
        std::vector<Transition> transitions;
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

    int find_parameter(std::string_view name) const;
    int find_state(int layer, std::string_view name) const;
};

// Parses a controller file's text. On failure returns nullptr and sets `error` to a message that
// names the place in the file (layer, state, transition, condition) and the fault; `file` is only
// recorded, never opened. Never throws for bad input.
std::shared_ptr<const AnimatorController> parse_controller(std::string_view text, std::string file,
                                                           std::string& error);

}  // namespace viza

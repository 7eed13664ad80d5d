#pragma once

#include <string>
#include <vector>

#include "engine/core/field_traits.h"
#include "engine/core/message.h"
#include "engine/core/object.h"

namespace viza {

// An operation called by name when a widget event happens: scene data binds buttons to the
// game's operations this way. In a scene file:
//
//   "onClick": [{"target": "@UI Root", "operation": "PressStartNewGame"}]
//   "onPress": [{"target": "@Player", "operation": "PressActionButton"}]
//   "onClick": [{"operation": "OpenShowInfoPanel", "arg": "btnInfoList"}]
//
// "target" is an object reference (see RefResolver); without it the binding calls the widget's
// own object. "arg" is optional: a string, a whole number (64-bit), another number (64-bit float)
// or true/false, handed to the operation as its argument.
struct UiBinding {
    Ref<GameObject> target;
    std::string operation;
    MessageArg arg;
};

// Calls every binding in order through Engine::send_message (which logs an operation nobody on
// the target has, or an inactive target). A binding whose target is gone or was never set logs
// an error naming `owner` and `event` ("onClick") and is skipped.
void call_bindings(const std::vector<UiBinding>& bindings, GameObject& owner, const char* event);

template <>
struct FieldTraits<UiBinding> {
    static constexpr const char* kind = "binding";
    static void read(const Json& j, UiBinding& v, GameObject& owner, RefResolver& refs);
    static Json write(const UiBinding& v);
    static void copy(const UiBinding& s, UiBinding& d, const CloneMap& map);
};

}  // namespace viza

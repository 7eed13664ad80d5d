/*
 * Writes one configured value into an animation controller, choosing the setter by a text kind
 * from the scene data. The start hook and the named operation share one path, which finds the
 * controller, then converts the float to what the kind needs.
 */
#include "game/effects/animator_parameter_setter.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"

namespace viza {

void AnimatorParameterSetter::describe(TypeInfo<AnimatorParameterSetter>& t) {
    t.field("animator", &AnimatorParameterSetter::animator)
        .field("parameter", &AnimatorParameterSetter::parameter)
        .field("kind", &AnimatorParameterSetter::kind)
        .field("value", &AnimatorParameterSetter::value)
        .field("onStart", &AnimatorParameterSetter::onStart)
        .operation("Apply", &AnimatorParameterSetter::Apply);
}

void AnimatorParameterSetter::start() {
    if (onStart) {
        Apply();
    }
}

// The controller is looked up on every call, so one assigned or added after the first frame is
// found by the next call.
void AnimatorParameterSetter::Apply() {
    Animator* anim = animator ? animator.get() : game_object().get_component<Animator>();
    const auto fail = [this](const std::string& why) {
        engine().log().error("AnimatorParameterSetter on \"" + object_path(game_object()) +
                             "\": " + why);
    };
    if (!anim) {
        fail("no animation controller to set \"" + parameter + "\" on");
    } else if (kind == "float") {
        anim->set_float(parameter, value);
    } else if (kind == "int") {
        // 2147483520 is the largest float below 2^31, so a value that passes fits an int after
        // rounding.
        if (!std::isfinite(value) || std::fabs(value) > 2147483520.0f) {
            fail("value " + std::to_string(value) + " is not an int");
            return;
        }
        // Rounds to nearest with halves away from zero: 2.5 sets 3, -2.5 sets -3.
        anim->set_integer(parameter, static_cast<int>(std::lround(value)));
    } else if (kind == "bool") {
        anim->set_bool(parameter, value != 0);
    } else if (kind == "trigger") {
        anim->set_trigger(parameter);
    } else {
        fail("kind \"" + kind + "\" is none of float, int, bool, trigger");
    }
}

}  // namespace viza

/*
 * Overwrites the duration of a group of tweens with one value from the scene data. The value is
 * checked before any tween is touched, so a bad one leaves the whole group unchanged.
 */
#include "game/effects/tween_duration_setter.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/tween.h"

namespace viza {

void TweenDurationSetter::describe(TypeInfo<TweenDurationSetter>& t) {
    t.field("duration", &TweenDurationSetter::duration)
        .field("target", &TweenDurationSetter::target)
        .field("includeChildren", &TweenDurationSetter::includeChildren)
        .operation("Apply", &TweenDurationSetter::Apply);
}

void TweenDurationSetter::Apply() {
    // Negated so that NaN, which fails every comparison, is refused too; 0 passes.
    if (!(duration >= 0) || !std::isfinite(duration)) {
        engine().log().error("TweenDurationSetter on \"" + object_path(game_object()) +
                             "\": duration " + std::to_string(duration) +
                             " is not a number of seconds; the tweens keep theirs");
        return;
    }
    GameObject& on = target ? *target : game_object();
    // Collected anew on each call, so tweens added since awake are included the next time.
    const auto tweens =
        includeChildren ? on.get_components_in_children<UITween>() : on.get_components<UITween>();
    for (UITween* tween : tweens) {
        tween->set_duration(duration);
    }
}

}  // namespace viza

/*
 * Turns colliders entering and leaving a volume into switching one scene object on or off. Both
 * handlers put the collider through the same filter, which also refuses a null target before they
 * dereference it.
 */
#include "game/effects/activation_trigger.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace viza {

void ActivationTrigger::describe(TypeInfo<ActivationTrigger>& t) {
    t.field("target", &ActivationTrigger::target)
        .field("triggerTag", &ActivationTrigger::triggerTag)
        .field("activeOnEnter", &ActivationTrigger::activeOnEnter)
        .field("revertOnExit", &ActivationTrigger::revertOnExit);
}

void ActivationTrigger::start() {
    if (!target) {
        engine().log().error("ActivationTrigger on \"" + object_path(game_object()) +
                             "\": no target to show or hide");
    }
}

bool ActivationTrigger::matches(Collider& other) const {
    return is_active_and_enabled() && target &&
           (triggerTag.empty() || other.game_object().compare_tag(triggerTag));
}

void ActivationTrigger::on_trigger_enter(Collider& other) {
    if (matches(other)) {
        target->set_active(activeOnEnter);
    }
}

// No count of colliders inside is kept: with two matching ones in the volume, the first to leave
// already sets the target to the opposite of activeOnEnter.
void ActivationTrigger::on_trigger_exit(Collider& other) {
    if (revertOnExit && matches(other)) {
        target->set_active(!activeOnEnter);
    }
}

}  // namespace viza

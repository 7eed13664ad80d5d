/*
 * Turns its object toward another one after the frame's movement, skipping frames that give no
 * direction to face.
 */
#include "game/effects/look_at_target.h"

#include "engine/core/engine.h"

namespace viza {

void LookAtTarget::describe(TypeInfo<LookAtTarget>& t) {
    t.field("target", &LookAtTarget::target).field("level", &LookAtTarget::level);
}

void LookAtTarget::late_update() {
    GameObject* to = target.get();
    if (!to) {
        return;
    }
    const Vec3 from = transform().position();
    Vec3 at = to->transform().position();
    if (level) {
        at.y = from.y;
    }
    // With level this also covers a target straight overhead: from (0,1,0), a target at (0,5,0)
    // becomes (0,1,0), distance 0.
    if (glm::length(at - from) > math::epsilon) {
        transform().look_at(at);
    }
}

}  // namespace viza

#include "game/effects/slash_trail.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/trail_renderer.h"

namespace viza {

void SlashTrail::describe(TypeInfo<SlashTrail>& t) {
    t.field("attackPrefix", &SlashTrail::attackPrefix);
}

void SlashTrail::start() {
    trail_ = game_object().get_component<TrailRenderer>();
    for (Transform* at = transform().parent(); at && !anim_; at = at->parent()) {
        anim_ = at->game_object().get_component<Animator>();
    }
}

void SlashTrail::late_update() {
    if (!trail_) {
        return;
    }
    trail_->emitting = anim_ && anim_->current_state_name().starts_with(attackPrefix);
}

void SlashTrail::on_disable() {
    if (trail_) {
        trail_->emitting = false;
    }
}

}  // namespace viza

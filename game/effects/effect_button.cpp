#include "game/effects/effect_button.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "game/effects/model_swapper.h"

namespace viza {

void EffectButton::describe(TypeInfo<EffectButton>& t) {
    t.field("swapper", &EffectButton::swapper)
        .field("target", &EffectButton::target)
        .field("trigger", &EffectButton::trigger)
        .field("effect", &EffectButton::effect)
        .field("effectOffset", &EffectButton::effectOffset)
        .operation("PressEffect", &EffectButton::PressEffect);
}

void EffectButton::PressEffect() {
    const auto fail = [this](const std::string& why) {
        engine().log().error("EffectButton on \"" + object_path(game_object()) + "\": " + why);
    };
    GameObject* model = swapper ? swapper->shown() : target.get();
    if (!model) {
        fail(swapper ? "the swapper shows no model" : "no model to play");
        return;
    }
    Animator* anim = model->get_component<Animator>();
    if (anim && anim->parameter_kind(trigger) == ParamKind::trigger) {
        anim->set_trigger(trigger);
        return;
    }
    GameObject* templ = effect.get();
    if (!templ) {
        fail("\"" + object_path(*model) + "\" has no trigger \"" + trigger +
             "\" and there is no effect to play instead");
        return;
    }
    const Transform& at = model->transform();
    GameObject* copy =
        engine().instantiate(*templ, at.position() + at.rotation() * effectOffset, at.rotation());
    // A template parked in the scene is inactive; its copies are meant to be seen.
    if (copy && !copy->active_self()) {
        copy->set_active(true);
    }
}

}  // namespace viza

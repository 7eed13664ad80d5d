#include "game/effects/hit_flash.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/render/particle_effect.h"
#include "game/common/tags.h"

namespace viza {

void HitFlash::describe(TypeInfo<HitFlash>& t) {
    t.field("seconds", &HitFlash::seconds);
}

void HitFlash::start() {
    anim_ = game_object().get_component<Animator>();
    // The burst waits disabled in scene data, so it is looked for among inactive parts too.
    for (ParticleEffect* effect : game_object().get_components_in_children<ParticleEffect>(true)) {
        if (&effect->game_object() != &game_object()) {
            burst_ = effect;
            break;
        }
    }
    crying_ = anim_ && anim_->get_bool("Cry");
}

void HitFlash::on_trigger_enter(Collider& other) {
    if (other.game_object().compare_tag(Tags::Weapon)) {
        flash();
    }
    // Every report brings the crying state up to date (a status box ends it); a turn to crying
    // during a hit is a defeat.
    const bool crying = anim_ && anim_->get_bool("Cry");
    if (crying && !crying_ && burst_ && other.game_object().compare_tag(Tags::Weapon)) {
        if (burst_->enabled()) {
            burst_->restart();
        } else {
            burst_->set_enabled(true);
        }
    }
    crying_ = crying;
}

void HitFlash::flash() {
    for (MeshRenderer* shape : game_object().get_components<MeshRenderer>()) {
        shape->flash(seconds);
    }
    for (ModelRenderer* model : game_object().get_components<ModelRenderer>()) {
        model->flash(seconds);
    }
}

}  // namespace viza

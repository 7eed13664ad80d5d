#include "game/effects/self_removing_effect.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/render/particle_effect.h"

namespace viza {

void SelfRemovingEffect::describe(TypeInfo<SelfRemovingEffect>& t) {
    t.field("lifetime", &SelfRemovingEffect::lifetime);
}

void SelfRemovingEffect::start() {
    const ParticleEffect* effect = game_object().get_component_in_children<ParticleEffect>();
    duration_ = effect ? effect->duration : lifetime;
    if (!(duration_ > 0) || !std::isfinite(duration_)) {
        engine().log().error("SelfRemovingEffect on \"" + object_path(game_object()) +
                             "\": " + (effect ? "the particle effect's duration " : "lifetime ") +
                             std::to_string(duration_) +
                             " is not a positive number of seconds; the effect goes now");
        duration_ = 0;
    }
}

void SelfRemovingEffect::update() {
    age_ += engine().time().delta_time();
    // A bad duration (0 now) goes at the end of the first frame. The slack keeps frame times that
    // add up to the duration from taking one frame more.
    if (age_ + 1e-5 >= duration_) {
        engine().destroy(&game_object());
    }
}

}  // namespace viza

#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

// Destroys its object once its effect has played: after the duration of the ParticleEffect on
// the object (or, failing that, on its first active descendant), or after `lifetime` seconds
// where there is none. The game never removes the effect copies it spawns, so every effect
// template carries one of these, and nothing in a scene grows without bound.
//
// The clock is game time counted from the object's first frame: it stands still while the time
// scale is 0 and while the object is inactive. A looping particle effect is cut off at its
// duration too. The duration is read on the first frame. One that is 0, negative or not finite
// is an error line naming the object, and the object goes after that one frame.
class SelfRemovingEffect : public Behaviour {
public:
    static void describe(TypeInfo<SelfRemovingEffect>& t);

    // Scene data: seconds to live without a particle effect.
    float lifetime = 2.0f;

    // Seconds the object lives in all, as read on its first frame (0 before that).
    float duration() const { return duration_; }
    double age() const { return age_; }

protected:
    void start() override;
    void update() override;

private:
    float duration_ = 0;
    double age_ = 0;  // summed in double: a float sum of frame times falls short of whole seconds
};

}  // namespace viza

#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// A burst of particles at its object, described for the renderer; nothing here draws. Every
// cycle of `duration` seconds starts with `count` particles leaving the object's position
// together, evenly spread over all directions, at `speed`; they fade out together after
// `lifetime` seconds. A looping effect starts a new cycle every `duration`; a plain one plays one
// cycle. Time is game time, so a burst stands still while the time scale is 0.
//
// The effect (re)starts whenever it is enabled: a copy made by instantiate plays from its first
// frame. Values the renderer cannot use draw nothing and are no error here: a count of 0 or less,
// a size, speed or lifetime that is negative or not finite. Objects that remove themselves after
// the effect read `duration` (see the game's effect behaviours).
class ParticleEffect : public Behaviour {
public:
    static void describe(TypeInfo<ParticleEffect>& t);

    float duration = 1.0f;  // seconds of one cycle
    bool looping = false;
    int count = 20;         // particles per cycle
    Color color;            // of every particle; alpha is the renderer's to fade
    float size = 0.1f;      // metres across one particle
    float speed = 2.0f;     // metres per second, outward from the object
    float lifetime = 0.5f;  // seconds a particle lives

    // Game seconds since the effect was last enabled (or restarted).
    double elapsed() const;
    // Seconds into the current cycle: `elapsed()` for a plain effect, the time since the last
    // cycle began for a looping one.
    double cycle_age() const;
    // Particles are in the air now: the current cycle's are younger than `lifetime`, and a plain
    // effect has not ended (an effect that is not active and enabled shows nothing).
    bool particles_alive() const;
    // The direction (unit length) of particle `index` of `count` (a Fibonacci sphere: even and
    // the same on every run). Index outside 0..count-1 gives straight up.
    static Vec3 direction(int index, int count);
    // Where particle `index` is now, in world space.
    Vec3 particle_position(int index) const;

    // Starts again from now, as if just enabled.
    void restart();

protected:
    void on_enable() override { restart(); }

private:
    double started_at_ = 0;
};

}  // namespace viza

/*
 * Works out the state of a burst from the game clock whenever it is asked. The start time is the
 * only thing remembered between calls: age, liveness and positions are derived from it, so nothing
 * has to be advanced each frame.
 */
#include "engine/render/particle_effect.h"

#include <cmath>
#include <numbers>

#include "engine/core/engine.h"

namespace viza {

void ParticleEffect::describe(TypeInfo<ParticleEffect>& t) {
    t.field("duration", &ParticleEffect::duration)
        .field("looping", &ParticleEffect::looping)
        .field("count", &ParticleEffect::count)
        .field("color", &ParticleEffect::color)
        .field("size", &ParticleEffect::size)
        .field("speed", &ParticleEffect::speed)
        .field("lifetime", &ParticleEffect::lifetime);
}

void ParticleEffect::restart() {
    started_at_ = engine().time().time();
}

double ParticleEffect::elapsed() const {
    return engine().time().time() - started_at_;
}

double ParticleEffect::cycle_age() const {
    const double age = elapsed();
    if (looping && duration > 0 && std::isfinite(duration)) {
        // With a duration of 2, an elapsed time of 5 gives 1. The guard matters for a duration of
        // 0, where fmod returns NaN.
        return std::fmod(age, static_cast<double>(duration));
    }
    return age;
}

bool ParticleEffect::particles_alive() const {
    // Written as !(lifetime > 0) so that NaN is refused too.
    if (!is_active_and_enabled() || count <= 0 || !(lifetime > 0) || !std::isfinite(lifetime)) {
        return false;
    }
    // The end of the cycle cuts particles off: duration 0.3 with lifetime 0.5 shows nothing from
    // 0.3 s on.
    if (!looping && elapsed() >= duration) {
        return false;
    }
    return cycle_age() < lifetime;
}

Vec3 ParticleEffect::direction(int index, int count) {
    // Past this check count is at least 1, so the division below is never by zero.
    if (index < 0 || index >= count) {
        return vec3::up;
    }
    // Heights evenly spaced from top to bottom, turned by the golden angle each step.
    const double y = 1.0 - (2.0 * index + 1.0) / count;
    const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
    const double a = index * std::numbers::pi * (3.0 - std::sqrt(5.0));
    return {static_cast<float>(r * std::cos(a)), static_cast<float>(y),
            static_cast<float>(r * std::sin(a))};
}

Vec3 ParticleEffect::particle_position(int index) const {
    return transform().position() +
           direction(index, count) * speed * static_cast<float>(cycle_age());
}

}  // namespace viza

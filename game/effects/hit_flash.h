#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class ParticleEffect;

// Hit feedback on a student, visual only: when a drawn weapon's hit volume (a collider tagged
// "Weapon") touches the student, every shape and model of the student's object flashes white for
// `seconds`; when that hit makes the student cry (its animation bool "Cry" turns true, which is
// how the club scripts mark a defeat), the particle burst below the object (a ParticleEffect on a
// child, kept disabled in scene data) plays once. Place it after the club script on the object,
// so it sees the hit's outcome.
//
// Nothing here changes the game: no parameters written, no objects spawned, no timing moved. It
// acts only inside trigger reports, so it costs nothing in frames without hits.
class HitFlash : public Behaviour {
public:
    static void describe(TypeInfo<HitFlash>& t);

    float seconds = 0.12f;

protected:
    void start() override;
    void on_trigger_enter(Collider& other) override;

private:
    void flash();

    Animator* anim_ = nullptr;
    ParticleEffect* burst_ = nullptr;
    bool crying_ = false;
};

}  // namespace viza

#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class TrailRenderer;

// Lets a weapon's blade leave its trail (the TrailRenderer on the same object) only during an
// attack: while the current state of the nearest animation controller above the weapon (the
// character's) has a name starting with `attackPrefix` ("Atk": "Atk1", "Atk2", "Atk3"). Visual
// only: it reads the controller and writes nothing the game reads.
class SlashTrail : public Behaviour {
public:
    static void describe(TypeInfo<SlashTrail>& t);

    std::string attackPrefix = "Atk";

protected:
    void start() override;
    void late_update() override;
    void on_disable() override;

private:
    Animator* anim_ = nullptr;
    TrailRenderer* trail_ = nullptr;
};

}  // namespace viza

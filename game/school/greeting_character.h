#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class Collider;
class GameObject;

// A named character of the school who greets the player: while the player (the collider of the
// object named "Player") is inside the character's trigger volume, the bool "Hello" of the
// character's controller is on, and for as long as the controller is in its state "Hello" the
// character turns to look at her (a full look-at: she may tilt when their heights differ).
// Colliders of any other name are ignored.
//
// The three greeters (AnkoSagaraScript, NagisaIbukiScript, RiruvoUeharaScript) are this; only
// Riruvo also answers a conversation. Fields in order: `Player` (looked up at set-up by name),
// then the private `anim`. Without a controller or a player the character stands still (one
// error line at set-up).
class GreetingCharacter : public Behaviour {
public:
    Ref<GameObject> Player;

protected:
    template <class T>
    static void describe_greeting(TypeInfo<T>& t) {
        t.field("Player", &GreetingCharacter::Player);
    }

    void start() override;
    void update() override;
    void on_trigger_enter(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

    Ref<Animator> anim;
};

}  // namespace viza

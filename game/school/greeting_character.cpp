/*
 * Links the player's presence in the trigger volume to the "Hello" bool, and the controller's
 * "Hello" state to turning towards the player.
 */
#include "game/school/greeting_character.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace viza {

namespace {
const std::int32_t hello_id = Animator::id_of("Hello");
}

void GreetingCharacter::start() {
    anim = game_object().get_component<Animator>();
    Player = engine().find("Player");
    // When both are missing, only the controller is named in the message.
    if (!anim || !Player) {
        engine().log().error(std::string(type_name()) + " on \"" + game_object().name() + "\": " +
                             (anim ? "no object named \"Player\"" : "no animation controller") +
                             "; the character does not greet");
    }
}

void GreetingCharacter::update() {
    Animator* a = anim.get();
    GameObject* player = Player.get();
    // Tests the state, not the bool, so the turning starts when the controller arrives in "Hello"
    // and goes on after the bool is off until the state is left.
    if (a && player && a->is_in_state("Hello")) {
        transform().look_at(player->transform().position());
    }
}

void GreetingCharacter::on_trigger_enter(Collider& other) {
    if (anim && other.game_object().name() == "Player") {
        anim->set_bool(hello_id, true);
    }
}

void GreetingCharacter::on_trigger_exit(Collider& other) {
    if (anim && other.game_object().name() == "Player") {
        anim->set_bool(hello_id, false);
    }
}

}  // namespace viza

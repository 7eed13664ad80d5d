/*
 * Translates the trigger events of "NPC" colliders into the door's "Open" bool through the
 * door_open helpers.
 */
#include "game/school/door_script.h"

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "game/common/tags.h"
#include "game/school/door_open.h"

namespace viza {

// The handle may stay empty; door_open::set accepts that, so the handlers need no check.
void DoorScript::start() {
    anim = door_open::controller_of(*this);
}

void DoorScript::on_trigger_stay(Collider& other) {
    if (other.game_object().compare_tag(Tags::NPC)) {
        door_open::set(anim, true);
    }
}

void DoorScript::on_trigger_exit(Collider& other) {
    if (other.game_object().compare_tag(Tags::NPC)) {
        door_open::set(anim, false);
    }
}

}  // namespace viza

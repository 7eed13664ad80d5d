/*
 * Turns trigger contacts into the door's open state: start fetches the animator, stay opens, exit
 * closes, and both handlers ignore colliders belonging to the door itself.
 */
#include "game/school/class_room_door_script.h"

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "game/school/door_open.h"

namespace viza {

void ClassRoomDoorScript::start() {
    anim = door_open::controller_of(*this);
}

void ClassRoomDoorScript::on_trigger_stay(Collider& other) {
    if (!door_open::is_part_of_door(*this, other)) {
        door_open::set(anim, true);
    }
}

void ClassRoomDoorScript::on_trigger_exit(Collider& other) {
    if (!door_open::is_part_of_door(*this, other)) {
        door_open::set(anim, false);
    }
}

}  // namespace viza

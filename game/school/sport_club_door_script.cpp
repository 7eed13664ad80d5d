/*
 * Turns trigger reports into open and shut for one door. start finds the player's controller and
 * the door's animator; the trigger methods then decide, opening by name and respect and closing by
 * name alone.
 */
#include "game/school/sport_club_door_script.h"

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/player/viza_controller.h"
#include "game/school/door_open.h"

namespace viza {

void SportClubDoorScript::describe(TypeInfo<SportClubDoorScript>& t) {
    t.field("Player", &SportClubDoorScript::Player);
}

void SportClubDoorScript::start() {
    Player = engine().find("Player");
    vizaScript = Player ? Player->get_component<VizaController>() : nullptr;
    if (!vizaScript) {
        engine().log().error("sport club door \"" + game_object().name() +
                             "\": no \"Player\" with a VizaController; the door stays shut");
    }
    anim = door_open::controller_of(*this);
}

void SportClubDoorScript::on_trigger_enter(Collider& other) {
    // vizaScript is tested before its respect is read, so a missing controller just leaves the
    // door as it is.
    if (other.game_object().name() == "Player" && vizaScript &&
        vizaScript->sportClubRespect >= respect_needed) {
        door_open::set(anim, true);
    }
}

void SportClubDoorScript::on_trigger_exit(Collider& other) {
    if (other.game_object().name() == "Player") {
        door_open::set(anim, false);
    }
}

}  // namespace viza

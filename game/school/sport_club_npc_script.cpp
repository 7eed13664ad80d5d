/*
 * Gives the ClubStudent template what is particular to the sport club: its rules, and the fields
 * and operations that can be reached by name.
 */
#include "game/school/sport_club_npc_script.h"

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"

namespace viza {

// The values are matched to ClubRules by position, and four neighbouring ones are booleans, so a
// swapped pair still compiles.
const ClubRules SportClubNPCScript::rules = {
    "sport club", 1, true, false, false, true, &VizaController::callSportRespect};

void SportClubNPCScript::describe(TypeInfo<SportClubNPCScript>& t) {
    t.field("points", &SportClubNPCScript::points)
        .field("Health", &SportClubNPCScript::Health)
        .field("Player", &SportClubNPCScript::Player)
        .field("CountmMnager", &SportClubNPCScript::CountmMnager)
        .field("effectToPlay", &SportClubNPCScript::effectToPlay)
        .field("instancePlace", &SportClubNPCScript::instancePlace)
        .field("Weapon", &SportClubNPCScript::Weapon)
        .operation("StartPlayerAnimation", &SportClubNPCScript::StartPlayerAnimation)
        .operation("StartSound", &SportClubNPCScript::StartSound);
}

}  // namespace viza

/*
 * Supplies what sets this student apart from the ClubStudent template it derives from: its rules
 * record and the names under which its fields and operation are registered.
 */
#include "game/school/bikini_club_npc_script.h"

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"

namespace viza {

// Filled by position, so the values must keep the order of ClubRules' members. The last is a
// pointer to a VizaController member, not tied to any particular player object.
const ClubRules BikiniClubNPCScript::rules = {
    "bikini club", 2, true, false, true, false, &VizaController::callBikiniRespect};

void BikiniClubNPCScript::describe(TypeInfo<BikiniClubNPCScript>& t) {
    t.field("points", &BikiniClubNPCScript::points)
        .field("Health", &BikiniClubNPCScript::Health)
        .field("Player", &BikiniClubNPCScript::Player)
        .field("CountmMnager", &BikiniClubNPCScript::CountmMnager)
        .field("effectToPlay", &BikiniClubNPCScript::effectToPlay)
        .field("instancePlace", &BikiniClubNPCScript::instancePlace)
        .field("Weapon", &BikiniClubNPCScript::Weapon)
        .operation("StartPlayerAnimation", &BikiniClubNPCScript::StartPlayerAnimation);
}

}  // namespace viza

/*
 * Supplies the nerd's rule values and field registration; the behaviour itself comes from
 * ClubStudent.
 */
#include "game/school/nerd_npc_script.h"

#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/player/viza_controller.h"
#include "game/progress/points_script.h"

namespace viza {

// The values follow the field order of ClubRules. With first_hurting_weapon 0, indices 0 to 3
// hurt, while an unknown name gives -1 and does not.
const ClubRules NerdNPCScript::rules = {
    "nerd", 0, false, true, true, true, &VizaController::callNerdRespect};

void NerdNPCScript::describe(TypeInfo<NerdNPCScript>& t) {
    t.field("points", &NerdNPCScript::points)
        .field("Health", &NerdNPCScript::Health)
        .field("Player", &NerdNPCScript::Player)
        .field("Weapon", &NerdNPCScript::Weapon)
        .field("effectToPlay", &NerdNPCScript::effectToPlay)
        .field("instancePlace", &NerdNPCScript::instancePlace)
        .field("CountmMnager", &NerdNPCScript::CountmMnager);
}

}  // namespace viza

#include "game/school/vaduzo_script.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"

namespace viza {

void VaduzoScript::describe(TypeInfo<VaduzoScript>& t) {
    t.field("Player", &VaduzoScript::Player);
}

void VaduzoScript::start() {
    Player = engine().find("Player");
}

void VaduzoScript::on_trigger_stay(Collider& other) {
    GameObject& who = other.game_object();
    if (who.name() == "Player") {
        // The collider's own object is the player; `Player` may not be set yet when a trigger
        // report comes before the first frame.
        transform().look_at(who.transform().position());
    }
}

}  // namespace viza

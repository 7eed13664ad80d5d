/*
 * Removes the pickup's whole object, not just this behaviour, when a "Player" collider enters.
 */
#include "game/school/quest_pickup.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/common/tags.h"

namespace viza {

void QuestPickup::on_trigger_enter(Collider& other) {
    if (other.game_object().compare_tag(Tags::Player)) {
        engine().destroy(&game_object());
    }
}

}  // namespace viza

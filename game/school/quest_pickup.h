#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class Collider;

// An item in the school that goes when the player touches it ("QuestPickup"): a collider tagged
// "Player" entering its volume destroys the pickup's object. Nothing is counted or saved; any
// other collider leaves it in place. No fields.
class QuestPickup : public Behaviour {
protected:
    void on_trigger_enter(Collider& other) override;
};

}  // namespace viza

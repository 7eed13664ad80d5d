#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"

namespace viza {

// On the HUD's message window ("window"): its close button calls PressClose, which hides the
// window until the next ShowWindow of the player controller opens it again.
class MessageWindowScript : public Behaviour {
public:
    static void describe(TypeInfo<MessageWindowScript>& t) {
        t.operation("PressClose", &MessageWindowScript::PressClose);
    }
    void PressClose() { game_object().set_active(false); }
};

}  // namespace viza

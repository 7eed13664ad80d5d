#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class SenseiScript;

// The game-over panel's way to play on ("ContinueScript", on the panel; its "continue" button
// calls PressContinue). It offers a rewarded ad in the ad bridge's reward dialog with `dialog`;
// when the reward is granted, the teacher's RemoveWarnings clears the warnings, resumes game
// time and puts the player back ("1/3"). Declining or a failed ad leaves the game over; the
// panel's button back to the main menu still works.
//
// `Sensei` is the teacher; unset, the first SenseiScript of the scene is taken at the press.
// Without an ad bridge or a teacher the press does nothing but write an error line.
class ContinueScript : public Behaviour {
public:
    static void describe(TypeInfo<ContinueScript>& t);

    std::string dialog = "观看广告免费复活";  // "watch an ad to revive for free"
    Ref<SenseiScript> Sensei;

    void PressContinue();
};

}  // namespace viza

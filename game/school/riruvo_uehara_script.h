#pragma once

#include "game/school/greeting_character.h"

namespace viza {

// Riruvo Uehara greets the player who comes near (see GreetingCharacter) and answers the start of
// a conversation: her greeting stops (it comes back only when the player leaves and enters her
// zone again) and the player turns to look at her.
class RiruvoUeharaScript : public GreetingCharacter {
public:
    static void describe(TypeInfo<RiruvoUeharaScript>& t);

    void OnConversationStart();
};

}  // namespace viza

#pragma once

#include "game/school/greeting_character.h"

namespace viza {

// Anko Sagara greets the player who comes near (see GreetingCharacter); no conversation of her own.
class AnkoSagaraScript : public GreetingCharacter {
public:
    static void describe(TypeInfo<AnkoSagaraScript>& t) { describe_greeting(t); }
};

}  // namespace viza

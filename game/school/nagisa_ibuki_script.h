#pragma once

#include "game/school/greeting_character.h"

namespace viza {

// Nagisa Ibuki greets the player who comes near (see GreetingCharacter); no conversation of her
// own.
class NagisaIbukiScript : public GreetingCharacter {
public:
    static void describe(TypeInfo<NagisaIbukiScript>& t) { describe_greeting(t); }
};

}  // namespace viza

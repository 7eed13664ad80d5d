#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

class Text;

// A running credit count shown on a standard UI text element. Lives and dies with its object;
// nothing is saved.
class CreditsManager : public Behaviour {
public:
    static void describe(TypeInfo<CreditsManager>& t);

    // Scene data: the starting count (default 0) and where it is shown.
    std::int32_t credits = 0;
    Ref<Text> creditsText;

    // Adds `amount` with its fractional part dropped (toward zero: 2.9 adds 2, -1.5 takes 1),
    // then shows "Credits: N". An amount that is not finite, or a sum that leaves the 32-bit
    // range, changes nothing and is an error line. An unset `creditsText` is an error line; the
    // count still changes.
    void AddCredits(double amount);
};

}  // namespace viza

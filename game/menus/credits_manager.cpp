#include "game/menus/credits_manager.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/standard_ui.h"

namespace viza {

void CreditsManager::describe(TypeInfo<CreditsManager>& t) {
    t.field("credits", &CreditsManager::credits)
        .field("creditsText", &CreditsManager::creditsText)
        .operation("AddCredits", &CreditsManager::AddCredits);
}

void CreditsManager::AddCredits(double amount) {
    // An int32 plus a truncated double is either exact or far outside the int32 range, so the
    // range test below never misjudges a sum near the limits.
    const double sum = static_cast<double>(credits) + std::trunc(amount);
    if (!std::isfinite(amount) || sum < std::numeric_limits<std::int32_t>::min() ||
        sum > std::numeric_limits<std::int32_t>::max()) {
        engine().log().error("CreditsManager on \"" + object_path(game_object()) +
                             "\": cannot add " + std::to_string(amount) + " to " +
                             std::to_string(credits) + " credits; the count stays");
        return;
    }
    credits = static_cast<std::int32_t>(sum);
    if (Text* text = creditsText.get()) {
        text->set_text("Credits: " + std::to_string(credits));
    } else {
        engine().log().error("CreditsManager on \"" + object_path(game_object()) +
                             "\": creditsText is not set; " + std::to_string(credits) +
                             " credits are not shown");
    }
}

}  // namespace viza

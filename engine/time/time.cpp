/*
 * Guards the time scale: NaN would slip past the sign test alone, hence isfinite.
 */
#include "engine/time/time.h"

#include <cmath>

namespace viza {

bool Time::set_time_scale(float scale) {
    if (!std::isfinite(scale) || scale < 0) {
        return false;
    }
    time_scale_ = scale;
    return true;
}

}  // namespace viza

#include "engine/time/time.h"

#include <algorithm>
#include <cmath>

namespace viza {

bool Time::set_time_scale(float scale) {
    if (!std::isfinite(scale) || scale < 0) {
        return false;
    }
    time_scale_ = std::min(scale, max_time_scale);
    return true;
}

}  // namespace viza

/*
 * Times frames with steady_clock, which never runs backwards, so no tick is negative.
 */
#include "engine/time/clock.h"

namespace viza {

double SystemClock::tick() {
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    return seconds;
}

}  // namespace viza

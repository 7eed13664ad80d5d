#pragma once

#include <cmath>

namespace viza {

// A whitening that fades over a stretch of game time (a shape's or a model's hit feedback):
// fully white when started, back to the own colour `seconds` later. Times are the engine's game
// time; a stretch that is not a positive finite number shows nothing.
class Flash {
public:
    void start(double now, double seconds) {
        start_ = now;
        seconds_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    }

    // How white the drawing is at `now`, 0 to 1.
    float amount(double now) const {
        if (seconds_ <= 0) {
            return 0.0f;
        }
        const double age = now - start_;
        if (age < 0 || age >= seconds_) {
            return 0.0f;
        }
        return static_cast<float>(1.0 - age / seconds_);
    }

private:
    double start_ = 0;
    double seconds_ = 0;
};

}  // namespace viza

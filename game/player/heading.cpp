#include "game/player/heading.h"

#include <algorithm>
#include <cmath>

#include "engine/math/trig.h"

namespace viza::heading {

namespace {
constexpr double rad_to_deg = 57.29577951308232;
}

float sign(float x) {
    return x < 0 ? -1.0f : 1.0f;
}

float angle(Vec2 u, Vec2 v) {
    const double uu = double(u.x) * u.x + double(u.y) * u.y;
    const double vv = double(v.x) * v.x + double(v.y) * v.y;
    const double root = std::sqrt(uu * vv);
    if (root < 1e-15) {
        return 0;
    }
    const double dot = double(u.x) * v.x + double(u.y) * v.y;
    return static_cast<float>(math::acos(std::clamp(dot / root, -1.0, 1.0)) * rad_to_deg);
}

float stick_angle(Vec2 d) {
    return sign(glm::dot(d, Vec2{-1, 0})) * angle(d, Vec2{0, -1});
}

float body_angle(Vec2 B, Vec2 F, Vec2 R) {
    return sign(glm::dot(B, -R)) * angle(B, F);
}

float turn(Vec2 d, Vec2 F, Vec2 R, Vec2 B) {
    // Without this test a resting stick would still give body_angle, turning the player towards
    // the view.
    if (glm::dot(d, d) < 1e-10f) {
        return 0;
    }
    // A stick angle of 170 and a body angle of 60 make 230, corrected to -130, the shorter way
    // round.
    float t = stick_angle(d) + body_angle(B, F, R);
    if (t < -180) {
        t += 360;
    } else if (t > 180) {
        t -= 360;
    }
    return t;
}

}  // namespace viza::heading

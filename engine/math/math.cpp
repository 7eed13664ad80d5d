#include "engine/math/math.h"

#include "engine/math/trig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace viza::math {

namespace {

float to_degrees(float radians) {
    return glm::degrees(radians);
}
float to_radians(float degrees) {
    return glm::radians(degrees);
}

// Below this cosine of the pitch (about 0.0006 degrees from straight up or down) yaw and roll
// cannot be told apart in float precision; euler() at exactly +-90 lands within about 1e-6.
constexpr float gimbal_cos = 1e-5f;

// glm's angleAxis and slerp with the engine's own sin, cos and acos, which give the same bits on
// every machine.
Quat turn(float radians, Vec3 unit_axis) {
    const float half = radians * 0.5f;
    return Quat(math::cos(half), unit_axis * math::sin(half));
}

float mix(float a, float b, float t) {
    return a * (1.0f - t) + b * t;
}

Quat slerp_unclamped(const Quat& a, const Quat& b, float t) {
    Quat z = b;
    float cos_theta = glm::dot(a, b);
    if (cos_theta < 0.0f) {
        z = -b;
        cos_theta = -cos_theta;
    }
    if (cos_theta > 1.0f - std::numeric_limits<float>::epsilon()) {
        return Quat(mix(a.w, z.w, t), mix(a.x, z.x, t), mix(a.y, z.y, t), mix(a.z, z.z, t));
    }
    const float theta = math::acos(cos_theta);
    return (math::sin((1.0f - t) * theta) * a + math::sin(t * theta) * z) / math::sin(theta);
}

}  // namespace

Quat identity() {
    return Quat(1.0f, Vec3(0.0f));
}

Quat euler(Vec3 degrees) {
    return euler(degrees.x, degrees.y, degrees.z);
}

Quat euler(float pitch, float yaw, float roll) {
    return turn(to_radians(yaw), vec3::up) * turn(to_radians(pitch), vec3::right) *
           turn(to_radians(roll), vec3::forward);
}

Vec3 euler_angles(const Quat& q) {
    if (glm::length(q) < epsilon) {
        return vec3::zero;
    }
    const Quat n = glm::normalize(q);
    // Roll leaves forward where it is, so q * forward = (sin yaw cos pitch, -sin pitch,
    // cos yaw cos pitch). atan2 against the horizontal length stays accurate near +-90 where asin
    // would not.
    const Vec3 f = n * vec3::forward;
    const float horizontal = std::sqrt(f.x * f.x + f.z * f.z);
    const float pitch = math::atan2(-f.y, horizontal);
    if (horizontal <= gimbal_cos) {
        // Yaw and roll share an axis here. With roll taken as 0, q * right = (cos yaw, 0, -sin yaw)
        // at either pole.
        const Vec3 r = n * vec3::right;
        return {normalize_angle(to_degrees(pitch)),
                normalize_angle(to_degrees(math::atan2(-r.z, r.x))), 0.0f};
    }
    const float yaw = math::atan2(f.x, f.z);
    // Roll from what is left once yaw and pitch are undone, rather than from the matrix: close to
    // the poles yaw is poorly conditioned, and a roll taken from the remainder absorbs its error so
    // euler() of the result still reproduces q.
    const Quat rest = glm::conjugate(turn(yaw, vec3::up) * turn(pitch, vec3::right)) * n;
    const float roll = 2.0f * math::atan2(rest.z, rest.w);
    return {normalize_angle(to_degrees(pitch)), normalize_angle(to_degrees(yaw)),
            normalize_angle(to_degrees(roll))};
}

Quat angle_axis(float degrees, Vec3 axis) {
    const Vec3 n = normalized(axis);
    if (n == vec3::zero) {
        return identity();
    }
    return turn(to_radians(degrees), n);
}

Quat from_to_rotation(Vec3 from, Vec3 to) {
    const Vec3 a = normalized(from);
    const Vec3 b = normalized(to);
    if (a == vec3::zero || b == vec3::zero) {
        return identity();
    }
    const float d = glm::dot(a, b);
    if (d < -1.0f + 1e-6f) {
        Vec3 axis = normalized(project_on_plane(vec3::up, a));
        if (axis == vec3::zero) {
            axis = normalized(project_on_plane(vec3::right, a));
        }
        return Quat(0.0f, axis);
    }
    // Half-way quaternion: (1 + cos, sin * axis) normalizes to the half angle without trig.
    return glm::normalize(Quat(1.0f + d, glm::cross(a, b)));
}

Quat look_rotation(Vec3 forward, Vec3 up) {
    const Vec3 f = normalized(forward);
    if (f == vec3::zero) {
        return identity();
    }
    const Vec3 r = normalized(glm::cross(up, f));
    if (r == vec3::zero) {
        return from_to_rotation(vec3::forward, f);
    }
    const Vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
    const float total = angle(from, to);
    const float step = std::max(max_degrees, 0.0f);
    if (total <= step) {
        return to;
    }
    return slerp(from, to, step / total);
}

Quat slerp(const Quat& a, const Quat& b, float t) {
    // The slerp flips b onto a's hemisphere, so this takes the shortest arc.
    return glm::normalize(slerp_unclamped(a, b, clamp01(t)));
}

float angle(const Quat& a, const Quat& b) {
    // atan2 of the relative rotation's parts is exact near 0 where acos(dot) loses ~0.05 degrees.
    const Quat rel = glm::conjugate(a) * b;
    const float s = glm::length(Vec3(rel.x, rel.y, rel.z));
    return to_degrees(2.0f * math::atan2(s, std::abs(rel.w)));
}

Vec3 move_towards(Vec3 current, Vec3 target, float max_delta) {
    const Vec3 diff = target - current;
    const float dist = glm::length(diff);
    const float step = std::max(max_delta, 0.0f);
    if (dist <= step || dist == 0.0f) {
        return target;
    }
    return current + diff * (step / dist);
}

float move_towards(float current, float target, float max_delta) {
    const float step = std::max(max_delta, 0.0f);
    if (std::abs(target - current) <= step) {
        return target;
    }
    return current + sign(target - current) * step;
}

Vec3 clamp_magnitude(Vec3 v, float max_length) {
    const float len = glm::length(v);
    const float max = std::max(max_length, 0.0f);
    if (len <= max) {
        return v;
    }
    return v * (max / len);
}

float angle(Vec3 from, Vec3 to) {
    if (glm::length(from) < epsilon || glm::length(to) < epsilon) {
        return 0.0f;
    }
    // atan2(|a x b|, a . b) keeps full precision at 0 and 180 where acos does not.
    return to_degrees(math::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)));
}

float signed_angle(Vec3 from, Vec3 to, Vec3 axis) {
    return angle(from, to) * sign(glm::dot(axis, glm::cross(from, to)));
}

float sign(float f) {
    return f < 0.0f ? -1.0f : 1.0f;
}

float normalize_angle(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) {
        a += 360.0f;
    }
    // A tiny negative input rounds up to exactly 360 after the addition.
    return a >= 360.0f ? 0.0f : a;
}

float delta_angle(float current, float target) {
    const float d = normalize_angle(target - current);
    return d > 180.0f ? d - 360.0f : d;
}

float clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}

float clamp01(float v) {
    return clamp(v, 0.0f, 1.0f);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}

Vec3 lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * clamp01(t);
}

float inverse_lerp(float a, float b, float v) {
    if (a == b) {
        return 0.0f;
    }
    return clamp01((v - a) / (b - a));
}

float magnitude(Vec3 v) {
    return glm::length(v);
}

Vec3 normalized(Vec3 v) {
    const float len = glm::length(v);
    return len < epsilon ? vec3::zero : v / len;
}

Vec3 project_on_plane(Vec3 v, Vec3 normal) {
    const float len2 = glm::dot(normal, normal);
    if (len2 < epsilon * epsilon) {
        return v;
    }
    return v - normal * (glm::dot(v, normal) / len2);
}

bool approx(float a, float b, float tol) {
    return std::abs(a - b) <= tol;
}

bool approx(Vec3 a, Vec3 b, float tol) {
    return glm::length(a - b) <= tol;
}

}  // namespace viza::math

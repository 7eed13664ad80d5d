#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// The engine's vector, rotation and angle helpers. Axes: x to the right, y up, z forward. Angles
// are in degrees everywhere in this header. Rotations apply to vectors as `q * v`; combining
// `a * b` applies b first, so multiplying on the right rotates about the object's own (local)
// axes and multiplying on the left rotates about the world's axes.
namespace viza {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

// Straight (not premultiplied) colour, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

namespace vec3 {
inline constexpr Vec3 zero{0, 0, 0}, one{1, 1, 1}, forward{0, 0, 1}, back{0, 0, -1}, up{0, 1, 0},
    down{0, -1, 0}, right{1, 0, 0}, left{-1, 0, 0};
}  // namespace vec3

namespace math {

// Below this length a vector counts as zero (no direction).
inline constexpr float epsilon = 1e-5f;

Quat identity();

// A rotation from (pitch, yaw, roll) = (x, y, z) in degrees: roll about z first, then pitch about
// x, then yaw about y, all about world axes (q = yaw * pitch * roll). Positive yaw turns right
// seen from above (forward to right), positive pitch looks down (forward to down), positive roll
// takes right to up.
Quat euler(Vec3 degrees);
Quat euler(float pitch, float yaw, float roll);

// The (pitch, yaw, roll) that euler() turns back into q (q need not be normalized), each in
// [0, 360). Pitch always reads back within 0..90 or 270..360, so euler(180, 0, 0) reads back as
// (0, 180, 180): the same rotation, other angles. Looking straight up or down (pitch 90 or 270),
// yaw and roll turn about the same axis; the whole turn is then reported as yaw and roll is 0.
Vec3 euler_angles(const Quat& q);

// Turns by degrees about axis (any length). A near-zero axis gives the identity.
Quat angle_axis(float degrees, Vec3 axis);

// The shortest-arc rotation taking the direction of from to the direction of to. Opposite
// directions turn 180 degrees about an axis perpendicular to from (about up where it can).
// Either vector near zero gives the identity.
Quat from_to_rotation(Vec3 from, Vec3 to);

// A rotation whose forward points along forward and whose up is as close to up as it can be (up
// need not be perpendicular or unit). forward near zero gives the identity. forward parallel to
// up (or up near zero) has no preferred roll: the result is the shortest arc from world forward
// to forward, still facing forward.
Quat look_rotation(Vec3 forward, Vec3 up = vec3::up);

// Turns from towards to by at most max_degrees along the shortest arc; never passes to. A
// negative max_degrees counts as 0.
Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees);

// Shortest-arc spherical interpolation; t is clamped to [0, 1]. The result is normalized.
Quat slerp(const Quat& a, const Quat& b, float t);

// The angle of the rotation taking a to b, 0..180 degrees (q and -q are the same rotation).
float angle(const Quat& a, const Quat& b);

// Moves current towards target by at most max_delta; never overshoots. A negative max_delta
// counts as 0.
Vec3 move_towards(Vec3 current, Vec3 target, float max_delta);
float move_towards(float current, float target, float max_delta);

// v shortened to at most max_length, direction kept; never lengthened. A negative max_length
// counts as 0.
Vec3 clamp_magnitude(Vec3 v, float max_length);

// Unsigned angle between the two directions, 0..180 degrees; 0 when either is near zero.
float angle(Vec3 from, Vec3 to);

// angle(from, to) with the sign of the turn about axis: positive when, seen from the axis' tip,
// the turn is clockwise, so signed_angle(forward, right, up) == +90. Range (-180, 180]; exactly
// opposite directions give +180.
float signed_angle(Vec3 from, Vec3 to, Vec3 axis);

// +1 for 0 (either sign) and positive numbers, -1 for negative ones.
float sign(float f);

// degrees wrapped into [0, 360).
float normalize_angle(float degrees);

// The shortest turn from current to target, in (-180, 180]: delta_angle(350, 10) == 20.
float delta_angle(float current, float target);

// v limited to [lo, hi]; expects lo <= hi (otherwise the result is hi).
float clamp(float v, float lo, float hi);
float clamp01(float v);

// a + (b - a) * t with t clamped to [0, 1].
float lerp(float a, float b, float t);
Vec3 lerp(Vec3 a, Vec3 b, float t);

// Where v lies between a and b as a fraction clamped to [0, 1]; 0 when a == b.
float inverse_lerp(float a, float b, float v);

float magnitude(Vec3 v);

// v scaled to length 1; zero when v is near zero.
Vec3 normalized(Vec3 v);

// v with its component along normal (any length) removed; v itself when normal is near zero.
Vec3 project_on_plane(Vec3 v, Vec3 normal);

// |a - b| <= tol; for vectors the distance between them.
bool approx(float a, float b, float tol = 1e-4f);
bool approx(Vec3 a, Vec3 b, float tol = 1e-4f);

}  // namespace math
}  // namespace viza

#pragma once

#include "engine/math/math.h"

// The player's heading maths, on the ground plane: vectors are (x, z) of world directions, the
// stick's direction is (x, y) of the screen. Angles in degrees, positive to the right (clockwise
// seen from above). Kept apart from the controller so every case can be checked on its own.
namespace viza::heading {

// -1 below zero, +1 otherwise: zero counts as positive, which makes a stick pulled straight down
// a turn to the right rather than no turn at all.
float sign(float x);

// Unsigned angle between u and v, 0 to 180: acos(dot / sqrt(|u|^2 |v|^2)) clamped to [-1, 1];
// 0 when that root is below 1e-15. Computed in double so the threshold means what it says.
float angle(Vec2 u, Vec2 v);

// Angle of the stick's deflection from straight up, positive to the right. `d` is the joystick's
// direction, which points from the thumb back to the press point (the reverse of the deflection).
float stick_angle(Vec2 d);

// Angle from the player's facing `B` to the camera's view direction `F`, positive when the view
// lies to the right of the facing; `R` is the camera's right axis.
float body_angle(Vec2 B, Vec2 F, Vec2 R);

// The signed turn from the current facing to the wanted heading (the view direction turned by
// the stick angle), in [-180, 180]: 0 while the stick is at rest (|d|^2 below 1e-10). The sum of
// the two angles is corrected by one turn at most, since each lies within [-180, 180].
float turn(Vec2 d, Vec2 F, Vec2 R, Vec2 B);

// (x, z) of a world direction.
inline Vec2 ground(Vec3 v) {
    return {v.x, v.z};
}

}  // namespace viza::heading

/*
 * Pins down the signs, orders and edge cases that the math helpers keep for Euler angles,
 * quaternions, vectors and scalar angles, in degrees. Inputs are small enough to work out by hand.
 * Results are compared with a tolerance where rounding is expected, and with EXPECT_EQ where a
 * value has to come out exactly. Rotations go through expect_same_rotation, which looks at what
 * they do to the axes, so a quaternion and its negative pass as equal. The tests share no state.
 */
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace viza {
namespace {

using math::approx;

// Two rotations are the same when they move the three axes to the same places.
void expect_same_rotation(const Quat& a, const Quat& b) {
    for (Vec3 axis : {vec3::forward, vec3::up, vec3::right}) {
        const Vec3 pa = a * axis;
        const Vec3 pb = b * axis;
        EXPECT_TRUE(approx(pa, pb))
            << "axis (" << axis.x << "," << axis.y << "," << axis.z << ") -> (" << pa.x << ","
            << pa.y << "," << pa.z << ") vs (" << pb.x << "," << pb.y << "," << pb.z << ")";
    }
}

struct EulerCase {
    Vec3 in;
    bool exact;  // angles are unambiguous and must read back as `back`
    Vec3 back;
};

// Goes from angles to a quaternion, back to angles, and to a quaternion again. Each case must read
// back inside [0, 360) and rebuild the same rotation. For example {-45, 400, -720} must come back
// as {315, 40, 0}.
TEST(Euler, RoundTripsThroughEulerAngles) {
    const EulerCase cases[] = {
        {{0, 0, 0}, true, {0, 0, 0}},
        {{10, 20, 30}, true, {10, 20, 30}},
        {{-10, -20, -30}, true, {350, 340, 330}},
        {{0, 90, 0}, true, {0, 90, 0}},
        {{0, 180, 0}, true, {0, 180, 0}},
        {{0, 270, 0}, true, {0, 270, 0}},
        {{0, 0, 270}, true, {0, 0, 270}},
        {{-45, 400, -720}, true, {315, 40, 0}},
        {{89.9f, 30, 20}, true, {89.9f, 30, 20}},
        {{89.994f, 259, 82}, false, {}},  // just off the pole, where yaw is ill-conditioned
        {{180, 0, 0}, false, {}},
        {{120, 45, 10}, false, {}},
        {{90, 0, 0}, false, {}},
        {{90, 30, 20}, false, {}},
        {{-90, 45, 10}, false, {}},
        {{270, 200, 300}, false, {}},
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "euler(" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
        const Quat q = math::euler(c.in);
        const Vec3 back = math::euler_angles(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Other triples can describe the same rotation, so not every read-back is fixed: {120, 45,
        // 10} turns the same way as {60, 225, 190}.
        if (c.exact) {
            // 0 and 360 are the same angle; compare the shortest difference.
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(math::delta_angle(back[i], c.back[i]), 0.0f, 0.02f)
                    << "component " << i;
            }
        }
        expect_same_rotation(math::euler(back), q);
    }
}

// At pitch 90, yaw and roll turn about the same world axis, so only their difference counts: (90,
// 30, 20) is the same rotation as (90, 10, 0). The read-back must settle on the form with no roll.
TEST(Euler, GimbalLockReadsBackWithRollZero) {
    const Vec3 back = math::euler_angles(math::euler(90, 30, 20));
    EXPECT_NEAR(back.x, 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(back.z, 0.0f);
}

TEST(Euler, DirectionConventions) {
    EXPECT_TRUE(approx(math::euler(0, 90, 0) * vec3::forward, vec3::right));
    EXPECT_TRUE(approx(math::euler(90, 0, 0) * vec3::forward, vec3::down));
    EXPECT_TRUE(approx(math::euler(0, 0, 90) * vec3::right, vec3::up));
    // The axis need not have unit length, and a zero axis means no turn.
    EXPECT_TRUE(approx(math::angle_axis(90, {0, 2, 0}) * vec3::forward, vec3::right));
    EXPECT_TRUE(approx(math::angle_axis(90, vec3::zero) * vec3::forward, vec3::forward));
}

// The first check tells the orders apart: with yaw first, forward would go to right, and a pitch
// about x would leave it there instead of turning it down.
TEST(Euler, AppliesRollThenPitchThenYawAboutWorldAxes) {
    // Pitch before yaw: forward goes down, then yaw about y leaves it down.
    EXPECT_TRUE(approx(math::euler(90, 90, 0) * vec3::forward, vec3::down));
    // Roll before pitch: right goes up, then pitch turns up to forward.
    EXPECT_TRUE(approx(math::euler(90, 0, 90) * vec3::right, vec3::forward));
    // A local turn multiplies on the right: after yawing 90, a local pitch of 90 still looks down.
    EXPECT_TRUE(approx(math::euler(0, 90, 0) * math::euler(90, 0, 0) * vec3::forward, vec3::down));
}

TEST(LookRotation, FacesForwardAndKeepsUp) {
    const Quat q = math::look_rotation({1, 0, 1});
    EXPECT_TRUE(approx(q * vec3::forward, math::normalized({1, 0, 1})));
    EXPECT_TRUE(approx(q * vec3::up, vec3::up));

    // Tilted forward: no roll, so right stays horizontal and up leans back from world up.
    const Vec3 tilted = math::normalized({1, 1, 0.5f});
    const Quat t = math::look_rotation(tilted);
    EXPECT_TRUE(approx(t * vec3::forward, tilted));
    EXPECT_NEAR((t * vec3::right).y, 0.0f, 1e-5f);
    EXPECT_GT((t * vec3::up).y, 0.0f);

    // Facing back must be a half turn about up, not a flip that leaves up pointing down. The
    // second argument replaces world up.
    EXPECT_TRUE(approx(math::look_rotation(vec3::back) * vec3::up, vec3::up));
    EXPECT_TRUE(approx(math::look_rotation(vec3::forward, vec3::right) * vec3::up, vec3::right));
}

// A zero direction gives the identity. Straight up or down is parallel to the default up, so the
// two do not define a right axis; the result must still be a unit quaternion facing along the
// input, while its roll is left open.
TEST(LookRotation, DegenerateInputs) {
    expect_same_rotation(math::look_rotation(vec3::zero), math::identity());
    for (Vec3 f : {vec3::up, vec3::down, Vec3{0, 3, 0}}) {
        const Quat q = math::look_rotation(f);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        EXPECT_TRUE(approx(q * vec3::forward, math::normalized(f)));
    }
    const Quat q = math::look_rotation(vec3::right, vec3::zero);
    EXPECT_TRUE(approx(q * vec3::forward, vec3::right));
}

// Opposite vectors have a zero cross product, so the axis has to be chosen. Up serves for forward
// and back, but up to down needs another axis, as a turn about up leaves up in place.
TEST(FromToRotation, OppositeDirectionsTurnAboutUp) {
    const Quat q = math::from_to_rotation(vec3::forward, vec3::back);
    EXPECT_TRUE(approx(q * vec3::forward, vec3::back));
    EXPECT_TRUE(approx(q * vec3::up, vec3::up));
    EXPECT_TRUE(approx(math::from_to_rotation(vec3::up, vec3::down) * vec3::up, vec3::down));
}

TEST(QuatAngles, AngleRotateTowardsAndSlerp) {
    const Quat a = math::identity();
    const Quat b = math::euler(0, 90, 0);
    EXPECT_NEAR(math::angle(a, b), 90.0f, 1e-3f);
    EXPECT_NEAR(math::angle(b, -b), 0.0f, 1e-3f);
    EXPECT_NEAR(math::angle(a, math::euler(0, 180, 0)), 180.0f, 1e-3f);
    // Half of 0.01 degrees has a cosine that rounds to 1 in float, so a plain acos of the dot
    // product would give 0 here and miss the tolerance.
    EXPECT_NEAR(math::angle(a, math::euler(0, 0.01f, 0)), 0.01f, 1e-4f);

    EXPECT_NEAR(math::angle(a, math::rotate_towards(a, b, 30)), 30.0f, 1e-3f);
    expect_same_rotation(math::rotate_towards(a, b, 200), b);
    expect_same_rotation(math::rotate_towards(a, b, -10), a);

    EXPECT_NEAR(math::angle(a, math::slerp(a, b, 0.5f)), 45.0f, 1e-3f);
    // Without flipping the sign of -b, the blend would take the long way round and end 135 degrees
    // from a.
    EXPECT_NEAR(math::angle(a, math::slerp(a, -b, 0.5f)), 45.0f, 1e-3f);  // shortest arc
    expect_same_rotation(math::slerp(a, b, 2.0f), b);
    expect_same_rotation(math::slerp(a, b, -1.0f), a);
}

// A step that covers the whole distance lands exactly on the target, hence EXPECT_EQ for the
// vectors; a negative step does not move backwards.
TEST(MoveTowards, NeverOvershoots) {
    EXPECT_FLOAT_EQ(math::move_towards(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(math::move_towards(10.0f, 0.0f, 3.0f), 7.0f);
    EXPECT_FLOAT_EQ(math::move_towards(0.0f, 1.0f, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ(math::move_towards(0.0f, -1.0f, 3.0f), -1.0f);
    EXPECT_FLOAT_EQ(math::move_towards(0.0f, 1.0f, -3.0f), 0.0f);

    EXPECT_TRUE(approx(math::move_towards(vec3::zero, {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_EQ(math::move_towards(vec3::zero, {3, 4, 0}, 5.0f), (Vec3{3, 4, 0}));
    EXPECT_EQ(math::move_towards(vec3::zero, {3, 4, 0}, 100.0f), (Vec3{3, 4, 0}));
    EXPECT_EQ(math::move_towards(vec3::one, vec3::one, 1.0f), vec3::one);
    EXPECT_EQ(math::move_towards(vec3::zero, vec3::one, -1.0f), vec3::zero);
}

// Length 5 cut to 2.5 halves {3, 4, 0}. A vector under the limit comes back unchanged, and a
// negative limit gives zero, not a reversed vector.
TEST(ClampMagnitude, OnlyShortens) {
    EXPECT_TRUE(approx(math::clamp_magnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}));
    EXPECT_EQ(math::clamp_magnitude({0.3f, 0.4f, 0}, 2.5f), (Vec3{0.3f, 0.4f, 0}));
    EXPECT_EQ(math::clamp_magnitude({3, 4, 0}, 0.0f), vec3::zero);
    EXPECT_EQ(math::clamp_magnitude({3, 4, 0}, -1.0f), vec3::zero);
}

TEST(VectorAngles, UnsignedAndSigned) {
    EXPECT_NEAR(math::angle(vec3::forward, {0, 0, 5}), 0.0f, 1e-4f);
    EXPECT_NEAR(math::angle(vec3::forward, vec3::back), 180.0f, 1e-4f);
    EXPECT_NEAR(math::angle({2, 0, 0}, {0, 0, 3}), 90.0f, 1e-4f);
    EXPECT_NEAR(math::angle(vec3::forward, math::euler(0, 0.01f, 0) * vec3::forward), 0.01f, 1e-4f);
    EXPECT_EQ(math::angle(vec3::zero, vec3::forward), 0.0f);
    EXPECT_EQ(math::angle(vec3::forward, {0, 1e-7f, 0}), 0.0f);

    EXPECT_NEAR(math::signed_angle(vec3::forward, vec3::right, vec3::up), 90.0f, 1e-4f);
    EXPECT_NEAR(math::signed_angle(vec3::forward, vec3::left, vec3::up), -90.0f, 1e-4f);
    EXPECT_NEAR(math::signed_angle(vec3::forward, vec3::right, vec3::down), -90.0f, 1e-4f);
    EXPECT_NEAR(math::signed_angle(vec3::forward, vec3::back, vec3::up), 180.0f, 1e-4f);
}

TEST(Scalars, SignAndAngleWrapping) {
    EXPECT_EQ(math::sign(0.0f), 1.0f);
    EXPECT_EQ(math::sign(-0.0f), 1.0f);
    EXPECT_EQ(math::sign(2.0f), 1.0f);
    EXPECT_EQ(math::sign(-2.0f), -1.0f);

    EXPECT_FLOAT_EQ(math::normalize_angle(-90), 270);
    EXPECT_FLOAT_EQ(math::normalize_angle(360), 0);
    EXPECT_FLOAT_EQ(math::normalize_angle(720.5f), 0.5f);
    // Adding 360 to -1e-6 rounds to exactly 360 in float, so wrapping alone would break the
    // half-open range [0, 360).
    const float tiny = math::normalize_angle(-1e-6f);
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);

    // Differences fall in (-180, 180]: 350 to 10 is +20 through zero, and a half turn is +180 both
    // ways.
    EXPECT_FLOAT_EQ(math::delta_angle(350, 10), 20);
    EXPECT_FLOAT_EQ(math::delta_angle(10, 350), -20);
    EXPECT_FLOAT_EQ(math::delta_angle(0, 180), 180);
    EXPECT_FLOAT_EQ(math::delta_angle(180, 0), 180);
    EXPECT_FLOAT_EQ(math::delta_angle(0, 540), 180);
}

TEST(Scalars, LerpClampsAndInverseLerpOfEmptyRange) {
    EXPECT_FLOAT_EQ(math::lerp(2, 4, 0.5f), 3);
    EXPECT_FLOAT_EQ(math::lerp(2, 4, 1.5f), 4);
    EXPECT_FLOAT_EQ(math::lerp(2, 4, -1), 2);
    EXPECT_EQ(math::lerp(vec3::zero, vec3::one, 2.0f), vec3::one);
    EXPECT_FLOAT_EQ(math::inverse_lerp(2, 4, 3), 0.5f);
    // (5 - 4) / (2 - 4) is -0.5, clamped to 0. The empty range below would divide by zero and must
    // give 0 as well.
    EXPECT_FLOAT_EQ(math::inverse_lerp(4, 2, 5), 0);
    EXPECT_FLOAT_EQ(math::inverse_lerp(2, 2, 3), 0);
    EXPECT_FLOAT_EQ(math::clamp(5, 0, 3), 3);
    EXPECT_FLOAT_EQ(math::clamp01(-1), 0);
}

TEST(Vectors, NormalizeAndProject) {
    EXPECT_EQ(math::normalized({0, 1e-7f, 0}), vec3::zero);
    EXPECT_TRUE(approx(math::normalized({0, 0, 3}), vec3::forward));
    EXPECT_TRUE(approx(math::project_on_plane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
    EXPECT_EQ(math::project_on_plane({1, 2, 3}, vec3::zero), (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace viza

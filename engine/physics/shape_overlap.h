#pragma once

#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cstdint>

class btCollisionObject;

namespace viza {

// Whether two colliders' shapes (at their objects' current Bullet poses) overlap or touch. A
// yes or no is all a trigger needs, so no contact points are made: spheres, capsules and boxes
// are each a core (a point, a segment, a box shrunk by Bullet's collision margin) grown by a
// radius, the very shapes Bullet collides, and two overlap when their cores come within the sum
// of the radii. Spheres, capsules and boxes against each other are measured in closed form, so
// GJK is left for the other convex shapes. Meshes meet nothing (they are level geometry).
bool shapes_overlap(const btCollisionObject& a, const btCollisionObject& b);
// The same question answered by GJK for every convex pair: what the closed forms agree with.
bool shapes_overlap_by_gjk(const btCollisionObject& a, const btCollisionObject& b);

// A collider's shape as the overlap test reads it, worked out once from its Bullet object at
// its present pose, so that a collider in several pairs in one step is read once: the answer is
// that of shapes_overlap on the objects, bit for bit.
struct OverlapShape {
    enum class Kind : std::uint8_t { round, box, other };
    Kind kind = Kind::other;
    btScalar radius = 0;               // a round core's radius, a box's margin
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // a round core's segment in world space (a == b: a sphere)
    btVector3 half{0, 0, 0};           // a box core's half extents (without the margin)
    btTransform pose = btTransform::getIdentity();  // a box's
    const btCollisionObject* object = nullptr;
};
// Fills in `s` for the object (only the fields its kind reads).
void overlap_shape(const btCollisionObject& o, OverlapShape& s);
bool shapes_overlap(const OverlapShape& a, const OverlapShape& b);

// Squared distance between segments [p0, p1] and [q0, q1] (either may be a point).
btScalar segment_distance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                           const btVector3& q1);
// Squared distance from segment [a, b] to the box [-half, half] (in the box's own axes); 0 when
// they meet.
btScalar segment_box_distance2(const btVector3& a, const btVector3& b, const btVector3& half);
// Squared distance between the boxes [-ha, ha] at pose `ta` and [-hb, hb] at pose `tb`, when it
// is at most `limit2`; otherwise some number above `limit2`. 0 when they meet.
btScalar box_box_distance2(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                           const btVector3& hb, btScalar limit2);

}  // namespace viza

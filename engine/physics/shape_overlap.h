#pragma once

#include <LinearMath/btVector3.h>

class btCollisionObject;

namespace viza {

// Whether two colliders' shapes (at their objects' current Bullet poses) overlap or touch. A
// yes or no is all a trigger needs, so no contact points are made: spheres, capsules and boxes
// are each a core (a point, a segment, a box shrunk by Bullet's collision margin) grown by a
// radius, the very shapes Bullet collides, and two overlap when their cores come within the sum
// of the radii. Spheres and capsules against each other and against boxes are measured in closed
// form; box against box by the GJK distance of their cores, which needs no penetration depth.
// Meshes meet nothing (they are level geometry).
bool shapes_overlap(const btCollisionObject& a, const btCollisionObject& b);
// The same question answered by GJK for every convex pair: what the closed forms agree with.
bool shapes_overlap_by_gjk(const btCollisionObject& a, const btCollisionObject& b);

// Squared distance between segments [p0, p1] and [q0, q1] (either may be a point).
btScalar segment_distance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                           const btVector3& q1);
// Squared distance from segment [a, b] to the box [-half, half] (in the box's own axes); 0 when
// they meet.
btScalar segment_box_distance2(const btVector3& a, const btVector3& b, const btVector3& half);

}  // namespace viza

#pragma once

class btCollisionObject;

namespace viza {

// Whether two colliders' shapes (at their objects' current Bullet poses) overlap or touch. A
// yes or no is all a trigger needs, so no contact points are made: spheres, capsules and boxes
// are each a core (a point, a segment, a box shrunk by Bullet's collision margin) grown by a
// radius, the very shapes Bullet collides, and two overlap when their cores come within the sum
// of the radii. Spheres against spheres, capsules and boxes are measured directly; other pairs
// by the GJK distance of their cores, which needs no penetration depth. Meshes meet nothing.
bool shapes_overlap(const btCollisionObject& a, const btCollisionObject& b);

}  // namespace viza

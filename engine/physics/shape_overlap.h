#pragma once

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cstddef>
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

// Three coordinates: what a shape record keeps of a point or a direction (a btVector3 carries a
// fourth, unused).
struct Point3 {
    btScalar x = 0, y = 0, z = 0;
};

// A collider's shape as the overlap test reads it, worked out once at its present pose for all
// its tests (a still collider's for many steps): the answer is that of shapes_overlap on the
// objects. A round core's part, all that a capsule against a capsule reads, is the first cache
// line.
struct alignas(64) OverlapShape {
    enum class Kind : std::uint8_t { round, box, other };
    // A round core's segment from `a` to `b` in world space (a == b: a sphere), with d = b - a
    // and dd its squared length.
    Point3 a, b, d;
    btScalar dd = 0;
    btScalar radius = 0;  // a round core's radius, a box's margin
    Kind kind = Kind::other;
    // Which collider (a world's id) and which step it was worked out for: its keeper's to set.
    std::uint32_t id = 0;
    std::uint64_t step = 0;
    btVector3 half{0, 0, 0};                        // a box core's half extents (without margin)
    btTransform pose = btTransform::getIdentity();  // a box's
    const btCollisionObject* object = nullptr;      // what GJK reads for the other shapes
};
static_assert(offsetof(OverlapShape, half) == 64);

// Fills in `s` for the object (only the fields its kind reads).
void overlap_shape(const btCollisionObject& o, OverlapShape& s);
// The same from a shape's makings: a sphere about `centre`; a capsule whose segment runs
// `half_height` either way from `origin` along `along` (its pose's column for its axis); a box of
// `half` (without the margin) at `pose`. The same makings give the same record as overlap_shape,
// to the bit.
void sphere_shape(const btVector3& centre, btScalar radius, OverlapShape& s);
inline void capsule_shape(const btVector3& along, const btVector3& origin, btScalar half_height,
                          btScalar radius, OverlapShape& s);
// Column `axis` of the rotation matrix of `q`, by btMatrix3x3::setRotation's own operations
// (its other two columns are not needed for a capsule).
inline btVector3 rotation_column(const btQuaternion& q, int axis);
void box_shape(const btTransform& pose, const btVector3& half, btScalar margin, OverlapShape& s);
inline bool shapes_overlap(const OverlapShape& a, const OverlapShape& b);

// Squared distance between segments [p0, p1] and [q0, q1] (either may be a point).
btScalar segment_distance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                           const btVector3& q1);
// The same for segments p0 + s d1 and q0 + t d2 (s, t in [0, 1]), given a = |d1|^2 and
// e = |d2|^2.
inline btScalar segment_distance2(const Point3& p0, const Point3& d1, btScalar a, const Point3& q0,
                                  const Point3& d2, btScalar e);
// Squared distance from segment [a, b] to the box [-half, half] (in the box's own axes); 0 when
// they meet.
btScalar segment_box_distance2(const btVector3& a, const btVector3& b, const btVector3& half);
// Squared distance between the boxes [-ha, ha] at pose `ta` and [-hb, hb] at pose `tb`, when it
// is at most `limit2`; otherwise some number above `limit2`. 0 when they meet.
btScalar box_box_distance2(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                           const btVector3& hb, btScalar limit2);

// Whether two shapes that are not both round overlap (see shapes_overlap).
bool mixed_shapes_overlap(const OverlapShape& a, const OverlapShape& b);

inline void capsule_shape(const btVector3& along, const btVector3& origin, btScalar half_height,
                          btScalar radius, OverlapShape& s) {
    // The pose applied to (0, h, 0) and its opposite (for axis y): of the basis's products only
    // the axis's column counts, the others being zeros, so this is that sum to the bit (but for
    // the sign of a zero, which no distance sees).
    const btScalar ux = along.x() * half_height, uy = along.y() * half_height,
                   uz = along.z() * half_height;
    s.kind = OverlapShape::Kind::round;
    s.a = {origin.x() + ux, origin.y() + uy, origin.z() + uz};
    s.b = {origin.x() - ux, origin.y() - uy, origin.z() - uz};
    s.d = {s.b.x - s.a.x, s.b.y - s.a.y, s.b.z - s.a.z};
    s.dd = s.d.x * s.d.x + s.d.y * s.d.y + s.d.z * s.d.z;
    s.radius = radius;
}

inline btVector3 rotation_column(const btQuaternion& q, int axis) {
    const btScalar s = btScalar(2.0) / q.length2();
    const btScalar xs = q.x() * s, ys = q.y() * s, zs = q.z() * s;
    const btScalar wx = q.w() * xs, wy = q.w() * ys, wz = q.w() * zs;
    const btScalar xx = q.x() * xs, xy = q.x() * ys, xz = q.x() * zs;
    const btScalar yy = q.y() * ys, yz = q.y() * zs, zz = q.z() * zs;
    switch (axis) {
        case 0:
            return {btScalar(1.0) - (yy + zz), xy + wz, xz - wy};
        case 1:
            return {xy - wz, btScalar(1.0) - (xx + zz), yz + wx};
        default:
            return {xz + wy, yz - wx, btScalar(1.0) - (xx + yy)};
    }
}

// Inline, since a crowd's tests are nearly all capsules against capsules. Two segments whose
// first ends are within reach of each other overlap whatever the rest of them does (a crowd
// standing together, each the next one's neighbour, is most of what a crowd's pairs are): that
// is settled by the distance of those ends, which is also what the whole measure would give to
// within its rounding.
inline bool shapes_overlap(const OverlapShape& a, const OverlapShape& b) {
    if (a.kind == OverlapShape::Kind::round && b.kind == OverlapShape::Kind::round) {
        const btScalar reach = a.radius + b.radius;
        const btScalar rx = a.a.x - b.a.x, ry = a.a.y - b.a.y, rz = a.a.z - b.a.z;
        return rx * rx + ry * ry + rz * rz <= reach * reach ||
               segment_distance2(a.a, a.d, a.dd, b.a, b.d, b.dd) <= reach * reach;
    }
    return mixed_shapes_overlap(a, b);
}

inline btScalar segment_distance2(const Point3& p0, const Point3& d1, btScalar a, const Point3& q0,
                                  const Point3& d2, btScalar e) {
    // The closest points p0 + s d1 and q0 + t d2: minimise over s, t in [0, 1], clamping one
    // parameter and solving for the other, as the square's corners and edges require. (In plain
    // coordinates, summed in btVector3's order, so that nothing is kept in memory on the way.)
    const auto dot = [](const Point3& u, const Point3& v) {
        return u.x * v.x + u.y * v.y + u.z * v.z;
    };
    const Point3 r{p0.x - q0.x, p0.y - q0.y, p0.z - q0.z};
    const btScalar f = dot(d2, r);
    btScalar s = 0, t = 0;
    if (!(a > 0) && !(e > 0)) {
        return dot(r, r);
    }
    const auto unit = [](btScalar v) { return v < 0 ? btScalar(0) : (v > 1 ? btScalar(1) : v); };
    if (!(a > 0)) {
        t = unit(f / e);
    } else {
        const btScalar c = dot(d1, r);
        if (!(e > 0)) {
            s = unit(-c / a);
        } else {
            const btScalar b = dot(d1, d2);
            const btScalar denom = a * e - b * b;  // >= 0; 0 when parallel
            s = denom > 0 ? unit((b * f - c * e) / denom) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = unit(-c / a);
            } else if (t > 1) {
                t = 1;
                s = unit((b - c) / a);
            }
        }
    }
    const Point3 gap{(p0.x + d1.x * s) - (q0.x + d2.x * t), (p0.y + d1.y * s) - (q0.y + d2.y * t),
                     (p0.z + d1.z * s) - (q0.z + d2.z * t)};
    return dot(gap, gap);
}

}  // namespace viza

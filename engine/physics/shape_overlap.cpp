#include "engine/physics/shape_overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace viza {

namespace {

// The twelve edges of the box [-half, half] after `to` (a pose relative to the box that is
// measured against), as pairs of corners.
template <class Visit>
void box_edges(const btTransform& to, const btVector3& half, Visit&& visit) {
    std::array<btVector3, 8> corner;
    for (int k = 0; k < 8; ++k) {
        corner[static_cast<std::size_t>(k)] =
            to * btVector3((k & 1) ? half.x() : -half.x(), (k & 2) ? half.y() : -half.y(),
                           (k & 4) ? half.z() : -half.z());
    }
    for (int k = 0; k < 8; ++k) {
        for (int bit = 1; bit < 8; bit <<= 1) {
            if (!(k & bit)) {
                visit(corner[static_cast<std::size_t>(k)],
                      corner[static_cast<std::size_t>(k | bit)]);
            }
        }
    }
}

}  // namespace

btScalar segment_distance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                           const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0;
    const auto point = [](const btVector3& v) { return Point3{v.x(), v.y(), v.z()}; };
    return segment_distance2(point(p0), point(d1), d1.length2(), point(q0), point(d2),
                             d2.length2());
}

btScalar segment_box_distance2(const btVector3& a, const btVector3& b, const btVector3& half) {
    // Along the segment p(t) = a + t d the squared distance is the sum over the axes of
    // max(0, |p_i(t)| - half_i)^2: convex, and one quadratic between the values of t where some
    // p_i(t) crosses a face plane. So the minimum is that of a quadratic on each of (at most
    // seven) pieces, each found exactly.
    const btVector3 d = b - a;
    std::array<btScalar, 8> cuts{0, 1};  // 1 stays last: every cut is below it
    int n = 2;
    for (int i = 0; i < 3; ++i) {
        if (d[i] == 0) {
            continue;
        }
        for (const btScalar plane : {-half[i], half[i]}) {
            const btScalar t = (plane - a[i]) / d[i];
            if (t > 0 && t < 1) {
                // Kept in order as they come (at most six).
                int k = n++;
                for (; k > 1 && cuts[static_cast<std::size_t>(k - 1)] > t; --k) {
                    cuts[static_cast<std::size_t>(k)] = cuts[static_cast<std::size_t>(k - 1)];
                }
                cuts[static_cast<std::size_t>(k)] = t;
            }
        }
    }
    btScalar best = BT_LARGE_FLOAT;
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar t0 = cuts[static_cast<std::size_t>(k)];
        const btScalar t1 = cuts[static_cast<std::size_t>(k + 1)];
        const btScalar mid = (t0 + t1) / 2;
        // On this piece each axis is inside its slab (contributes nothing) or beyond one face:
        // the excess there is linear in t, u + v t.
        btScalar qa = 0, qb = 0, qc = 0;  // qa t^2 + qb t + qc
        for (int i = 0; i < 3; ++i) {
            const btScalar at = a[i] + d[i] * mid;
            btScalar u = 0, v = 0;
            if (at > half[i]) {
                u = a[i] - half[i];
                v = d[i];
            } else if (at < -half[i]) {
                u = -half[i] - a[i];
                v = -d[i];
            } else {
                continue;
            }
            qa += v * v;
            qb += 2 * u * v;
            qc += u * u;
        }
        // With no axis beyond a face (qa = 0) the piece lies inside the box: qb = qc = 0.
        const btScalar t = qa > 0 ? std::clamp(-qb / (2 * qa), t0, t1) : t0;
        best = std::min(best, std::max(btScalar(0), (qa * t + qb) * t + qc));
    }
    return best;
}

bool shapes_overlap_by_gjk(const btCollisionObject& a, const btCollisionObject& b) {
    const auto* sa = a.getCollisionShape();
    const auto* sb = b.getCollisionShape();
    if (!sa->isConvex() || !sb->isConvex()) {
        return false;  // meshes are level geometry, which meets no trigger
    }
    const auto* ca = static_cast<const btConvexShape*>(sa);
    const auto* cb = static_cast<const btConvexShape*>(sb);
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = b.getWorldTransform().getOrigin() - a.getWorldTransform().getOrigin();
    if (!btGjkEpaSolver2::Distance(ca, a.getWorldTransform(), cb, b.getWorldTransform(), guess,
                                   r)) {
        return true;  // the cores themselves meet (or touch so closely that GJK gives up)
    }
    return r.distance <= ca->getMargin() + cb->getMargin();
}

btScalar box_box_distance2(const btTransform& ta, const btVector3& ha, const btTransform& tb,
                           const btVector3& hb, btScalar limit2) {
    // Separating axes first: the gap between the boxes' shadows on any unit axis is at most
    // their distance, so a gap beyond the limit on one of the fifteen axes (three faces each,
    // nine edge pairs) settles it, and no gap on any of them means they meet. Between the two
    // (rounded boxes near each other) the distance itself is needed: it is reached on an edge of
    // one box or the other (a corner is on an edge, and where two faces lie flat on each other
    // the overlap's outline has a corner on an edge too), and when the boxes meet an edge of one
    // runs into the other.
    const btMatrix3x3 r = ta.getBasis().transposeTimes(tb.getBasis());  // b's axes in a's frame
    const btVector3 t = ta.invXform(tb.getOrigin());                    // b's centre in a's
    const btScalar limit = std::sqrt(limit2);
    btScalar widest = -BT_LARGE_FLOAT;
    bool every_axis = true;
    const auto axis = [&](const btVector3& l) {
        const btScalar length2 = l.length2();
        if (length2 < btScalar(1e-4)) {
            // Two edges (nearly) parallel: the axis is too short to measure along. For parallel
            // edges the faces' axes stand in for it (seen along the edges, both boxes are
            // rectangles, parted if at all along a side's normal); within a hundredth of a
            // milliradian that holds to a tenth of a millimetre over 10 m. Beyond that the
            // distance itself decides.
            every_axis = every_axis && length2 < btScalar(1e-10);
            return false;
        }
        const btScalar ra =
            ha.x() * std::fabs(l.x()) + ha.y() * std::fabs(l.y()) + ha.z() * std::fabs(l.z());
        const btScalar rb = hb.x() * std::fabs(l.dot(r.getColumn(0))) +
                            hb.y() * std::fabs(l.dot(r.getColumn(1))) +
                            hb.z() * std::fabs(l.dot(r.getColumn(2)));
        const btScalar gap = (std::fabs(l.dot(t)) - ra - rb) / std::sqrt(length2);
        widest = std::max(widest, gap);
        return gap > limit;
    };
    const btVector3 ea[3] = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        if (axis(ea[i]) || axis(r.getColumn(i))) {
            return widest * widest;
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (axis(ea[i].cross(r.getColumn(j)))) {
                return widest * widest;
            }
        }
    }
    if (widest <= 0 && every_axis) {
        return 0;
    }
    btScalar best = BT_LARGE_FLOAT;
    const btTransform b_in_a = ta.inverseTimes(tb);
    box_edges(b_in_a, hb, [&](const btVector3& p, const btVector3& q) {
        best = std::min(best, segment_box_distance2(p, q, ha));
    });
    box_edges(b_in_a.inverse(), ha, [&](const btVector3& p, const btVector3& q) {
        best = std::min(best, segment_box_distance2(p, q, hb));
    });
    return best;
}

void sphere_shape(const btVector3& centre, btScalar radius, OverlapShape& s) {
    s.kind = OverlapShape::Kind::round;
    s.a = s.b = {centre.x(), centre.y(), centre.z()};
    s.d = {0, 0, 0};
    s.dd = 0;
    s.radius = radius;
}

void box_shape(const btTransform& pose, const btVector3& half, btScalar margin, OverlapShape& s) {
    s.kind = OverlapShape::Kind::box;
    s.half = half;
    s.radius = margin;
    s.pose = pose;
}

void overlap_shape(const btCollisionObject& o, OverlapShape& s) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    s.object = &o;
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE:
            sphere_shape(t.getOrigin(), static_cast<const btSphereShape*>(shape)->getRadius(), s);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* capsule = static_cast<const btCapsuleShape*>(shape);
            capsule_shape(t.getBasis().getColumn(capsule->getUpAxis()), t.getOrigin(),
                          capsule->getHalfHeight(), capsule->getRadius(), s);
            break;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            box_shape(t, box->getHalfExtentsWithoutMargin(), box->getMargin(), s);
            break;
        }
        default:
            s.kind = OverlapShape::Kind::other;
            break;
    }
}

bool mixed_shapes_overlap(const OverlapShape& x, const OverlapShape& y) {
    using Kind = OverlapShape::Kind;
    const OverlapShape& a = x.kind == Kind::round ? x : y;
    const OverlapShape& b = x.kind == Kind::round ? y : x;
    const btScalar reach = a.radius + b.radius;
    if (a.kind == Kind::round && b.kind == Kind::round) {
        return segment_distance2(a.a, a.d, a.dd, b.a, b.d, b.dd) <= reach * reach;
    }
    if (a.kind == Kind::round && b.kind == Kind::box) {
        const auto vector = [](const Point3& p) { return btVector3(p.x, p.y, p.z); };
        return segment_box_distance2(b.pose.invXform(vector(a.a)), b.pose.invXform(vector(a.b)),
                                     b.half) <= reach * reach;
    }
    if (a.kind == Kind::box && b.kind == Kind::box) {
        return box_box_distance2(a.pose, a.half, b.pose, b.half, reach * reach) <= reach * reach;
    }
    return shapes_overlap_by_gjk(*a.object, *b.object);
}

bool shapes_overlap(const btCollisionObject& a, const btCollisionObject& b) {
    OverlapShape sa, sb;
    overlap_shape(a, sa);
    overlap_shape(b, sb);
    return shapes_overlap(sa, sb);
}

}  // namespace viza

#include "engine/physics/shape_overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>

namespace viza {

namespace {

// A sphere or a capsule: a point (a == b) or a segment in world space, grown by a radius.
struct Core {
    btVector3 a{0, 0, 0}, b{0, 0, 0};
    btScalar radius = 0;
};

bool is_round(int type) {
    return type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

Core round_core(const btCollisionObject& o) {
    const btCollisionShape* shape = o.getCollisionShape();
    const btTransform& t = o.getWorldTransform();
    Core c;
    if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        c.a = c.b = t.getOrigin();
        c.radius = static_cast<const btSphereShape*>(shape)->getRadius();
    } else {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        btVector3 half(0, 0, 0);
        half[capsule->getUpAxis()] = capsule->getHalfHeight();
        c.a = t * half;
        c.b = t * -half;
        c.radius = capsule->getRadius();
    }
    return c;
}

bool round_meets_box(const Core& c, const btCollisionObject& box_object) {
    const auto* box = static_cast<const btBoxShape*>(box_object.getCollisionShape());
    const btTransform& t = box_object.getWorldTransform();
    const btScalar reach = c.radius + box->getMargin();
    return segment_box_distance2(t.invXform(c.a), t.invXform(c.b),
                                 box->getHalfExtentsWithoutMargin()) <= reach * reach;
}

}  // namespace

btScalar segment_distance2(const btVector3& p0, const btVector3& p1, const btVector3& q0,
                           const btVector3& q1) {
    // The closest points p0 + s d1 and q0 + t d2: minimise over s, t in [0, 1], clamping one
    // parameter and solving for the other, as the square's corners and edges require.
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const btScalar a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    btScalar s = 0, t = 0;
    if (!(a > 0) && !(e > 0)) {
        return r.length2();
    }
    if (!(a > 0)) {
        t = std::clamp(f / e, btScalar(0), btScalar(1));
    } else {
        const btScalar c = d1.dot(r);
        if (!(e > 0)) {
            s = std::clamp(-c / a, btScalar(0), btScalar(1));
        } else {
            const btScalar b = d1.dot(d2);
            const btScalar denom = a * e - b * b;  // >= 0; 0 when parallel
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, btScalar(0), btScalar(1)) : 0;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, btScalar(0), btScalar(1));
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, btScalar(0), btScalar(1));
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length2();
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

bool shapes_overlap(const btCollisionObject& x, const btCollisionObject& y) {
    const btCollisionObject* a = &x;
    const btCollisionObject* b = &y;
    int ta = a->getCollisionShape()->getShapeType();
    int tb = b->getCollisionShape()->getShapeType();
    if (is_round(tb) && !is_round(ta)) {
        std::swap(a, b);
        std::swap(ta, tb);
    }
    if (is_round(ta)) {
        const Core ca = round_core(*a);
        if (is_round(tb)) {
            const Core cb = round_core(*b);
            const btScalar reach = ca.radius + cb.radius;
            return segment_distance2(ca.a, ca.b, cb.a, cb.b) <= reach * reach;
        }
        if (tb == BOX_SHAPE_PROXYTYPE) {
            return round_meets_box(ca, *b);
        }
    }
    return shapes_overlap_by_gjk(*a, *b);
}

}  // namespace viza

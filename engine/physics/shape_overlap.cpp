#include "engine/physics/shape_overlap.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <utility>

namespace viza {

namespace {

struct Core {
    btVector3 a{0, 0, 0}, b{0, 0, 0};  // a point (a == b) or a segment, in world space
    btScalar radius = 0;
};

Core point_core(const btCollisionObject& o) {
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

btVector3 closest_on_segment(const btVector3& p, const btVector3& a, const btVector3& b) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    if (!(len2 > 0)) {
        return a;
    }
    return a + ab * std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
}

}  // namespace

bool shapes_overlap(const btCollisionObject& x, const btCollisionObject& y) {
    const btCollisionObject* a = &x;
    const btCollisionObject* b = &y;
    int ta = a->getCollisionShape()->getShapeType();
    int tb = b->getCollisionShape()->getShapeType();
    if (tb == SPHERE_SHAPE_PROXYTYPE && ta != SPHERE_SHAPE_PROXYTYPE) {
        std::swap(a, b);
        std::swap(ta, tb);
    }
    if (ta == SPHERE_SHAPE_PROXYTYPE) {
        const btVector3 c = a->getWorldTransform().getOrigin();
        const btScalar r = static_cast<const btSphereShape*>(a->getCollisionShape())->getRadius();
        if (tb == SPHERE_SHAPE_PROXYTYPE || tb == CAPSULE_SHAPE_PROXYTYPE) {
            const Core other = point_core(*b);
            const btScalar reach = r + other.radius;
            return (closest_on_segment(c, other.a, other.b) - c).length2() <= reach * reach;
        }
        if (tb == BOX_SHAPE_PROXYTYPE) {
            const auto* box = static_cast<const btBoxShape*>(b->getCollisionShape());
            const btVector3 local = b->getWorldTransform().invXform(c);
            const btVector3 q = local.absolute() - box->getHalfExtentsWithoutMargin();
            const btVector3 out(std::max(q.x(), btScalar(0)), std::max(q.y(), btScalar(0)),
                                std::max(q.z(), btScalar(0)));
            const btScalar reach = r + box->getMargin();
            return out.length2() <= reach * reach;
        }
    }
    const auto* sa = a->getCollisionShape();
    const auto* sb = b->getCollisionShape();
    if (!sa->isConvex() || !sb->isConvex()) {
        return false;  // meshes are level geometry, which meets no trigger
    }
    const auto* ca = static_cast<const btConvexShape*>(sa);
    const auto* cb = static_cast<const btConvexShape*>(sb);
    btGjkEpaSolver2::sResults r;
    const btVector3 guess = b->getWorldTransform().getOrigin() - a->getWorldTransform().getOrigin();
    if (!btGjkEpaSolver2::Distance(ca, a->getWorldTransform(), cb, b->getWorldTransform(), guess,
                                   r)) {
        return true;  // the cores themselves meet (or touch so closely that GJK gives up)
    }
    return r.distance <= ca->getMargin() + cb->getMargin();
}

}  // namespace viza

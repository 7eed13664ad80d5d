// The closed-form overlap tests of round shapes (spheres, capsules) and boxes against each other,
// checked against Bullet's GJK distance on the same shapes.
#include "engine/physics/shape_overlap.h"

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace viza {
namespace {

struct Shape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object = std::make_unique<btCollisionObject>();
    Shape(std::unique_ptr<btCollisionShape> s, const btTransform& at) : shape(std::move(s)) {
        object->setCollisionShape(shape.get());
        object->setWorldTransform(at);
    }
};

btTransform at(btVector3 origin, btQuaternion turn = btQuaternion::getIdentity()) {
    return btTransform(turn, origin);
}
// A capsule of radius r whose segment (the part between the caps' centres) is `length` long,
// along y turned by `turn`.
Shape capsule(btScalar r, btScalar length, const btTransform& t) {
    return {std::make_unique<btCapsuleShape>(r, length), t};
}
Shape sphere(btScalar r, const btTransform& t) {
    return {std::make_unique<btSphereShape>(r), t};
}
// Bullet rounds a box's edges and corners by its 4 cm margin: its core is 0.96 m a half side.
Shape cube(const btTransform& t) {
    return {std::make_unique<btBoxShape>(btVector3(1, 1, 1)), t};
}

const btScalar mm = 0.001f;
const btScalar reach_box = 0.5f + 0.04f;  // capsule radius 0.5 plus the box's margin
const btQuaternion lying_x(btVector3(0, 0, 1), SIMD_HALF_PI);
const btQuaternion lying_z(btVector3(1, 0, 0), SIMD_HALF_PI);

struct Case {
    std::string name;
    Shape a, b;
    bool overlaps;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    const auto both = [&](const std::string& name, auto make_a, auto make_b_at_gap) {
        out.push_back({name + ", 1 mm apart", make_a(), make_b_at_gap(mm), false});
        out.push_back({name + ", 1 mm into", make_a(), make_b_at_gap(-mm), true});
        out.push_back({name + ", touching", make_a(), make_b_at_gap(-1e-5f), true});
    };
    const btVector3 edge(0.96f, 0.96f, 0);
    const btVector3 corner(0.96f, 0.96f, 0.96f);
    const btVector3 edge_out = btVector3(1, 1, 0).normalized();
    const btVector3 corner_out = btVector3(1, 1, 1).normalized();
    // The 2 m cube at the origin against capsules of radius 0.5 with a 1 m segment.
    both(
        "capsule standing beside a face",
        [] {
            return cube(at({0, 0, 0}));
        },
        [](btScalar gap) {
            return capsule(0.5f, 1, at({0.96f + reach_box + gap, 0, 0}));
        });
    both(
        "capsule lying flat on the top face",
        [] {
            return cube(at({0, 0, 0}));
        },
        [](btScalar gap) {
            return capsule(0.5f, 1, at({0.3f, 0.96f + reach_box + gap, 0.2f}, lying_x));
        });
    both(
        "capsule along a rounded edge",
        [] {
            return cube(at({0, 0, 0}));
        },
        [&](btScalar gap) {
            return capsule(0.5f, 1, at(edge + edge_out * (reach_box + gap), lying_z));
        });
    both(
        "capsule's cap at a rounded corner",
        [] {
            return cube(at({0, 0, 0}));
        },
        [&](btScalar gap) {
            // Pointing away from the corner along the diagonal: only its near cap can touch.
            const btQuaternion along(btVector3(0, 1, 0).cross(corner_out),
                                     std::acos(btVector3(0, 1, 0).dot(corner_out)));
            return capsule(0.5f, 1, at(corner + corner_out * (reach_box + gap + 0.5f), along));
        });
    out.push_back({"capsule run through the cube, both ends outside", cube(at({0, 0, 0})),
                   capsule(0.2f, 4, at({0.5f, 0, 0.5f})), true});
    out.push_back({"capsule inside the cube", cube(at({0, 0, 0})),
                   capsule(0.1f, 0.5f, at({0.1f, 0.2f, 0})), true});
    // Capsules against capsules (radii 0.5 and 0.3: 0.8 apart they touch).
    both(
        "parallel capsules side by side",
        [] {
            return capsule(0.5f, 1, at({0, 0, 0}));
        },
        [](btScalar gap) {
            return capsule(0.3f, 1, at({0.8f + gap, 0.4f, 0}));
        });
    both(
        "crossed capsules, one over the other",
        [] {
            return capsule(0.5f, 2, at({0, 0, 0}, lying_x));
        },
        [](btScalar gap) {
            return capsule(0.3f, 2, at({0.4f, 0.8f + gap, 0}, lying_z));
        });
    both(
        "capsules end to end",
        [] {
            return capsule(0.5f, 1, at({0, 0, 0}));
        },
        [](btScalar gap) {
            return capsule(0.3f, 1, at({0, 0.5f + 0.8f + 0.5f + gap, 0}));
        });
    both(
        "a cap against the other's side",
        [] {
            return capsule(0.5f, 2, at({0, 0, 0}));
        },
        [](btScalar gap) {
            return capsule(0.3f, 1, at({0.8f + 0.5f + gap, 0.2f, 0}, lying_x));
        });
    both(
        "sphere beside a capsule's side",
        [] {
            return capsule(0.5f, 2, at({0, 0, 0}));
        },
        [](btScalar gap) {
            return sphere(0.3f, at({0, 0.7f, 0.8f + gap}));
        });
    both(
        "sphere over a capsule's cap",
        [] {
            return capsule(0.5f, 2, at({0, 0, 0}));
        },
        [](btScalar gap) {
            return sphere(0.3f, at({0, 1.8f + gap, 0}));
        });
    // Boxes against boxes: the 2 m cube's core is 0.96 m a half side and the two margins add
    // 8 cm, so cores 0.08 m apart touch.
    const btScalar reach_boxes = 0.08f;
    const btScalar root2 = std::sqrt(btScalar(2)), root3 = std::sqrt(btScalar(3));
    both(
        "boxes face to face",
        [] {
            return cube(at({0, 0, 0}));
        },
        [&](btScalar gap) {
            return cube(at({1.92f + reach_boxes + gap, 0.5f, -0.3f}));
        });
    both(
        "a box turned on the other's top face",
        [] {
            return cube(at({0, 0, 0}));
        },
        [&](btScalar gap) {
            return cube(
                at({0.2f, 1.92f + reach_boxes + gap, 0}, btQuaternion(btVector3(0, 1, 0), 0.6f)));
        });
    both(
        "boxes standing on edges, crossed",
        [] {
            return cube(at({0, 0, 0}, btQuaternion(btVector3(0, 0, 1), (SIMD_PI / 4))));
        },
        [&](btScalar gap) {
            return cube(at({0, 2 * 0.96f * root2 + reach_boxes + gap, 0},
                           btQuaternion(btVector3(1, 0, 0), (SIMD_PI / 4))));
        });
    both(
        "boxes corner to corner (no axis of the faces or edges parts them)",
        [] {
            return cube(at({0, 0, 0}));
        },
        [&](btScalar gap) {
            const btScalar c = 1.92f + (reach_boxes + gap) / root3;
            return cube(at({c, c, c}));
        });
    // Turned alike (a door's volume and its leaf): the edges are parallel, so the faces' axes
    // decide.
    const btQuaternion door(btVector3(0, 1, 0), 0.5f);
    both(
        "boxes turned alike, side by side",
        [&] {
            return cube(at({0, 0, 0}, door));
        },
        [&](btScalar gap) {
            const btVector3 side = btTransform(door) * btVector3(1, 0, 0);
            return cube(at(side * (1.92f + reach_boxes + gap) + btVector3(0, 0.3f, 0), door));
        });
    out.push_back({"a leaf inside its door's volume, turned alike", cube(at({0, 0, 0}, door)),
                   Shape{std::make_unique<btBoxShape>(btVector3(0.6f, 0.9f, 0.05f)),
                         at(btTransform(door) * btVector3(0.3f, 0, 0.2f), door)},
                   true});
    out.push_back({"a box inside the cube", cube(at({0, 0, 0})),
                   Shape{std::make_unique<btBoxShape>(btVector3(0.3f, 0.2f, 0.4f)),
                         at({0.1f, -0.2f, 0.3f}, btQuaternion(btVector3(1, 1, 0), 0.7f))},
                   true});
    out.push_back(
        {"long boxes crossed like a plus, no corner inside the other",
         Shape{std::make_unique<btBoxShape>(btVector3(2, 0.2f, 0.2f)), at({0, 0, 0})},
         Shape{std::make_unique<btBoxShape>(btVector3(0.2f, 0.2f, 2)), at({0.1f, 0.05f, 0})},
         true});
    return out;
}

TEST(ShapeOverlapTest, ClosedFormsAnswerTheTableAsGjkDoes) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shapes_overlap(*c.a.object, *c.b.object), c.overlaps);
        EXPECT_EQ(shapes_overlap(*c.b.object, *c.a.object), c.overlaps);
        if (c.name.find("touching") == std::string::npos) {
            // GJK's own tolerance is far above 10 microns; a millimetre it resolves.
            EXPECT_EQ(shapes_overlap_by_gjk(*c.a.object, *c.b.object), c.overlaps);
        }
    }
}

// A turn about a random axis by a random angle, from `unit`'s draws in [-1, 1].
btQuaternion random_turn(std::mt19937& rng, std::uniform_real_distribution<float>& unit) {
    btVector3 axis(unit(rng), unit(rng), unit(rng));
    if (axis.length2() < 1e-4f) {
        axis = {0, 1, 0};
    }
    return btQuaternion(axis.normalized(), unit(rng) * SIMD_PI);
}

// A capsule's record is made from one column of its rotation: the very numbers of Bullet's own
// matrix for that turn, whatever the turn (unit or not, as a quaternion read from a transform).
TEST(ShapeOverlapTest, RotationColumnsAreThoseOfBulletsMatrix) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int i = 0; i < 1000; ++i) {
        btQuaternion q = random_turn(rng, unit);
        if (i % 2) {
            q *= 1 + unit(rng) * 1e-3f;  // a little off unit length
        }
        const btMatrix3x3 m(q);
        for (int axis = 0; axis < 3; ++axis) {
            const btVector3 want = m.getColumn(axis), got = rotation_column(q, axis);
            ASSERT_EQ(got.x(), want.x());
            ASSERT_EQ(got.y(), want.y());
            ASSERT_EQ(got.z(), want.z());
        }
    }
}

// Random poses of capsules against turned boxes and against capsules: wherever the pair is clearly
// apart or clearly overlapping (more than a millimetre either way), both answers agree.
TEST(ShapeOverlapTest, ClosedFormsAgreeWithGjkOnRandomPairs) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f), unit(-1, 1), size(0.05f, 1.5f);
    const auto turn = [&] { return random_turn(rng, unit); };
    int tested = 0;
    for (int i = 0; i < 4000; ++i) {
        const btScalar r = size(rng) / 2, len = size(rng);
        Shape cap = capsule(r, len, at({pos(rng), pos(rng), pos(rng)}, turn()));
        const bool against_box = i % 2 == 0;
        const btVector3 half(size(rng), size(rng), size(rng));
        Shape other = against_box ? Shape{std::make_unique<btBoxShape>(half), at({0, 0, 0}, turn())}
                                  : capsule(size(rng) / 2, size(rng), at({0, 0, 0}, turn()));
        // The exact clearance, from the closed forms' own distances.
        const btTransform& ct = cap.object->getWorldTransform();
        const btVector3 a = ct * btVector3(0, len / 2, 0), b = ct * btVector3(0, -len / 2, 0);
        btScalar gap = 0;
        const btTransform& ot = other.object->getWorldTransform();
        if (against_box) {
            const auto* box = static_cast<const btBoxShape*>(other.shape.get());
            gap = std::sqrt(segment_box_distance2(ot.invXform(a), ot.invXform(b),
                                                  box->getHalfExtentsWithoutMargin())) -
                  r - box->getMargin();
        } else {
            const auto* c2 = static_cast<const btCapsuleShape*>(other.shape.get());
            const btVector3 h(0, c2->getHalfHeight(), 0);
            gap = std::sqrt(segment_distance2(a, b, ot * h, ot * -h)) - r - c2->getRadius();
        }
        if (std::fabs(gap) < mm) {
            continue;
        }
        ++tested;
        SCOPED_TRACE("pair " + std::to_string(i) + ", clearance " + std::to_string(gap));
        EXPECT_EQ(shapes_overlap(*cap.object, *other.object), gap < 0);
        ASSERT_EQ(shapes_overlap_by_gjk(*cap.object, *other.object), gap < 0);
    }
    EXPECT_GT(tested, 3500);
}

// Random poses and sizes of boxes against boxes, as above: the distance from the closed form's
// own edges (without the axes' early answers) against the answer the test gives and GJK's.
TEST(ShapeOverlapTest, BoxesAgreeWithGjkOnRandomPairs) {
    std::mt19937 rng(12);
    std::uniform_real_distribution<float> pos(-2.5f, 2.5f), unit(-1, 1), size(0.05f, 1.5f);
    const auto turn = [&] { return random_turn(rng, unit); };
    int tested = 0, apart = 0;
    for (int i = 0; i < 4000; ++i) {
        const btVector3 ha(size(rng), size(rng), size(rng)), hb(size(rng), size(rng), size(rng));
        // Every fourth pair square to the other, where the edges' axes are degenerate.
        const btQuaternion ta = turn(), tb = i % 4 == 0 ? ta : turn();
        Shape a{std::make_unique<btBoxShape>(ha), at({pos(rng), pos(rng), pos(rng)}, ta)};
        Shape b{std::make_unique<btBoxShape>(hb), at({0, 0, 0}, tb)};
        const auto* sa = static_cast<const btBoxShape*>(a.shape.get());
        const auto* sb = static_cast<const btBoxShape*>(b.shape.get());
        const btScalar gap =
            std::sqrt(box_box_distance2(
                a.object->getWorldTransform(), sa->getHalfExtentsWithoutMargin(),
                b.object->getWorldTransform(), sb->getHalfExtentsWithoutMargin(), BT_LARGE_FLOAT)) -
            sa->getMargin() - sb->getMargin();
        if (std::fabs(gap) < mm) {
            continue;
        }
        ++tested;
        apart += gap > 0 ? 1 : 0;
        SCOPED_TRACE("pair " + std::to_string(i) + ", clearance " + std::to_string(gap));
        EXPECT_EQ(shapes_overlap(*a.object, *b.object), gap < 0);
        EXPECT_EQ(shapes_overlap(*b.object, *a.object), gap < 0);
        ASSERT_EQ(shapes_overlap_by_gjk(*a.object, *b.object), gap < 0);
    }
    EXPECT_GT(tested, 3500);
    EXPECT_GT(apart, 500);  // both answers well represented
    EXPECT_LT(apart, tested - 500);
}

}  // namespace
}  // namespace viza

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <vector>

#include "engine/render/frame.h"
#include "engine/render/gles/box_occluders.h"

namespace viza::test {
namespace {

// The eye at the origin looking along -z (OpenGL's own axes) through a 60 degree perspective;
// a wall 4 m wide, 3 m tall and 0.2 m thick whose front face stands 5 m off.
struct Scene {
    FrameCamera camera;
    std::vector<FrameShape> shapes;
    Scene() {
        camera.view = glm::lookAt(Vec3(0), Vec3(0, 0, -1), Vec3(0, 1, 0));
        camera.projection = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
        FrameShape wall;
        wall.model = glm::translate(glm::mat4(1.0f), Vec3(0, 0, -5.1f));
        wall.size = {4, 3, 0.2f};
        wall.color = {1, 1, 1, 1};
        shapes.push_back(wall);
    }
    gles::BoxOccluders occluders() const {
        std::vector<const FrameShape*> list;
        for (const FrameShape& s : shapes) {
            list.push_back(&s);
        }
        gles::BoxOccluders o;
        o.build(camera, list, [](const FrameShape&) { return true; });
        return o;
    }
};

// What the wall hides: a ball wholly in its shade, and nothing that shows past its edge, stands
// in front of it, or is only behind it in some other way the eye can see around.
TEST(BoxOccluders, HideOnlyWhatLiesWhollyBehindAFace) {
    const Scene scene;
    const gles::BoxOccluders wall = scene.occluders();
    struct Case {
        const char* what;
        Vec3 center;
        float radius;
        bool hidden;
    };
    const Case cases[] = {
        {"right behind it", {0, 0, -10}, 0.9f, true},
        {"behind it, nearly touching its back", {0, 0, -5.6f}, 0.35f, true},
        // The shade widens with distance: 2 m off the axis is past the edge at 5 m, not at 20 m.
        {"far behind it, off the axis", {2.0f, 0, -20}, 1.0f, true},
        {"behind it, peeking past its edge", {3.0f, 0, -8}, 0.5f, false},
        {"behind it, too big for its shade", {0, 0, -7}, 3.0f, false},
        {"through it", {0, 0, -5.1f}, 0.5f, false},
        {"in front of it", {0, 0, -3}, 0.5f, false},
        {"behind the eye", {0, 0, 10}, 0.5f, false},
        {"above it", {0, 3, -10}, 0.5f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wall.hides(c.center, c.radius), c.hidden) << c.what;
    }
}

// Cases where the wall hides nothing (see-through, seen from inside, nearer than the near plane,
// behind the eye, seen by an orthographic camera, or not a box), and one running past the eye,
// whose part ahead of it hides what is behind.
TEST(BoxOccluders, SomeWallsHideNothing) {
    const Vec3 behind(0, 0, -10);
    auto hides = [&](Scene s) { return s.occluders().hides(behind, 0.5f); };
    ASSERT_TRUE(hides(Scene{}));
    Scene glass;
    glass.shapes[0].color.a = 0.5f;
    EXPECT_FALSE(hides(glass)) << "see-through";
    Scene around;
    around.shapes[0].size = {4, 3, 20};
    EXPECT_FALSE(hides(around)) << "the eye inside the box";
    Scene close;
    close.shapes[0].model = glm::translate(glm::mat4(1.0f), Vec3(0, 0, -0.15f));
    EXPECT_FALSE(hides(close)) << "its face wholly nearer than the near plane";
    Scene flat;
    flat.camera.projection = glm::ortho(-8.0f, 8.0f, -4.5f, 4.5f, 0.1f, 100.0f);
    EXPECT_FALSE(hides(flat)) << "orthographic";
    Scene corridor;  // a wall along the right, from behind the eye to 20 m ahead
    corridor.shapes[0].model = glm::translate(glm::mat4(1.0f), Vec3(1.6f, 0, -7.5f));
    corridor.shapes[0].size = {0.2f, 3, 25};
    const gles::BoxOccluders side = corridor.occluders();
    EXPECT_TRUE(side.hides({4, 0, -10}, 0.5f)) << "behind the part ahead of the eye";
    EXPECT_FALSE(side.hides({-2, 0, -10}, 0.5f)) << "on the eye's side";
    Scene ball;
    ball.shapes[0].shape = MeshShape::sphere;
    EXPECT_FALSE(hides(ball)) << "a sphere";
    Scene turned;
    turned.camera.view = glm::lookAt(Vec3(0), Vec3(0, 0, 1), Vec3(0, 1, 0));
    EXPECT_FALSE(hides(turned)) << "behind the eye";
}

// A sweep (a shadow's reach) is hidden only where every ball along it is behind some face: behind
// the wall all the way, or behind the wall and then under a floor; not once it leaves them.
TEST(BoxOccluders, HideASweepOnlyWhereEveryPartOfItIsBehindAFace) {
    Scene scene;
    FrameShape floor;
    floor.model = glm::translate(glm::mat4(1.0f), Vec3(0, -2.5f, -30));
    floor.size = {60, 1, 60};
    floor.color = {1, 1, 1, 1};
    scene.shapes.push_back(floor);
    const gles::BoxOccluders o = scene.occluders();
    EXPECT_TRUE(o.hides_sweep({0, 0, -8}, {0, 0, -12}, 0.5f)) << "behind the wall";
    EXPECT_TRUE(o.hides_sweep({0, 0, -8}, {0, -12, -20}, 0.5f))
        << "behind it, then under the floor";
    EXPECT_FALSE(o.hides_sweep({0, 0, -8}, {0, 8, -12}, 0.5f)) << "rising over the wall";
    EXPECT_FALSE(o.hides_sweep({0, 0, -8}, {0, 0, -200}, 0.5f)) << "longer than it checks";
    EXPECT_FALSE(o.hides_sweep({0, 0, -8}, {0, 0, -12}, 0.0f));
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_manager.h"

namespace viza {
namespace {

// Writes every trigger report its object gets as "<step> <phase> <other object>".
class TriggerLog : public Behaviour {
public:
    std::vector<std::string>* out = nullptr;

protected:
    void on_trigger_enter(Collider& other) override { put("enter", other); }
    void on_trigger_stay(Collider& other) override { put("stay", other); }
    void on_trigger_exit(Collider& other) override { put("exit", other); }

private:
    void put(const char* phase, Collider& other) {
        out->push_back(std::to_string(engine().time().fixed_step_count()) + " " + phase + " " +
                       other.game_object().name());
    }
};

// Runs frames until exactly one more physics step has run.
void step(Engine& engine) {
    const auto before = engine.time().fixed_step_count();
    while (engine.time().fixed_step_count() == before) {
        engine.frame();
    }
}

GameObject& box(Engine& engine, const std::string& name, Vec3 position, Vec3 size,
                bool is_static = true) {
    GameObject& go = engine.create_object(name);
    go.transform().set_position(position);
    auto& c = go.add_component<BoxCollider>();
    c.size = size;
    c.is_static = is_static;
    return go;
}

// --- trigger semantics ----------------------------------------------------------------------

struct TriggerScene {
    Engine engine;
    std::vector<std::string> volume_log, mover_log;
    GameObject* volume = nullptr;
    GameObject* mover = nullptr;
    SphereCollider* mover_collider = nullptr;

    TriggerScene() {
        volume = &engine.create_object("Volume");
        auto& v = volume->add_component<BoxCollider>();
        v.size = {2, 2, 2};
        v.trigger = true;
        volume->add_component<TriggerLog>().out = &volume_log;
        mover = &engine.create_object("Mover");
        mover->transform().set_position({0, 0, 0});
        mover_collider = &mover->add_component<SphereCollider>();
        mover_collider->radius = 0.5f;
        mover->add_component<TriggerLog>().out = &mover_log;
    }
    void move(Vec3 p) { mover->transform().set_position(p); }
};

struct TriggerCase {
    const char* name;
    // Run before physics step i + 1 (steps are numbered from 1).
    std::vector<std::function<void(TriggerScene&)>> before_step;
    std::vector<std::string> expected;  // what the volume hears; the mover hears the mirror
};

const auto nothing = [](TriggerScene&) {};

TEST(TriggerTest, ReportsFollowTheCaseTable) {
    const std::vector<TriggerCase> cases = {
        {"enter once then stay every step",
         {nothing, nothing, nothing},
         {"1 enter Mover", "2 stay Mover", "3 stay Mover"}},
        {"exit once when it leaves",
         {nothing,
          [](TriggerScene& s) {
              s.move({5, 0, 0});
          },
          nothing},
         {"1 enter Mover", "2 exit Mover"}},
        {"enter only when it arrives",
         {[](TriggerScene& s) {
              s.move({5, 0, 0});
          },
          [](TriggerScene& s) {
              s.move({1.2f, 0, 0});
          },
          nothing},
         {"2 enter Mover", "3 stay Mover"}},
        {"switched off inside: no exit",
         {nothing, [](TriggerScene& s) { s.mover_collider->set_enabled(false); }, nothing},
         {"1 enter Mover"}},
        {"switched on again: a fresh enter",
         {nothing, [](TriggerScene& s) { s.mover_collider->set_enabled(false); },
          [](TriggerScene& s) { s.mover_collider->set_enabled(true); }, nothing},
         {"1 enter Mover", "3 enter Mover", "4 stay Mover"}},
        {"deactivated inside: no exit; reactivated: a fresh enter",
         {nothing, [](TriggerScene& s) { s.mover->set_active(false); },
          [](TriggerScene& s) { s.mover->set_active(true); }},
         {"1 enter Mover", "3 enter Mover"}},
        {"destroyed inside: nothing afterwards",
         {nothing, [](TriggerScene& s) { s.engine.destroy(s.mover); }, nothing},
         {"1 enter Mover"}},
        {"volume switched off: neither side hears an exit",
         {nothing,
          [](TriggerScene& s) { s.volume->get_component<BoxCollider>()->set_enabled(false); }},
         {"1 enter Mover"}},
    };
    for (const TriggerCase& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene s;
        for (const auto& action : c.before_step) {
            action(s);
            step(s.engine);
        }
        EXPECT_EQ(s.volume_log, c.expected);
        std::vector<std::string> mirrored;
        for (std::string line : c.expected) {
            mirrored.push_back(line.replace(line.rfind("Mover"), 5, "Volume"));
        }
        EXPECT_EQ(s.mover_log, mirrored);
        if (std::string(c.name).starts_with("destroyed")) {
            EXPECT_EQ(PhysicsWorld::of(s.engine).trigger_pair_count(), 0);
        }
    }
}

TEST(TriggerTest, LevelGeometryAndSameObjectMakeNoPairs) {
    Engine engine;
    std::vector<std::string> log;
    GameObject& floor = box(engine, "Floor", {0, -0.5f, 0}, {10, 1, 10});
    floor.add_component<TriggerLog>().out = &log;
    GameObject& zone = engine.create_object("Zone");
    auto& z = zone.add_component<BoxCollider>();
    z.size = {4, 4, 4};
    z.trigger = true;
    zone.add_component<SphereCollider>().radius = 0.5f;  // a solid part of the same object
    zone.add_component<TriggerLog>().out = &log;
    step(engine);
    step(engine);
    EXPECT_TRUE(log.empty());
}

TEST(TriggerTest, ADestroyInsideACallbackSilencesTheRest) {
    // The volume destroys whatever enters it; the mover hears nothing after that in the step.
    struct Killer : Behaviour {
        void on_trigger_enter(Collider& other) override { engine().destroy(&other.game_object()); }
    };
    TriggerScene s;
    s.volume->add_component<Killer>();
    step(s.engine);
    step(s.engine);
    EXPECT_EQ(s.volume_log, std::vector<std::string>{"1 enter Mover"});
    EXPECT_LE(s.mover_log.size(), 1u);
    EXPECT_EQ(PhysicsWorld::of(s.engine).trigger_pair_count(), 0);
}

// --- rigid bodies ---------------------------------------------------------------------------

// Drives its body at a set horizontal velocity, keeping what gravity does to it vertically.
class Driver : public Behaviour {
public:
    Vec3 wanted{0, 0, 0};

protected:
    void fixed_update() override {
        auto* rb = game_object().get_component<Rigidbody>();
        rb->set_velocity({wanted.x, rb->velocity().y, wanted.z});
    }
};

GameObject& player(Engine& engine, Vec3 at) {
    GameObject& go = engine.create_object("Player");
    go.transform().set_position(at);
    auto& cap = go.add_component<CapsuleCollider>();
    cap.radius = 0.5f;
    cap.height = 2.0f;
    auto& rb = go.add_component<Rigidbody>();
    rb.freeze_rotation_x = rb.freeze_rotation_y = rb.freeze_rotation_z = true;
    return go;
}

TEST(RigidbodyTest, PlayerSlidesAlongAWallAndStaysOnTheFloor) {
    Engine engine;
    box(engine, "Floor", {0, -0.5f, 0}, {40, 1, 40});
    box(engine, "Wall", {2.5f, 1.5f, 0}, {1, 3, 40});
    GameObject& p = player(engine, {0, 1.0f, 0});
    p.add_component<Driver>().wanted = {2, 0, 2};
    engine.run_frames(120);  // two seconds
    const Vec3 at = p.transform().position();
    EXPECT_NEAR(at.x, 1.5f, 0.05f);  // against the wall's face at x = 2
    EXPECT_GT(at.z, 3.6f);           // slid along it at nearly full speed
    EXPECT_NEAR(at.y, 1.0f, 0.05f);  // on the floor
    EXPECT_LT(math::angle(p.transform().rotation(), Quat(1, 0, 0, 0)), 0.5f);  // frozen
}

TEST(RigidbodyTest, GravitySwitchAndTriggersNeverBlock) {
    Engine engine;
    GameObject& zone = engine.create_object("Zone");
    zone.transform().set_position({0, 0, 0});
    auto& z = zone.add_component<BoxCollider>();
    z.size = {10, 1, 10};
    z.trigger = true;
    GameObject& falling = engine.create_object("Falling");
    falling.transform().set_position({0, 3, 0});
    falling.add_component<SphereCollider>();
    falling.add_component<Rigidbody>();
    GameObject& floating = engine.create_object("Floating");
    floating.transform().set_position({3, 3, 0});
    floating.add_component<SphereCollider>();
    floating.add_component<Rigidbody>().use_gravity = false;
    engine.run_frames(90);
    EXPECT_LT(falling.transform().position().y, -2.0f);  // fell through the trigger volume
    EXPECT_LT(falling.get_component<Rigidbody>()->velocity().y, -5.0f);
    EXPECT_NEAR(floating.transform().position().y, 3.0f, 1e-4f);
}

TEST(RigidbodyTest, VelocityIsReadAndWrittenWhole) {
    Engine engine;
    GameObject& go = engine.create_object("Ball");
    go.add_component<SphereCollider>();
    auto& rb = go.add_component<Rigidbody>();
    rb.use_gravity = false;
    rb.set_velocity({1, 2, 3});
    EXPECT_EQ(rb.velocity(), Vec3(1, 2, 3));
    step(engine);
    EXPECT_TRUE(math::approx(rb.velocity(), {1, 2, 3}, 1e-4f));
    EXPECT_TRUE(math::approx(go.transform().position(), Vec3(1, 2, 3) * 0.02f, 1e-4f));
    // Moving the transform from outside teleports the body.
    go.transform().set_position({10, 0, 0});
    step(engine);
    EXPECT_TRUE(math::approx(go.transform().position(), Vec3(10.02f, 0.04f, 0.06f), 1e-4f));
}

TEST(RigidbodyTest, KinematicBodyFollowsItsTransformAndBlocks) {
    Engine engine;
    GameObject& door = engine.create_object("Door");
    auto& c = door.add_component<BoxCollider>();
    c.size = {1, 4, 4};
    door.add_component<Rigidbody>().is_kinematic = true;
    GameObject& p = player(engine, {-3, 0, 0});
    p.get_component<Rigidbody>()->use_gravity = false;
    p.add_component<Driver>().wanted = {2, 0, 0};
    engine.run_frames(120);
    EXPECT_NEAR(p.transform().position().x, -1.0f, 0.05f);  // stopped by the door at x = -0.5
    door.transform().set_position({0, 10, 0});              // the door opens
    engine.run_frames(60);
    EXPECT_GT(p.transform().position().x, 0.5f);
}

// --- queries --------------------------------------------------------------------------------

TEST(QueryTest, SphereCastHitsTheNearestObstacleSkippingLayerTwoAndTriggers) {
    Engine engine;
    GameObject& ignored = box(engine, "Ignored", {0, 0, 3}, {2, 2, 1});
    ignored.set_layer(2);
    GameObject& zone = box(engine, "Zone", {0, 0, 4.5f}, {2, 2, 1}, false);
    zone.get_component<BoxCollider>()->trigger = true;
    box(engine, "Near", {0, 0, 6}, {2, 2, 1});
    box(engine, "Far", {0, 0, 9}, {2, 2, 1});
    step(engine);
    PhysicsWorld& w = PhysicsWorld::of(engine);

    auto hit = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 2}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "Near");
    EXPECT_NEAR(hit->distance, 5.0f, 0.02f);  // face at z = 5.5, minus the radius
    EXPECT_NEAR(hit->point.z, 5.5f, 0.02f);
    EXPECT_NEAR(hit->normal.z, -1.0f, 0.01f);

    auto with_triggers = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, default_query_mask, true);
    ASSERT_TRUE(with_triggers);
    EXPECT_EQ(with_triggers->collider->game_object().name(), "Zone");
    auto all_layers = w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 20, ~0u);
    ASSERT_TRUE(all_layers);
    EXPECT_EQ(all_layers->collider->game_object().name(), "Ignored");

    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, 4.0f));  // too short
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, -1}, 20));   // nothing behind
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, -1.0f, {0, 0, 1}, 20));   // bad radius
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 0}, 20));    // no direction
    EXPECT_FALSE(w.sphere_cast({0, 0, 0}, 0.5f, {0, 0, 1}, NAN));

    auto ray = w.ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(ray);
    EXPECT_EQ(ray->collider->game_object().name(), "Near");
    EXPECT_NEAR(ray->distance, 5.5f, 1e-3f);
}

TEST(QueryTest, QueriesSeeCollidersMovedSinceTheLastStep) {
    Engine engine;
    GameObject& target = box(engine, "Target", {0, 0, 5}, {2, 2, 1}, false);
    step(engine);
    target.transform().set_position({0, 0, 3});
    engine.frame();  // a new frame; no step needed
    auto hit = PhysicsWorld::of(engine).ray_cast({0, 0, 0}, {0, 0, 1}, 20);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    engine.destroy(&target);
    EXPECT_FALSE(PhysicsWorld::of(engine).ray_cast({0, 0, 0}, {0, 0, 1}, 20));
}

// --- bad input and scene data ----------------------------------------------------------------

TEST(ColliderTest, DegenerateSizesHaveADefinedResult) {
    Engine engine;
    LogCapture capture(engine.log());
    GameObject& tiny = box(engine, "Flat", {0, 0, 0}, {4, 0, 4});  // a flat plate still blocks
    GameObject& bad = engine.create_object("Bad");
    bad.add_component<SphereCollider>().radius = NAN;
    step(engine);
    PhysicsWorld& w = PhysicsWorld::of(engine);
    auto hit = w.ray_cast({0, 2, 0}, {0, -1, 0}, 5);
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit->collider->game_object(), &tiny);
    EXPECT_EQ(capture.errors(), 1);
    EXPECT_TRUE(capture.contains_part("\"Bad\" stays out of the physics world"));
    // Fixing the size brings it in.
    bad.get_component<SphereCollider>()->radius = 1;
    bad.transform().set_position({10, 0, 0});
    step(engine);
    auto found = w.ray_cast({10, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->distance, 4.0f, 1e-3f);
}

TEST(ColliderTest, SceneFileLevelWithMeshFloor) {
    Engine engine;
    LogCapture capture(engine.log());
    ASSERT_TRUE(engine.scenes().load_file_now(std::string(VIZA_SOURCE_DIR) +
                                              "/tests/fixtures/physics_level.json"));
    EXPECT_EQ(capture.errors(), 1);  // the mesh with a bad index
    EXPECT_TRUE(capture.contains_part("index 7 is out of range"));
    engine.run_frames(120);
    GameObject* ball = engine.find("Ball");
    ASSERT_TRUE(ball);
    EXPECT_NEAR(ball->transform().position().y, 2.5f, 0.05f);  // resting on the raised mesh floor
    auto hit = PhysicsWorld::of(engine).sphere_cast({0, 10, 5}, 0.25f, {0, -1, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->game_object().name(), "MeshFloor");
    EXPECT_NEAR(hit->point.y, 2.0f, 0.02f);
}

}  // namespace
}  // namespace viza

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/standard/standard_engine.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

using ::testing::HasSubstr;

// A door: "Opening" swings the leaf from shut to 90 degrees and slides the frame's latch up;
// "Open" holds the leaf open; "Wobble" loops the door itself.
const char* const door_controller = R"({
  "parameters": [{"name": "Open", "type": "bool"}],
  "layers": [{
    "name": "Base", "default": "Closed",
    "states": [
      {"name": "Closed", "loop": true,
       "curves": [{"target": "Leaf", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]}]}]},
      {"name": "Opening", "length": 0.5,
       "curves": [{"target": "Leaf", "property": "rotation",
                   "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]},
                  {"target": "Frame/Latch", "property": "position",
                   "keys": [{"time": 0, "value": [0, 1, 0]}, {"time": 0.5, "value": [0, 1.5, 0]},
                            {"time": 1, "value": [0, 1.5, 0]}]}]},
      {"name": "Open", "loop": true,
       "curves": [{"target": "Leaf", "property": "rotation", "keys": [{"time": 0, "value": [0, 90, 0]}]}]},
      {"name": "Wobble", "length": 1, "loop": true,
       "curves": [{"property": "position",
                   "keys": [{"time": 0.25, "value": [1, 0, 0]}, {"time": 0.75, "value": [3, 0, 0]}]}]}
    ],
    "transitions": [
      {"from": "Closed", "to": "Opening", "conditions": [{"parameter": "Open", "is": true}]},
      {"from": "Opening", "to": "Open", "exit_time": 1.0}
    ]
  }]
})";

class MovingParts : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and each needs the one before: the engine
    // takes its assets folder from dir_, and the capture attaches to the engine's log. The
    // controller file can be written last because nothing reads it until door() calls
    // set_controller.
    MovingParts() : dir_("parts"), engine_(config(dir_.path())), log_(engine_.log()) {
        dir_.write("animators/door.json", door_controller);
    }
    static EngineConfig config(const std::filesystem::path& dir) {
        EngineConfig c;
        c.assets_dir = dir;
        return c;
    }
    // A door object with a leaf (a kinematic box 1 m wide hinged at the door's origin) and a
    // latch under a frame.
    Animator& door() {
        GameObject& d = engine_.create_object("Door");
        d.transform().set_position({0, 0, 10});
        leaf = &engine_.create_object("Leaf", &d.transform());
        GameObject& panel = engine_.create_object("Panel", &leaf->transform());
        // Half the box's width of 1 puts its near edge on the leaf's origin, so the panel spans x
        // from 0 to 1 and turning the leaf swings it about that edge instead of its middle.
        panel.transform().set_local_position({0.5f, 1, 0});
        panel.add_component<BoxCollider>().size = {1, 2, 0.1f};
        leaf->add_component<Rigidbody>().is_kinematic = true;
        GameObject& frame = engine_.create_object("Frame", &d.transform());
        latch = &engine_.create_object("Latch", &frame.transform());
        Animator& a = d.add_component<Animator>();
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a method that returns a reference.
        EXPECT_TRUE(a.set_controller("animators/door.json"));
        return a;
    }
    // The angle is relative to the door, so it can be compared with the curve's values directly.
    float leaf_yaw() const { return leaf->transform().local_euler_angles().y; }

    TempFolder dir_;
    StandardEngine engine_;
    LogCapture log_;
    // Both stay null until door() fills them in. They only point at objects made through the
    // engine; the fixture does not delete them.
    GameObject* leaf = nullptr;
    GameObject* latch = nullptr;
};

TEST_F(MovingParts, TheLeafFollowsItsStateAtStartMiddleAndEnd) {
    Animator& a = door();
    struct Case {
        float time;
        float yaw;
        float latch_y;
    };
    // Times are fractions of the state's length, not seconds. At 0.25 the leaf is a quarter of the
    // way to 90, which is 22.5, while the latch is halfway between its keys at 0 and 0.5, so 1 +
    // 0.25 = 1.25. From 0.5 on the latch rests at 1.5, and time 3 lies past the end.
    for (const Case c : {Case{0, 0, 1}, Case{0.25f, 22.5f, 1.25f}, Case{0.5f, 45, 1.5f},
                         Case{1, 90, 1.5f}, Case{3, 90, 1.5f}}) {
        SCOPED_TRACE(c.time);
        // No frame runs between play() and the checks below, so play() itself has to pose the
        // parts.
        ASSERT_TRUE(a.play("Opening", 0, c.time));
        EXPECT_NEAR(leaf_yaw(), c.yaw, 1e-3f);  // a state that does not loop holds its end
        EXPECT_NEAR(latch->transform().local_position().y, c.latch_y, 1e-5f);
    }
    EXPECT_EQ(log_.errors(), 0);
}

TEST_F(MovingParts, OpeningSwingsTheLeafAndItsColliderOverTheStatesLength) {
    Animator& a = door();
    PhysicsWorld& physics = PhysicsWorld::of(engine_);
    // Shoots along +z from in front of the door, which stands at z = 10, so a range of 20 reaches
    // well past it. The collider sits on the panel, hence the check for that name and not the
    // leaf's.
    const auto ray_hits_leaf = [&](Vec3 from) {
        auto hit = physics.ray_cast(from, {0, 0, 1}, 20);
        return hit && hit->collider->game_object().name() == "Panel";
    };
    engine_.frame();
    EXPECT_NEAR(leaf_yaw(), 0, 1e-4f);
    EXPECT_TRUE(ray_hits_leaf({0.5f, 1, 0}));  // shut: across the doorway

    a.set_bool("Open", true);
    // At 60 frames a second, 15 frames are 0.25 s of the 0.5 s state, so the leaf is at 45
    // degrees. One frame turns it by 3 degrees, so the tolerance of 1 also catches a transition
    // that comes a frame early or late.
    engine_.run_frames(16);  // the transition, then 15 frames: half of the half second
    EXPECT_EQ(a.current_state_name(), "Opening");
    EXPECT_NEAR(leaf_yaw(), 45, 1.0f);
    // Fifteen of these frames finish the swing; the rest leave room for the exit at time 1.0 and
    // for "Open" to take over the pose.
    engine_.run_frames(30);
    EXPECT_EQ(a.current_state_name(), "Open");
    EXPECT_NEAR(leaf_yaw(), 90, 1e-3f);
    // Swung open about the hinge: the panel now stands along the wall, out of the doorway.
    EXPECT_FALSE(ray_hits_leaf({0.5f, 1, 0}));
    // The panel's offset of 0.5 along x becomes -0.5 along z after a yaw of 90 degrees: 10 - 0.5 =
    // 9.5. The box is then only 0.1 thick across x = 0, so the ray at x = 0.5 passes it.
    EXPECT_TRUE(
        math::approx(engine_.find("Door/Leaf/Panel")->transform().position(), {0, 1, 9.5f}, 1e-4f));
    EXPECT_EQ(log_.errors(), 0);
}

TEST_F(MovingParts, ALoopingStateWrapsAndHoldsBeforeItsFirstAndAfterItsLastKey) {
    Animator& a = door();
    GameObject& d = a.game_object();
    struct Case {
        float time;
        float x;
    };
    // The keys are x = 1 at 0.25 and x = 3 at 0.75. Times beyond 1 keep their fraction: 2.375
    // becomes 0.375, a quarter of the way between the keys, so 1 + 0.25 * 2 = 1.5. At 0 and 0.9
    // the nearest key's value holds; nothing blends from the last key round to the first.
    for (const Case c : {Case{0, 1}, Case{0.25f, 1}, Case{0.5f, 2}, Case{0.9f, 3}, Case{1.5f, 2},
                         Case{2.375f, 1.5f}}) {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(a.play("Wobble", 0, c.time));
        EXPECT_NEAR(d.transform().local_position().x, c.x, 1e-4f);
    }
}

TEST_F(MovingParts, AStillCurveLeavesItsPartAloneUntilSomethingElseMovesIt) {
    Animator& a = door();
    Transform& hinge = leaf->transform();
    engine_.frame();
    // "Closed" holds the leaf shut: frames go by without a write, so physics sees no move.
    const std::uint64_t still = hinge.change_stamp();
    engine_.run_frames(3);
    EXPECT_EQ(hinge.change_stamp(), still);

    // Code turns the leaf (and a new leaf takes the old one's place): the curve puts it back.
    hinge.set_local_euler_angles({0, 30, 0});
    engine_.frame();
    EXPECT_EQ(leaf_yaw(), 0);
    engine_.destroy(leaf);
    engine_.frame();
    GameObject& spare = engine_.create_object("Leaf", &a.transform());
    spare.transform().set_local_euler_angles({0, 45, 0});
    engine_.frame();
    EXPECT_EQ(spare.transform().local_rotation(), math::euler({0, 0, 0}));

    // A position curve likewise: "Wobble" holds the door at x 1 for its first quarter.
    ASSERT_TRUE(a.play("Wobble", 0, 0.05f));
    const std::uint64_t held = a.transform().change_stamp();
    engine_.frame();
    EXPECT_EQ(a.transform().change_stamp(), held);
    a.transform().set_local_position({7, 0, 0});
    engine_.frame();
    EXPECT_EQ(a.transform().local_position(), Vec3(1, 0, 0));
    EXPECT_EQ(log_.errors(), 1);  // the frame without a leaf
}

// The part a curve moves is looked up once and kept: whatever would make a find by its path
// give another object hands the curve that object from the same frame on.
TEST_F(MovingParts, TheMovedPartIsWhateverItsPathNamesNow) {
    struct Case {
        const char* what;
        // Changes the tree under the door; returns the object "Leaf" names now (or nullptr).
        GameObject* (*change)(Engine& engine, GameObject& door, GameObject& leaf);
    };
    const Case cases[] = {
        {"renamed away",
         [](Engine&, GameObject&, GameObject& leaf) -> GameObject* {
             leaf.set_name("Old leaf");
             return nullptr;
         }},
        {"marked for destruction",
         [](Engine& e, GameObject&, GameObject& leaf) -> GameObject* {
             e.destroy(&leaf);
             return nullptr;
         }},
        {"moved out",
         [](Engine&, GameObject&, GameObject& leaf) -> GameObject* {
             leaf.transform().set_parent(nullptr);
             return nullptr;
         }},
        {"another renamed in",
         [](Engine& e, GameObject& d, GameObject& leaf) -> GameObject* {
             leaf.set_name("Old leaf");
             GameObject& other = e.create_object("Spare", &d.transform());
             other.set_name("Leaf");
             return &other;
         }},
        {"a new one put first",
         [](Engine& e, GameObject& d, GameObject&) -> GameObject* {
             GameObject& other = e.create_object("Leaf", &d.transform());
             other.transform().set_sibling_index(0);
             return &other;
         }},
        {"a copy made first",
         [](Engine& e, GameObject& d, GameObject& leaf) -> GameObject* {
             GameObject* other = e.instantiate(leaf, &d.transform());
             other->transform().set_sibling_index(0);
             return other;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Animator& a = door();
        GameObject& d = a.game_object();
        ASSERT_TRUE(a.play("Opening", 0, 0.5f));
        ASSERT_NEAR(leaf_yaw(), 45, 1e-3f);
        GameObject* now = c.change(engine_, d, *leaf);
        leaf->transform().set_local_euler_angles({0, 10, 0});
        ASSERT_TRUE(a.play("Opening", 0, 1));
        EXPECT_NEAR(leaf_yaw(), 10, 1e-3f);  // no longer the part: left as it is
        if (now) {
            EXPECT_NEAR(now->transform().local_euler_angles().y, 90, 1e-3f);
        }
        engine_.destroy(&d);
        engine_.destroy(leaf);
        engine_.frame();
    }
}

TEST_F(MovingParts, APartThatIsNotThereIsOneErrorLineAndTheRestStillMoves) {
    Animator& a = door();
    engine_.destroy(latch);
    engine_.frame();
    a.play("Opening", 0, 0.5f);
    // A second play() meets the same missing latch, yet the count below stays at one: the error is
    // not repeated for each pose. The leaf still follows its own curve, 0.6 * 90 = 54.
    a.play("Opening", 0, 0.6f);
    EXPECT_NEAR(leaf_yaw(), 54, 1e-3f);
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_THAT(log_.lines()[0].text,
                HasSubstr("Animator on \"Door\": state \"Opening\" in \"animators/door.json\" "
                          "moves \"Frame/Latch\", which is not below the animated object"));
}

TEST_F(MovingParts, BadCurvesAreErrorsNamingThePlace) {
    struct Case {
        const char* curve;
        const char* expected;
    };
    // Two keys at the same time are refused as well as keys that run backwards, since there would
    // be no span to blend over. The misspelt "key" must be reported as such, not as a curve
    // without keys.
    const Case cases[] = {
        {R"({"property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]}]})",
         "curve 0: unknown property \"scale\""},
        {R"({"property": "position", "keys": []})", "curve 0: needs at least one key"},
        {R"({"property": "position", "keys": [{"time": 0.5, "value": [0, 0, 0]},
                                              {"time": 0.5, "value": [1, 0, 0]}]})",
         "curve 0, key 1: key times must increase"},
        {R"({"property": "position", "keys": [{"time": 1.5, "value": [0, 0, 0]}]})",
         "curve 0, key 0: \"time\" is normalised"},
        {R"({"property": "rotation", "keys": [{"time": 0, "value": [0, 90]}]})",
         "curve 0, key 0: \"value\" must be an array of 3 numbers"},
        {R"({"property": "rotation", "keys": [{"time": 0, "value": [0, "up", 0]}]})",
         "curve 0, key 0: \"value\" must be an array of 3 numbers, got [0,\"up\",0]"},
        {R"({"target": 3, "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]})",
         "curve 0: \"target\" must be a path of names"},
        {R"({"property": "position", "key": [{"time": 0, "value": [0, 0, 0]}]})",
         "curve 0: unknown key \"key\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string error;
        // Wraps the curve in the smallest controller around it, one layer with one state "A",
        // which is why each message is expected to begin its place with state 0.
        const std::string text =
            std::string(R"({"layers": [{"states": [{"name": "A", "curves": [)") + c.curve +
            "]}]}]}";
        EXPECT_EQ(parse_controller(text, "door.json", error), nullptr);
        EXPECT_THAT(error, HasSubstr("state 0 \"A\", " + std::string(c.expected)));
    }
}

}  // namespace
}  // namespace viza::test

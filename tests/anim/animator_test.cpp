#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/standard/standard_engine.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Notes every event it receives, with the state's normalised time at that moment.
class EventSink : public Behaviour {
public:
    static void describe(TypeInfo<EventSink>& t) {
        t.operation("Step", &EventSink::Step)
            .operation("Land", &EventSink::Land)
            .operation("Say", &EventSink::Say)
            .operation("Vanish", &EventSink::Vanish)
            .operation("Alarm", &EventSink::Alarm);
    }
    void Step() { got.push_back("Step"); }
    void Land() { got.push_back("Land"); }
    void Say(const std::string& s) { got.push_back("Say " + s); }
    // Disables and destroys its own animator from inside the animation pass.
    void Vanish() {
        ++vanished;
        auto* a = game_object().get_component<Animator>();
        a->set_enabled(false);
        engine().destroy(&game_object());
    }
    // Sets its animator's "Go" from inside the animation pass.
    void Alarm() { game_object().get_component<Animator>()->set_bool("Go", true); }
    std::vector<std::string> got;
    static inline int vanished = 0;
};

// gtest builds a new fixture for each TEST_F, so every test has its own folder, engine and log,
// while the type registry is global and outlives them.
class Anim : public ::testing::Test {
protected:
    Anim() : dir_("anim"), engine_(config(dir_.path())), log_(engine_.log()) {
        TypeRegistry::global().add<EventSink>("TestEventSink");
    }
    static EngineConfig config(const std::filesystem::path& dir) {
        EngineConfig c;
        c.assets_dir = dir;
        return c;
    }
    void write(const std::string& rel, const std::string& text) { dir_.write(rel, text); }
    // An object "Hero" with an EventSink and an Animator playing `json`.
    Animator& hero(const std::string& json) {
        write("animators/test.json", json);
        GameObject& go = engine_.create_object("Hero");
        sink = &go.add_component<EventSink>();
        Animator& a = go.add_component<Animator>();
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(a.set_controller("animators/test.json"));
        return a;
    }
    // The cast is unchecked and holds only while the engine runs on a SimulatedClock. The length
    // stays in force for later frames.
    void step(double seconds) { static_cast<SimulatedClock&>(engine_.clock()).set_step(seconds); }
    void frames(int n) { engine_.run_frames(n); }

    // The order matters: members are built from the top and destroyed from the bottom, so the
    // folder is there before the engine that reads it, and the log capture goes before the engine.
    TempFolder dir_;
    StandardEngine engine_;
    LogCapture log_;
    EventSink* sink = nullptr;
};

// Idle loops; Hit and Walk are reached by triggers, Dead by a bool from any state.
const char* const fighter = R"({
  "parameters": [
    {"name": "Hit", "type": "trigger"}, {"name": "Go", "type": "bool"},
    {"name": "Dead", "type": "bool"}, {"name": "Speed", "type": "float", "default": 0.5},
    {"name": "Combo", "type": "int", "default": 2}
  ],
  "layers": [{
    "name": "Base", "default": "Idle",
    "states": [
      {"name": "Idle", "length": 1, "loop": true},
      {"name": "Walk", "length": 1, "loop": true},
      {"name": "Hit", "length": 0.5},
      {"name": "Guard", "length": 0.5},
      {"name": "Dead", "length": 1},
      {"name": "Combo3", "length": 1}
    ],
    "transitions": [
      {"from": "*", "to": "Dead", "conditions": [{"parameter": "Dead", "is": true}]},
      {"from": "Idle", "to": "Hit", "conditions": [{"parameter": "Hit"}, {"parameter": "Go", "is": true}]},
      {"from": "Idle", "to": "Guard", "conditions": [{"parameter": "Hit", "set": true}, {"parameter": "Go", "is": true}]},
      {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "above": 1.0}]},
      {"from": "Idle", "to": "Combo3", "conditions": [{"parameter": "Combo", "equals": 3}]},
      {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "below": 0.5}], "duration": 0.25},
      {"from": "Hit", "to": "Idle", "exit_time": 1.0}
    ]
  }]
})";

// The expected values follow value += (target - value) * dt / (damp + dt). The second case goes
// 0.1 / 0.4 = 0.25 of the way from 0 to 1; the third goes 0.3 / 0.4 = 0.75 of the way from 2 to 0,
// which leaves 0.5. No frame runs, so transitions on Speed play no part.
TEST_F(Anim, FloatDampingIsOneStepPerCallAndZeroDampingSnaps) {
    struct Case {
        float start, target, damp, dt, expected;
    };
    const Case cases[] = {
        {0, 1, 0.1f, 0.1f, 0.5f},       // dt equal to the damping time: half way
        {0, 1, 0.3f, 0.1f, 0.25f},      // a quarter of the way
        {2, 0, 0.1f, 0.3f, 0.5f},       // downwards, dt past the damping time
        {0, 1, 0, 1.0f / 60, 1},        // no damping: snaps
        {0.5f, 0.5f, 0.2f, 0.1f, 0.5f}  // at the target: stays
    };
    Animator& a = hero(fighter);
    for (const Case& c : cases) {
        a.set_float("Speed", c.start);
        a.set_float("Speed", c.target, c.damp, c.dt);
        EXPECT_FLOAT_EQ(a.get_float("Speed"), c.expected)
            << c.start << " -> " << c.target << " damp " << c.damp << " dt " << c.dt;
    }
    a.set_float("Speed", 0);
    // Each call starts from the last result: 0.5, 0.75, 0.875. The id reaches the same parameter
    // as the name.
    for (int i = 0; i < 3; ++i) {
        a.set_float(Animator::id_of("Speed"), 1, 0.1f, 0.1f);
    }
    EXPECT_FLOAT_EQ(a.get_float("Speed"), 0.875f);
    EXPECT_EQ(log_.errors(), 0);
}

// Go has no default in the file and starts as false. Of the transitions out of Idle only "equals
// 3" is met at the end, as Speed 0.5 is not above 1.
TEST_F(Anim, ParametersStartAtTheFileDefaultsAndCodeCanAddMore) {
    Animator& a = hero(fighter);
    EXPECT_FLOAT_EQ(a.get_float("Speed"), 0.5f);
    EXPECT_EQ(a.get_integer("Combo"), 2);
    EXPECT_FALSE(a.get_bool("Go"));
    a.add_parameter("Extra", ParamKind::boolean, 1);
    EXPECT_TRUE(a.get_bool("Extra"));
    a.set_integer("Combo", 3);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Combo3");
}

// Hit and Guard need the same two conditions, so the test can show that a trigger survives a
// failed match, that file order decides between equals, and that the transition taken uses the
// trigger up.
TEST_F(Anim, TriggerStaysSetUntilExactlyOneTransitionConsumesIt) {
    Animator& a = hero(fighter);
    a.set_trigger("Hit");
    frames(5);  // "Go" is false: neither Hit nor Guard may be taken
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_TRUE(a.is_trigger_set("Hit"));

    a.set_bool("Go", true);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Hit");  // the first in file order, not Guard
    EXPECT_FALSE(a.is_trigger_set("Hit"));

    // Hit lasts 0.5, so two frames of 0.25 reach its exit time of 1.0. Go is still true: a trigger
    // left set would send Idle off again in the frames that follow.
    step(0.25);
    frames(2);  // Hit's exit time brings it back to Idle; nothing sets the trigger again
    EXPECT_EQ(a.current_state_name(), "Idle");
    frames(3);
    EXPECT_EQ(a.current_state_name(), "Idle");

    a.set_trigger("Hit");
    a.reset_trigger("Hit");
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_EQ(log_.errors(), 0);
}

// The "*" source would cover Dead itself too, and entering it again would put its time back to 0.
// The entering frame leaves the time at 0, so three frames of 0.25 on a length of 1 give 0.75.
TEST_F(Anim, AnyStateTransitionLeavesEveryStateButDoesNotReenterItsTarget) {
    Animator& a = hero(fighter);
    a.set_float("Speed", 2);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Walk");
    a.set_bool("Dead", true);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Dead");
    step(0.25);
    frames(3);  // still true, yet Dead goes on instead of restarting every frame
    EXPECT_EQ(a.current_state_name(), "Dead");
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.75f);
}

// Frames in which no transition holds leave the state waiting on its parameters alone; any change
// of one, in code or by an event of the same frame, is seen at once.
TEST_F(Anim, AWaitingStateSeesEveryChangeOfItsParameters) {
    Animator& a = hero(R"({
      "parameters": [{"name": "Go", "type": "bool"}, {"name": "Speed", "type": "float"}],
      "layers": [{"states": [
        {"name": "Idle", "length": 1, "loop": true, "events": [{"time": 0.5, "operation": "Alarm"}]},
        {"name": "Walk", "length": 1, "loop": true},
        {"name": "Run", "length": 1, "loop": true}],
        "transitions": [
          {"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Speed", "above": 1.0}]},
          {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go", "is": true}]},
          {"from": "Run", "to": "Walk", "conditions": [{"parameter": "Speed", "above": 1.0}]},
          {"from": "Walk", "to": "Idle", "conditions": [{"parameter": "Speed", "below": 0.5}]}]}]
    })");
    step(0.125);
    frames(2);
    a.set_float("Speed", 2);  // above, then back below before the next frame: still waiting
    a.set_float("Speed", 0);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Idle");
    frames(1);  // t 0.5: the event sets "Go" and the same frame leaves for Run
    EXPECT_EQ(a.current_state_name(), "Run");
    frames(3);
    a.set_float("Speed", 1.5f);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Walk");
    a.set_float("Speed", 0.25f);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_EQ(log_.errors(), 0);
}

TEST_F(Anim, TransitionSwitchesAtOnceAndReportsItsDuration) {
    Animator& a = hero(fighter);
    a.set_float("Speed", 2);
    frames(1);
    a.set_float("Speed", 0);
    step(0.125);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_FLOAT_EQ(a.normalized_time(), 0);
    EXPECT_TRUE(a.in_transition());
    frames(2);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.25f);
    EXPECT_FALSE(a.in_transition());
}

// No default is named, so Swing, the first state listed, starts. On its length of 0.5, three
// frames of 0.125 give 0.75 and the fourth gives 1.0, its exit time. Loop then starts at 0 and
// reaches 0.5 after four more frames; Go alone does not let it out earlier.
TEST_F(Anim, ExitTimeWaitsForTheNormalisedMoment) {
    Animator& a = hero(R"({
      "parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"states": [
        {"name": "Swing", "length": 0.5},
        {"name": "Loop", "length": 1, "loop": true},
        {"name": "Next", "length": 1}],
       "transitions": [
        {"from": "Swing", "to": "Loop", "exit_time": 1.0},
        {"from": "Loop", "to": "Next", "exit_time": 0.5, "conditions": [{"parameter": "Go", "is": true}]}]}]
    })");
    step(0.125);
    frames(3);
    EXPECT_EQ(a.current_state_name(), "Swing");
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.75f);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Loop");

    a.set_bool("Go", true);
    frames(3);  // Loop at 0.375: before its exit time
    EXPECT_EQ(a.current_state_name(), "Loop");
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Next");
}

// The question for a looping state is whether this frame passed 0.9 of some loop. Total time past
// 0.9 would already hold when Go turns true at 1.25, and the fraction alone, 0.08 at the end,
// would miss the frame that jumped from 1.75 over 1.9.
TEST_F(Anim, ExitTimeOnALoopHoldsInLaterLoopsAndWhenAFrameJumpsPastIt) {
    Animator& a = hero(R"({
      "parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"states": [{"name": "Loop", "length": 1, "loop": true}, {"name": "Next"}],
        "transitions": [{"from": "Loop", "to": "Next", "exit_time": 0.9,
                         "conditions": [{"parameter": "Go", "is": true}]}]}]
    })");
    step(0.25);
    frames(5);  // t = 1.25: the first loop's 0.9 went by with Go false
    a.set_bool("Go", true);
    frames(2);  // t = 1.75
    EXPECT_EQ(a.current_state_name(), "Loop");
    step(1.0 / 3);
    frames(1);  // t = 2.08: this frame passed 1.9
    EXPECT_EQ(a.current_state_name(), "Next");
}

// The file lists the events out of order, but they arrive by time. A frame fires what lies after
// its start up to and including its end, so the event at 0 fires again at 1.0 and is not repeated
// in the frame after. On entry, time 0 itself counts.
TEST_F(Anim, EventsFireOncePerPassAndAgainOnEachLoop) {
    Animator& a = hero(R"({
      "layers": [{"states": [{"name": "Run", "length": 1, "loop": true, "events": [
        {"time": 0.75, "operation": "Land"}, {"time": 0.25, "operation": "Step"},
        {"time": 0, "operation": "Say", "argument": "go"}]}]}]
    })");
    step(0.125);
    frames(1);
    EXPECT_THAT(sink->got, ElementsAre("Say go"));  // an event at 0 fires on entry
    frames(7);  // t = 1.0: the loop's end is the next loop's start
    EXPECT_THAT(sink->got, ElementsAre("Say go", "Step", "Land", "Say go"));
    sink->got.clear();
    frames(8);
    EXPECT_THAT(sink->got, ElementsAre("Step", "Land", "Say go"));
    EXPECT_FLOAT_EQ(a.normalized_time(), 2.0f);
    EXPECT_EQ(log_.errors(), 0);
}

// 0.3125 / 0.125 = 2.5, and the end of the frame counts, so the event at 2.5 is included. Once
// does not loop: its first frame covers 3.125 lengths and still passes 0.5 a single time.
TEST_F(Anim, EventsFireWhenALongFrameJumpsOverThemOncePerLoopPassed) {
    Animator& a = hero(R"({
      "layers": [{"states": [
        {"name": "Blink", "length": 0.125, "loop": true, "events": [{"time": 0.5, "operation": "Step"}]},
        {"name": "Once", "length": 0.1, "events": [{"time": 0.5, "operation": "Land"}]}]}]
    })");
    step(0.3125);
    frames(1);  // 2.5 loops: at 0.5, 1.5 and 2.5
    EXPECT_THAT(sink->got, ElementsAre("Step", "Step", "Step"));
    sink->got.clear();
    ASSERT_TRUE(a.play("Once"));
    frames(3);  // not looping: once, then never again
    EXPECT_THAT(sink->got, ElementsAre("Land"));
}

// Scale 0 has to hold transitions as well as time: the trigger stays set although the one
// condition of Idle to Hit is met. Two frames of 0.125 stop at 0.25, before the event at 0.5, so
// the sink has to be empty.
TEST_F(Anim, StandsStillAtTimeScaleZero) {
    Animator& a = hero(R"({
      "parameters": [{"name": "Hit", "type": "trigger"}],
      "layers": [{"states": [
        {"name": "Idle", "length": 1, "loop": true, "events": [{"time": 0.5, "operation": "Step"}]},
        {"name": "Hit"}],
        "transitions": [{"from": "Idle", "to": "Hit", "conditions": [{"parameter": "Hit"}]}]}]
    })");
    step(0.125);
    frames(2);
    engine_.time().set_time_scale(0);
    a.set_trigger("Hit");
    frames(10);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.25f);
    EXPECT_EQ(a.current_state_name(), "Idle");
    EXPECT_TRUE(a.is_trigger_set("Hit"));
    EXPECT_TRUE(sink->got.empty());
    engine_.time().set_time_scale(0.5f);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Hit");
}

// A state with nothing to do but let its time pass keeps no stale step: a new delta time, a new
// speed and a parameter that makes a transition hold each count from their frame on.
TEST_F(Anim, AQuietStateFollowsNewStepsSpeedsAndParameters) {
    Animator& a = hero(R"({
      "parameters": [{"name": "Go", "type": "bool"}],
      "layers": [{"states": [{"name": "Idle", "length": 1, "loop": true},
                             {"name": "Run", "length": 1, "loop": true}],
        "transitions": [{"from": "Idle", "to": "Run", "conditions": [{"parameter": "Go", "is": true}]}]}]
    })");
    step(0.125);
    frames(4);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.5f);
    step(0.0625);
    frames(2);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.625f);
    a.set_speed(2);
    frames(1);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.75f);
    a.set_bool("Go", true);
    frames(1);
    EXPECT_EQ(a.current_state_name(), "Run");
    EXPECT_FLOAT_EQ(a.normalized_time(), 0);
}

// Both layers get the same 0.25 s and divide it by their own state's length: 0.25 / 1 for Legs,
// 0.25 / 0.5 for Wave. Upper starts in its named default, not in Rest, its first state. A layer
// out of range gives an empty name.
TEST_F(Anim, LayersAdvanceOnTheirOwn) {
    Animator& a = hero(R"({
      "layers": [{"states": [{"name": "Legs", "length": 1, "loop": true}]},
                 {"name": "Upper", "default": "Wave",
                  "states": [{"name": "Rest", "length": 1}, {"name": "Wave", "length": 0.5, "loop": true}]}]
    })");
    step(0.125);
    frames(2);
    EXPECT_EQ(a.layer_count(), 2);
    EXPECT_EQ(a.current_state_name(1), "Wave");
    EXPECT_FLOAT_EQ(a.normalized_time(0), 0.25f);
    EXPECT_FLOAT_EQ(a.normalized_time(1), 0.5f);
    EXPECT_EQ(a.current_state_name(5), "");
}

// Frames spent disabled or inactive are not made up later: six frames of 0.125 pass, but only the
// last two count, giving 0.25 and not 0.75.
TEST_F(Anim, OnlyActiveEnabledAnimatorsAdvance) {
    Animator& a = hero(fighter);
    step(0.125);
    a.set_enabled(false);
    frames(2);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0);
    a.set_enabled(true);
    a.game_object().set_active(false);
    frames(2);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0);
    a.game_object().set_active(true);
    frames(2);
    EXPECT_FLOAT_EQ(a.normalized_time(), 0.25f);
    // `a` must not be used after this; one frame passes before the count is read.
    engine_.destroy(&a.game_object());
    frames(1);
    EXPECT_EQ(AnimationSystem::of(engine_).animator_count(), 0u);
}

// Hero sits between two plain animators, so a pass that lost its place when Hero went would show
// in their times. Their Idle gives no length, and 0.3125 after 0.3125 s takes it as 1. Poof covers
// 2.5 loops in the frame, so a pass that carried on would call Vanish again.
TEST_F(Anim, AnEventMayDisableAndDestroyItsOwnAnimatorMidPass) {
    write("animators/plain.json", R"({"layers": [{"states": [{"name": "Idle", "loop": true}]}]})");
    GameObject& before = engine_.create_object("Before");
    Animator& first = before.add_component<Animator>();
    ASSERT_TRUE(first.set_controller("animators/plain.json"));
    hero(R"({"layers": [{"states": [{"name": "Poof", "length": 0.125, "loop": true,
        "events": [{"time": 0.5, "operation": "Vanish"}, {"time": 0.6, "operation": "Step"}]}]}]})");
    GameObject& after = engine_.create_object("After");
    Animator& last = after.add_component<Animator>();
    ASSERT_TRUE(last.set_controller("animators/plain.json"));
    step(0.3125);
    EventSink::vanished = 0;
    frames(1);  // Hero's pass stops at its first event (Step is not sent); the others still move
    EXPECT_EQ(EventSink::vanished, 1);
    EXPECT_FLOAT_EQ(first.normalized_time(), 0.3125f);
    EXPECT_FLOAT_EQ(last.normalized_time(), 0.3125f);
    frames(1);
    EXPECT_EQ(AnimationSystem::of(engine_).animator_count(), 2u);
    EXPECT_FLOAT_EQ(last.normalized_time(), 0.625f);
    EXPECT_EQ(log_.errors(), 0);
}

// The path goes in through the registered field and not through set_controller. The template is
// made inactive before it gets its Animator, so the load is left to the copy, which carries the
// path and wakes when made active.
TEST_F(Anim, ControllerFieldLoadsAtAwakeAndCopiesCarryIt) {
    write("animators/test.json", fighter);
    GameObject& go = engine_.create_object("Template");
    go.set_active(false);
    Animator& a = go.add_component<Animator>();
    const FieldInfo* f = TypeRegistry::global().find("Animator")->field("controller");
    ASSERT_NE(f, nullptr);
    // read asks for a resolver, but a path holds no object reference, so this one has nothing to
    // find.
    struct NoRefs : RefResolver {
        GameObject* resolve(std::string_view, GameObject&) override { return nullptr; }
    } refs;
    f->read(a, Json("animators/test.json"), refs);
    GameObject* copy = engine_.instantiate(go);
    ASSERT_NE(copy, nullptr);
    copy->set_active(true);
    EXPECT_EQ(copy->get_component<Animator>()->current_state_name(), "Idle");
    EXPECT_EQ(log_.errors(), 0);
}

TEST_F(Anim, BadInputIsAnErrorLineNamingThePlaceAndNeverACrash) {
    struct Case {
        const char* label;
        std::string path;
        std::string text;  // written to `path` unless empty
        std::string expected;
    };
    const auto with_transition = [](const std::string& tr) {
        return R"({"parameters": [{"name": "Go", "type": "bool"}, {"name": "Speed", "type": "float"}],
                   "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Run"}],
                   "transitions": [)" +
               tr + "]}]}";
    };
    const Case cases[] = {
        {"malformed", "animators/bad.json", R"({"layers": [)", "malformed JSON"},
        {"unknown parameter", "animators/bad.json",
         with_transition(R"({"from": "Idle", "to": "Run", "conditions": [{"parameter": "Jump"}]})"),
         "layer \"Base\", transition 0, condition 0: unknown parameter \"Jump\""},
        {"missing state", "animators/bad.json",
         with_transition(R"({"from": "Idle", "to": "Fly", "exit_time": 1})"),
         "layer \"Base\", transition 0: no state \"Fly\""},
        {"missing source", "animators/bad.json",
         with_transition(R"({"from": "Swim", "to": "Run", "exit_time": 1})"), "no state \"Swim\""},
        {"wrong test", "animators/bad.json",
         with_transition(
             R"({"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "is": true}]})"),
         "\"is\" cannot test the float parameter \"Speed\""},
        {"never leaves", "animators/bad.json", with_transition(R"({"from": "*", "to": "Run"})"),
         "needs a condition or an exit time"},
        {"misspelt key", "animators/bad.json",
         with_transition(R"({"from": "Idle", "to": "Run", "exittime": 1})"),
         "unknown key \"exittime\""},
        {"event time", "animators/bad.json",
         R"({"layers": [{"states": [{"name": "A", "events": [{"time": 2, "operation": "Step"}]}]}]})",
         "state 0 \"A\", event 0: \"time\" is normalised"},
        {"zero length", "animators/bad.json",
         R"({"layers": [{"states": [{"name": "A", "length": 0}]}]})", "\"length\" must be above 0"},
        {"no states", "animators/bad.json", R"({"layers": []})",
         "layer 0 needs at least one state"},
        {"int beyond range", "animators/bad.json",
         R"({"parameters": [{"name": "Lives", "type": "int", "default": 4294967297}],
             "layers": [{"states": [{"name": "A"}]}]})",
         "parameter \"Lives\" default: expected a whole number"},
        {"int wrapping to -1", "animators/bad.json",
         R"({"parameters": [{"name": "Lives", "type": "int", "default": 18446744073709551615}],
             "layers": [{"states": [{"name": "A"}]}]})",
         "parameter \"Lives\" default: expected a whole number"},
        {"nested 100000 deep", "animators/bad.json",
         R"({"layers": [{"states": [{"name": "A", "speed": )" + std::string(100'000, '[') +
             std::string(100'000, ']') + "}]}]}",
         "values nested more than 64 levels deep"},
        {"clip and blend", "animators/bad.json",
         R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"states": [{"name": "A",
             "clip": "A", "blend": {"parameter": "S", "clips": [{"clip": "A"}, {"clip": "B", "at": 1}]}}]}]})",
         "\"clip\" or a \"blend\", not both"},
        {"blend on a bool", "animators/bad.json",
         R"({"parameters": [{"name": "Go", "type": "bool"}], "layers": [{"states": [{"name": "A",
             "blend": {"parameter": "Go", "clips": [{"clip": "A", "at": 0}, {"clip": "B", "at": 1}]}}]}]})",
         "the blend's parameter \"Go\" is not a float parameter"},
        {"blend points out of order", "animators/bad.json",
         R"({"parameters": [{"name": "S", "type": "float"}], "layers": [{"states": [{"name": "A",
             "blend": {"parameter": "S", "clips": [{"clip": "A", "at": 1}, {"clip": "B", "at": 1}]}}]}]})",
         "clip 1: \"at\" must grow"},
        {"missing file", "animators/none.json", "", "does not exist"},
        {"climbs", "../outside.json", "", "is refused"},
        {"absolute", "/etc/passwd", "", "is refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.text.empty()) {
            write(c.path, c.text);
        }
        log_.clear();
        GameObject& go = engine_.create_object(std::string("Bad ") + c.label);
        Animator& a = go.add_component<Animator>();
        a.add_parameter("Mine", ParamKind::floating, 2);
        EXPECT_FALSE(a.set_controller(c.path));
        ASSERT_EQ(log_.errors(), 1);
        EXPECT_THAT(log_.lines()[0].text, HasSubstr("Animator on \"Bad " + std::string(c.label) +
                                                    "\": controller \"" + c.path + "\": "));
        EXPECT_THAT(log_.lines()[0].text, HasSubstr(c.expected));
        EXPECT_EQ(a.current_state_name(), "");
        EXPECT_FLOAT_EQ(a.get_float("Mine"), 2);
        frames(1);
        engine_.destroy(&go);
    }
}

// Wrong calls are logged and leave the animator usable: Talk is still current at the end.
TEST_F(Anim, CodeMisuseAndUnhandledEventsAreErrorLinesNamingTheObject) {
    Animator& a = hero(R"({"parameters": [{"name": "Speed", "type": "float"}],
      "layers": [{"states": [{"name": "Talk", "length": 0.1, "events": [{"time": 0.5, "operation": "Shout"}]}]}]})");
    a.set_bool("Speed", true);
    EXPECT_TRUE(
        log_.contains("Animator on \"Hero\": set_bool on parameter \"Speed\" of another kind"));
    a.set_trigger("Nope");
    EXPECT_TRUE(
        log_.contains_part("Animator on \"Hero\": set_trigger on a parameter it does not have"));
    EXPECT_FALSE(a.play("Sing"));
    EXPECT_TRUE(log_.contains_part("play(\"Sing\", layer 0): no such state"));
    // Emptied so that the line found below comes from the frames. The event lies at 0.05 s, half
    // of the length 0.1, and four frames at the clock's own step have to get past it.
    log_.clear();
    frames(4);
    EXPECT_TRUE(
        log_.contains("Animator on \"Hero\": event \"Shout\" of state \"Talk\" in "
                      "\"animators/test.json\" reached no behaviour"));
    EXPECT_EQ(a.current_state_name(), "Talk");
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

// Checks the real files, so a controller that breaks a parser rule shows up here and not first in
// a scene. The iterator does not descend into subfolders, and each entry counts as a controller,
// so an unrelated file put there fails the test.
TEST(ShippedControllers, EveryFileUnderAssetsAnimatorsParses) {
    const auto dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets/animators";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        std::string error;
        EXPECT_NE(parse_controller(text, entry.path().filename().string(), error), nullptr)
            << entry.path() << ": " << error;
        ++files;
    }
    // Without this an empty folder would pass with nothing tested.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace viza::test

/*
 * Runs the ready-made sequences on a Recorder and watches what they do to an Animator's parameters
 * and to counters. Timing is checked frame by frame: a simulated clock gives each frame a known
 * length, and the Recorder's script reads values from inside the hooks. A sequence takes effect
 * only once it is started on the host or advanced by hand, and its delays count game time, so the
 * time scale can hold it back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "game/common/actions.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A host behaviour to run the sequences on, and an animator with one parameter of each kind used.
class ActionsTest : public ::testing::Test {
protected:
    // Runs one frame at the end, so that the hooks of a first frame are over before a test
    // installs its script.
    ActionsTest() {
        GameObject& go = t.engine.create_object("Rig");
        anim = &go.add_component<Animator>();
        anim->add_parameter("Attack", ParamKind::boolean);
        anim->add_parameter("Armed", ParamKind::boolean, 1);
        anim->add_parameter("Speed", ParamKind::floating);
        host = &go.add_component<Recorder>();
        t.engine.frame();
    }
    // Frames run, with the bool `name` as it reads after each frame's late update.
    std::vector<bool> bool_per_frame(std::string_view name, int frames) {
        std::vector<bool> out;
        host->script = [&](Recorder&, std::string_view hook) {
            if (hook == "late_update") {
                out.push_back(anim->get_bool(name));
            }
        };
        t.engine.run_frames(frames);
        // The script refers to locals of this call, so it must go before they do.
        host->script = nullptr;
        return out;
    }
    // Sequences take ids while the checks read by name, so the two also have to agree on the
    // parameter.
    const std::int32_t attack = Animator::id_of("Attack");
    const std::int32_t armed = Animator::id_of("Armed");
    const std::int32_t speed = Animator::id_of("Speed");
    TestEngine t;
    // Both point at components of "Rig", which lives in the engine of t.
    Animator* anim;
    Recorder* host;
};

TEST_F(ActionsTest, AnimateOnceSetsAtOnceAndClearsAtTheNextPhysicsTick) {
    t.engine.time().set_time_scale(0);  // frames go on, physics steps stand still
    host->start_routine(Actions::AnimateOnce(anim, attack));
    // start_routine runs the sequence up to its first wait, so the value is set before any frame.
    EXPECT_TRUE(anim->get_bool("Attack"));
    EXPECT_THAT(bool_per_frame("Attack", 3), ElementsAre(true, true, true));
    t.engine.time().set_time_scale(1);
    // The first frame with the scale back at 1 already reads false: the clearing comes before that
    // frame's late update.
    EXPECT_THAT(bool_per_frame("Attack", 5), ElementsAre(false, false, false, false, false));
    EXPECT_EQ(t.engine.routines().running(), 0u);
}

TEST_F(ActionsTest, AnimateOnceWithDelayWaitsGameSecondsFirst) {
    t.clock().set_step(0.02);
    host->start_routine(Actions::AnimateOnce(anim, attack, 0.05f));
    EXPECT_FALSE(anim->get_bool("Attack"));
    // Frames end at 0.02, 0.04 and 0.06 s. The third is the first past 0.05 s and sets the bool;
    // the fourth has cleared it again by its late update.
    EXPECT_THAT(bool_per_frame("Attack", 5), ElementsAre(false, false, true, false, false));
}

TEST_F(ActionsTest, AnimateOnceFloatAlwaysEndsAtZero) {
    for (float value : {-3.5f, 0.0f, 7.0f, 1e30f}) {
        SCOPED_TRACE(value);
        // Differs from each value under test, so that setting 0 is seen as a change too.
        anim->set_float(speed, 0.25f);
        host->start_routine(Actions::AnimateOnceFloat(anim, speed, value));
        EXPECT_EQ(anim->get_float("Speed"), value);
        float in_late_update = -1;
        host->script = [&](Recorder&, std::string_view hook) {
            if (hook == "late_update") {
                in_late_update = anim->get_float("Speed");
            }
        };
        t.engine.frame();
        host->script = nullptr;
        EXPECT_EQ(in_late_update, value);  // held through the frame, cleared after it is drawn
        EXPECT_EQ(anim->get_float("Speed"), 0.0f);
    }
}

TEST_F(ActionsTest, SetBoolChangesOnlyAfterTheDelay) {
    t.clock().set_step(0.02);
    host->start_routine(Actions::SetBool(anim, armed, false, 0.05f));
    host->start_routine(Actions::SetBool(anim, attack, false, 0.05f));
    std::vector<bool> attack_seen;
    host->script = [&](Recorder&, std::string_view hook) {
        if (hook == "late_update" || hook == "fixed_update") {
            attack_seen.push_back(anim->get_bool("Attack"));
        }
    };
    EXPECT_TRUE(anim->get_bool("Armed"));
    // Armed starts as true. 0.02 and 0.04 s fall short of the delay and 0.06 s is past it, so the
    // third frame is the first to read false.
    EXPECT_THAT(bool_per_frame("Armed", 4), ElementsAre(true, true, false, false));
    EXPECT_THAT(attack_seen, ::testing::Each(false));
    host->start_routine(Actions::SetBool(anim, attack, true, 0.0f));
    EXPECT_THAT(bool_per_frame("Attack", 2), ElementsAre(true, true));
}

TEST_F(ActionsTest, DelayCallWithZeroDelayRunsAtTheNextAdvance) {
    int calls = 0;
    Routine r = Actions::DelayCall([&calls] { ++calls; }, 0.0f);
    // Advanced by hand, without an engine: the first call runs up to the wait, the second passes
    // it and makes the call.
    r.advance();
    EXPECT_EQ(calls, 0);
    r.advance();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.done());

    // start_routine makes that first advance itself, so a single frame is enough. The count still
    // holds the 1 from above.
    host->start_routine(Actions::DelayCall([&calls] { ++calls; }, 0.0f));
    EXPECT_EQ(calls, 1);
    t.engine.frame();
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionsTest, DelayCallStartedAtTimeScaleZeroWaitsForTheScaleToRise) {
    int calls = 0;
    t.engine.time().set_time_scale(0);
    host->start_routine(Actions::DelayCall([&calls] { ++calls; }, 0.1f));
    // At 1/60 s a frame this is two seconds of clock time, twenty times the delay, yet no game
    // time passes.
    t.engine.run_frames(120);
    EXPECT_EQ(calls, 0);
    t.engine.time().set_time_scale(1);
    // The delay of 0.1 s is six frames of 1/60 s: five give about 0.083 s, the sixth completes it.
    t.engine.run_frames(5);
    EXPECT_EQ(calls, 0);
    t.engine.run_frames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, SequencesNeverStartedHaveNoEffect) {
    int calls = 0;
    {
        Routine built[] = {
            Actions::AnimateOnce(anim, attack),
            Actions::AnimateOnce(anim, attack, 0),
            Actions::AnimateOnceFloat(anim, speed, 5),
            Actions::SetBool(anim, armed, false, 0),
            Actions::DelayCall([&calls] { ++calls; }, 0),
            Actions::DelayCall<int>([&calls](int v) { calls += v; }, 3, 0),
        };
        t.engine.run_frames(3);
    }
    // The block has destroyed the sequences unstarted; this frame shows that destroying them has
    // no late effect either.
    t.engine.run_frames(1);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(anim->get_bool("Attack"));
    EXPECT_TRUE(anim->get_bool("Armed"));
    EXPECT_EQ(anim->get_float("Speed"), 0.0f);
}

TEST_F(ActionsTest, ArgumentsAreCapturedWhenTheSequenceIsBuilt) {
    std::vector<std::string> got;
    std::string word = "before";
    float delay = 0.0f;
    std::function<void(std::string)> action = [&got](std::string s) {
        got.push_back("first " + s);
    };
    Routine r = Actions::DelayCall<std::string>(action, word, delay);
    // A sequence that referred to these variables would wait 10 s and then hand "after" to the
    // second action.
    word = "after";
    delay = 10.0f;
    action = [&got](std::string s) { got.push_back("second " + s); };
    std::int32_t id = attack;
    Routine once = Actions::AnimateOnce(anim, id);
    id = armed;
    host->start_routine(std::move(r));
    host->start_routine(std::move(once));
    t.engine.run_frames(2);
    EXPECT_THAT(got, ElementsAre("first before"));
    EXPECT_TRUE(anim->get_bool("Armed"));  // untouched: the sequence kept Attack
}

TEST_F(ActionsTest, AnimatorGoneBeforeTheStepIsAnErrorAndEndsTheSequence) {
    GameObject& other = t.engine.create_object("Puppet");
    auto& puppet = other.add_component<Animator>();
    puppet.add_parameter("Attack", ParamKind::boolean);
    t.clock().set_step(0.02);
    host->start_routine(Actions::AnimateOnce(&puppet, attack, 0.05f));
    // The routine runs on host, which stays alive, so the sequence still resumes at 0.06 s, with
    // its animator gone.
    t.engine.destroy(&other);
    t.engine.run_frames(5);
    // The message names the type and object of the host that runs the routine, not the puppet.
    EXPECT_TRUE(t.log.contains_part("Exception in TestRecorder.routine on \"Rig\""));
    EXPECT_EQ(t.engine.routines().running(), 0u);
}

}  // namespace
}  // namespace viza::test

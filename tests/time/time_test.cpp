#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAreArray;

int count_of(std::string_view line) {
    return static_cast<int>(std::count(journal().begin(), journal().end(), line));
}

// Overloaded on the wait type, so the two routines differ only in the clock they wait for.
Routine note_after(WaitSeconds w, std::string line) {
    co_await w;
    journal().push_back(line);
}
Routine note_after(WaitRealSeconds w, std::string line) {
    co_await w;
    journal().push_back(line);
}

TEST(TimeScale, ZeroStopsGameTimeButNotFramesOrRealTime) {
    TestEngine t;
    // Set before the first frame, so game time has not moved at all when the scale returns to 1
    // and the 0.1 s wait still has its full length to go.
    t.engine.time().set_time_scale(0);
    auto& r = t.engine.create_object("H").add_component<Recorder>();
    r.start_routine(note_after(WaitSeconds{0.1}, "game wait"));
    r.start_routine(note_after(WaitRealSeconds{0.1}, "real wait"));
    t.engine.run_frames(30);
    EXPECT_EQ(count_of("H.update"), 30);
    EXPECT_EQ(count_of("H.late_update"), 30);
    EXPECT_EQ(count_of("H.fixed_update"), 0);
    EXPECT_EQ(count_of("game wait"), 0);
    EXPECT_EQ(count_of("real wait"), 1);
    EXPECT_EQ(t.engine.time().delta_time(), 0.0f);
    EXPECT_EQ(t.engine.time().time(), 0.0);
    // 30 frames of 1/60 s, well past the 0.1 s of the real wait, which therefore fired once.
    EXPECT_NEAR(t.engine.time().real_time(), 0.5, 1e-9);
    EXPECT_NEAR(t.engine.time().unscaled_delta_time(), 1.0 / 60, 1e-7);

    t.engine.time().set_time_scale(1);
    t.engine.run_frames(5);
    EXPECT_EQ(count_of("game wait"), 0);
    t.engine.run_frames(1);  // 6 frames of 1/60 s make the 0.1 s
    EXPECT_EQ(count_of("game wait"), 1);
    EXPECT_GT(count_of("H.fixed_update"), 0);
}

TEST(TimeScale, NegativeAndNonFiniteScalesAreRefused) {
    Time time;
    EXPECT_TRUE(time.set_time_scale(0.5f));
    // NaN is in the list because a plain "less than zero" test is false for it. The scale was
    // first set to 0.5, so the check inside the loop would notice both a stored bad value and a
    // reset to 1.
    for (float bad : {-1.0f, -0.0001f, NAN, INFINITY, -INFINITY}) {
        EXPECT_FALSE(time.set_time_scale(bad)) << bad;
        EXPECT_EQ(time.time_scale(), 0.5f);
    }
    EXPECT_TRUE(time.set_time_scale(0));
    EXPECT_EQ(time.time_scale(), 0.0f);
}

// Fixed steps of 0.02 s catch up with scaled game time: 0, 1 or several a frame.
TEST(FixedSteps, CatchUpWithScaledTime) {
    struct Case {
        double step;
        float scale;
        // Steps in frame n are the whole steps in the total so far minus those already taken. With
        // 0.05 s frames the totals 0.05, 0.10, 0.15 and 0.20 hold 2, 5, 7 and 10 steps, which
        // gives 2, 3, 2, 3. The remainder carries over, so no time is lost between frames.
        std::vector<int> per_frame;
    };
    const Case cases[] = {
        {0.01, 1, {0, 1, 0, 1, 0, 1}},
        {0.02, 1, {1, 1, 1, 1}},
        {0.05, 1, {2, 3, 2, 3}},
        {1.0 / 60, 1, {0, 1, 1, 1, 1, 1, 0, 1}},
        {0.02, 2, {2, 2, 2}},
        {0.02, 0.5f, {0, 1, 0, 1}},
        {0.02, 0, {0, 0, 0}},
        {1.0, 1, {16, 17, 17, 16}},  // each frame counts as 1/3 s
        {1.0, 3, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + " scale " + std::to_string(c.scale));
        // A new engine for each case, so no leftover fraction of a step shifts the pattern.
        TestEngine t;
        t.clock().set_step(c.step);
        t.engine.time().set_time_scale(c.scale);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.per_frame.size(); ++i) {
            const auto before = t.engine.time().fixed_step_count();
            t.engine.frame();
            got.push_back(static_cast<int>(t.engine.time().fixed_step_count() - before));
        }
        EXPECT_THAT(got, ElementsAreArray(c.per_frame));
    }
}

TEST(FixedSteps, FixedUpdateSeesTheFixedClock) {
    TestEngine t;
    t.clock().set_step(0.05);
    std::vector<float> deltas;
    std::vector<double> times;
    auto& r = t.engine.create_object("H").add_component<Recorder>();
    r.script = [&](Recorder& self, std::string_view hook) {
        if (hook == "fixed_update") {
            deltas.push_back(self.engine().time().delta_time());
            times.push_back(self.engine().time().time());
        }
    };
    t.engine.run_frames(3);
    // Three frames of 0.05 s make 0.15 s and so 7 steps, of which H sees the last 5. The first it
    // sees is step 3 at 0.06 and the last is step 7 at 0.14.
    ASSERT_EQ(deltas.size(), 5u);  // the first frame's two steps come before start
    for (float d : deltas) {
        EXPECT_FLOAT_EQ(d, 0.02f);
    }
    EXPECT_NEAR(times.front(), 0.06, 1e-6);
    EXPECT_NEAR(times.back(), 0.14, 1e-6);
    // Once the frame is over, delta_time gives the frame's length again, not the 0.02 that
    // fixed_update saw.
    EXPECT_FLOAT_EQ(t.engine.time().delta_time(), 0.05f);
}

// A huge time scale neither hangs nor builds up a debt: the scale is taken as 100, a frame runs at
// most 64 physics steps, and the rest are dropped and counted, the physics clock kept within a
// step of game time.
TEST(FixedSteps, AHugeTimeScaleIsClampedAndTheCatchUpBounded) {
    TestEngine t;
    EXPECT_TRUE(t.engine.time().set_time_scale(1e6f));
    EXPECT_EQ(t.engine.time().time_scale(), Time::max_time_scale);
    t.clock().set_step(1.0);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const auto before = t.engine.time().fixed_step_count();
        t.engine.frame();
        EXPECT_EQ(t.engine.time().fixed_step_count() - before, Time::max_fixed_steps_per_frame);
        EXPECT_NEAR(t.engine.time().time(), frame * 100.0 / 3, 1e-3);
        EXPECT_LE(t.engine.time().time() - t.engine.time().fixed_time(), Time::fixed_delta);
    }
    // About 1667 steps' worth of game time a frame, 64 run, the rest counted as dropped.
    const Time& time = t.engine.time();
    const auto dropped = time.dropped_fixed_steps();
    EXPECT_EQ(time.fixed_step_count(), 3 * Time::max_fixed_steps_per_frame);
    EXPECT_NEAR(static_cast<double>(time.fixed_step_count() + dropped),
                time.time() / Time::fixed_delta, 1.0);
    // Back at a scale of 1, nothing more is dropped.
    t.engine.time().set_time_scale(1);
    t.clock().set_step(0.02);
    t.engine.run_frames(10);
    EXPECT_EQ(t.engine.time().dropped_fixed_steps(), dropped);
}

TEST(FrameDelta, IsCappedAtAThirdOfASecond) {
    struct Case {
        double step;
        float scale;
        float delta;
    };
    // The cap comes before the scale: a 5 s frame counts as 1/3 s and at scale 2 becomes 2/3 s,
    // above the cap itself. The 0.25 s frame is below the cap and passes unchanged.
    for (const Case& c :
         {Case{1.0, 1, 1.0f / 3}, Case{5.0, 2, 2.0f / 3}, Case{0.25, 1, 0.25f}, Case{0.5, 0, 0}}) {
        SCOPED_TRACE(c.step);
        TestEngine t;
        t.clock().set_step(c.step);
        t.engine.time().set_time_scale(c.scale);
        t.engine.run_frames(3);
        EXPECT_FLOAT_EQ(t.engine.time().delta_time(), c.delta);
        EXPECT_NEAR(t.engine.time().time(), 3.0 * c.delta, 1e-5);
        // Real time keeps the full length: three 5 s frames give 15 s here, against 2 s of game
        // time.
        EXPECT_NEAR(t.engine.time().real_time(), 3 * c.step, 1e-9);
        EXPECT_EQ(t.engine.time().frame_count(), 3);
    }
}

}  // namespace
}  // namespace viza::test

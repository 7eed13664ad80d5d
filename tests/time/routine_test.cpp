/*
 * Checks coroutine routines started on a behaviour: where in the frame each kind of wait resumes,
 * what ends a routine, and how exceptions in one are handled. start_routine advances the body to
 * its first wait at once and returns a nonzero id, or 0 when nothing was left running; the engine
 * then resumes it during later frames. Routine lines and recorder hooks go into one journal, so
 * their order can be compared directly. Lifetime is observed through a shared flag that is cleared
 * when the coroutine frame is destroyed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/recorder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

void note(std::string line) {
    journal().push_back(std::move(line));
}

// The "R." prefix gives these lines the same form as a recorder's "H.update", so they interleave
// with the hooks and can be picked by the part after the dot.
template <class Wait>
Routine before_and_after(Wait wait) {
    note("R.first");
    co_await wait;
    note("R.after");
}

// Runs one frame-pass per wait: where in the frame the step after the wait runs.
class Waits : public ::testing::Test {
protected:
    // The fixture uses up frame 1, so H has started and the first frame a test runs is number 2.
    // Expectations that name frame numbers depend on this.
    Waits() {
        t.clock().set_step(0.02);  // one physics step a frame
        host = &t.engine.create_object("H").add_component<Recorder>();
        t.engine.frame();
        journal().clear();
    }
    std::vector<std::string> frame_lines() {
        auto lines = journal();
        std::erase_if(lines, [](const std::string& l) { return l == "H.on_disable"; });
        return lines;
    }
    TestEngine t;
    Recorder* host;
};

TEST_F(Waits, EachWaitResumesAtItsPlaceInTheFrame) {
    struct Case {
        const char* what;
        // A factory and not a Routine, because a routine runs through once and must be built
        // afresh when its case starts.
        std::function<Routine()> make;
        int frames;
        // The whole expected journal, including the line written inside start_routine before any
        // frame runs.
        std::vector<std::string> lines;
    };
    const std::vector<std::string> frame = {"H.fixed_update", "H.update", "H.late_update"};
    // With 0.02 s a frame, a wait of 0.03 s is not over after one frame (0.02) but is after two
    // (0.04), hence the two frames in the timed cases. A wait of 0 s still goes to the next update
    // pass instead of continuing at once. Timed and next-frame waits resume between update and
    // late_update, a physics wait right after fixed_update.
    const Case cases[] = {
        {"next frame",
         [] { return before_and_after(WaitNextFrame{}); },
         1,
         {"R.first", "H.fixed_update", "H.update", "R.after", "H.late_update"}},
        {"end of frame",
         [] { return before_and_after(WaitEndOfFrame{}); },
         1,
         {"R.first", "H.fixed_update", "H.update", "H.late_update", "R.after"}},
        {"physics tick",
         [] { return before_and_after(WaitFixedStep{}); },
         1,
         {"R.first", "H.fixed_update", "R.after", "H.update", "H.late_update"}},
        {"0 game seconds",
         [] { return before_and_after(WaitSeconds{0}); },
         1,
         {"R.first", "H.fixed_update", "H.update", "R.after", "H.late_update"}},
        {"0.03 game seconds",
         [] { return before_and_after(WaitSeconds{0.03}); },
         2,
         {"R.first", "H.fixed_update", "H.update", "H.late_update", "H.fixed_update", "H.update",
          "R.after", "H.late_update"}},
        {"0.03 real seconds",
         [] { return before_and_after(WaitRealSeconds{0.03}); },
         2,
         {"R.first", "H.fixed_update", "H.update", "H.late_update", "H.fixed_update", "H.update",
          "R.after", "H.late_update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        journal().clear();
        EXPECT_NE(host->start_routine(c.make()), 0u);
        // The first advance ran inside start_routine, up to the wait.
        EXPECT_THAT(journal(), ElementsAre("R.first"));
        t.engine.run_frames(c.frames);
        EXPECT_THAT(journal(), ElementsAreArray(c.lines));
        // A routine that has run to its end is dropped by the engine, so no case leaves one behind
        // for the next.
        EXPECT_EQ(t.engine.routines().running(), 0u);
    }
}

TEST_F(Waits, StepAfterAWaitNeverRunsInTheResumeThatSetIt) {
    // Started from update: the end of this frame, then the next frame.
    host->script = [](Recorder& r, std::string_view hook) {
        // True in the first of the four frames run below and in no other, so one routine is
        // started.
        if (hook == "update" && r.engine().time().frame_count() == 2) {
            r.start_routine([]() -> Routine {
                note("R.1");
                co_await WaitEndOfFrame{};
                note("R.2");
                co_await WaitEndOfFrame{};  // set at the end of the frame: the next frame's end
                note("R.3");
                co_await WaitNextFrame{};
                note("R.4");
                co_await WaitSeconds{0};
                note("R.5");
            }());
        }
    };
    t.engine.run_frames(4);
    EXPECT_THAT(journal_of({"update", "late_update", "1", "2", "3", "4", "5"}),
                ElementsAre("H.update", "R.1", "H.late_update", "R.2",  // frame 2
                            "H.update", "H.late_update", "R.3",         // frame 3
                            "H.update", "R.4", "H.late_update",         // frame 4
                            "H.update", "R.5", "H.late_update"));       // frame 5
}

TEST_F(Waits, GameSecondsCountFromTheFrameEvenWhenStartedInAPhysicsStep) {
    // Takes effect from frame 2, after the fixture's frame of 0.02 s. Frame 2 ends at 0.037, short
    // of the physics step due at 0.04, so the first fixed_update the script sees comes in frame 3.
    t.clock().set_step(1.0 / 60);
    bool started = false;
    std::int64_t fired_in = 0;
    host->script = [&](Recorder& r, std::string_view hook) {
        if (hook == "fixed_update" && !started) {
            started = true;
            // The pointers are passed as parameters because parameters are copied into the
            // coroutine frame. Captures would stay in the lambda object, a temporary that is gone
            // by the time the wait ends.
            r.start_routine([](std::int64_t* out, Engine* e) -> Routine {
                co_await WaitSeconds{0.04};
                *out = e->time().frame_count();
            }(&fired_in, &r.engine()));
        }
    };
    t.engine.run_frames(8);
    ASSERT_TRUE(started);
    // The step runs in frame 3 (frame time 0.053, physics clock 0.04): the wait ends at 0.093,
    // in frame 6 (0.103), not at 0.08 in frame 5 (0.087).
    EXPECT_EQ(fired_in, 6);
}

// Counts frames until stopped; `alive` is cleared when the coroutine frame is destroyed.
Routine ticker(int* ticks, std::shared_ptr<bool> alive) {
    struct Flag {
        std::shared_ptr<bool> alive;
        ~Flag() { *alive = false; }
    } flag{std::move(alive)};
    // The count goes up before the wait, so starting gives 1 and each frame adds 1: after two
    // frames it is 3. The flag object exists only once the body has been entered, so a ticker that
    // was never advanced does not clear `alive`.
    for (;;) {
        ++*ticks;
        co_await WaitNextFrame{};
    }
}

TEST_F(Waits, RoutineStopsWithItsObjectNotWithItsBehaviour) {
    struct Case {
        const char* what;
        std::function<void(Recorder&)> act;
        // True just for disabling the behaviour. Deactivating the object or its parent, destroying
        // either the object or the behaviour, and stopping explicitly all end the routine.
        bool keeps_running;
    };
    const Case cases[] = {
        {"behaviour disabled", [](Recorder& r) { r.set_enabled(false); }, true},
        {"object deactivated", [](Recorder& r) { r.game_object().set_active(false); }, false},
        {"parent deactivated",
         [](Recorder& r) { r.game_object().transform().parent()->game_object().set_active(false); },
         false},
        {"object destroyed", [](Recorder& r) { r.engine().destroy(&r.game_object()); }, false},
        {"behaviour destroyed", [](Recorder& r) { r.engine().destroy(&r); }, false},
        {"stop_all_routines", [](Recorder& r) { r.stop_all_routines(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& parent = t.engine.create_object("P");
        // A Ref, because one case destroys the object. It then tests as null and the reactivation
        // check below is skipped.
        Ref<GameObject> child = &t.engine.create_object("C", &parent.transform());
        auto& r = child->add_component<Recorder>();
        int ticks = 0;
        auto alive = std::make_shared<bool>(true);
        ASSERT_NE(r.start_routine(ticker(&ticks, alive)), 0u);
        t.engine.run_frames(2);
        EXPECT_EQ(ticks, 3);
        c.act(r);
        t.engine.run_frames(3);
        if (c.keeps_running) {
            EXPECT_EQ(ticks, 6);
            EXPECT_TRUE(*alive);
        } else {
            // The routine had 3 ticks when it was stopped, so one further step is tolerated but
            // not the three that a running one would add.
            EXPECT_LE(ticks, 4);
            EXPECT_FALSE(*alive);  // the coroutine frame is gone, not leaked
            if (child) {
                // Either of the two may have been deactivated by the case, so both are switched on
                // again.
                parent.set_active(true);
                child->set_active(true);
                t.engine.run_frames(2);
                EXPECT_LE(ticks, 4);  // reactivation does not bring it back
            }
        }
        // Takes the child along; the frame after it lets the destruction finish before the next
        // case creates its own pair.
        t.engine.destroy(&parent);
        t.engine.frame();
    }
}

TEST_F(Waits, RoutineThatStopsItsOwnObjectMidStep) {
    auto& r = t.engine.create_object("Self").add_component<Recorder>();
    auto alive = std::make_shared<bool>(true);
    r.start_routine([](Recorder* self, std::shared_ptr<bool> alive) -> Routine {
        struct Flag {
            std::shared_ptr<bool> alive;
            ~Flag() { *alive = false; }
        } flag{std::move(alive)};
        co_await WaitNextFrame{};
        self->game_object().set_active(false);
        note("R.after deactivation");  // the current step runs to its end
        co_await WaitNextFrame{};
        note("R.never");
    }(&r, alive));
    // The first frame resumes the routine, which deactivates its object. The other two give
    // "R.never" the chance to appear if the routine were still alive.
    t.engine.run_frames(3);
    EXPECT_THAT(journal_of({"after deactivation", "never"}), ElementsAre("R.after deactivation"));
    EXPECT_FALSE(*alive);
    EXPECT_EQ(t.engine.routines().running(), 0u);
}

TEST_F(Waits, StopRoutineById) {
    int a = 0, b = 0;
    auto alive_a = std::make_shared<bool>(true), alive_b = std::make_shared<bool>(true);
    const RoutineId ida = host->start_routine(ticker(&a, alive_a));
    const RoutineId idb = host->start_routine(ticker(&b, alive_b));
    EXPECT_NE(ida, idb);
    // Stopped before any frame has run, so `a` keeps the one tick from its start while `b` gets
    // two more. Stopping by id leaves the other routine on the same behaviour alone.
    host->stop_routine(ida);
    t.engine.run_frames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(*alive_a);
    EXPECT_TRUE(*alive_b);
    host->stop_routine(ida);  // twice: harmless
    // 0 is what start_routine returns on failure, so a caller may pass its result on without
    // checking it.
    host->stop_routine(0);
    EXPECT_EQ(t.engine.routines().running(), 1u);
}

TEST_F(Waits, StartOnAnInactiveObjectIsAnErrorAndRunsNothing) {
    GameObject& off = t.engine.create_object("Sleeper");
    auto& r = off.add_component<Recorder>();
    off.set_active(false);
    int ticks = 0;
    auto alive = std::make_shared<bool>(true);
    EXPECT_EQ(r.start_routine(ticker(&ticks, alive)), 0u);
    // The body was not even entered: a successful start would already have counted one tick.
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(t.log.contains_part("start_routine: \"Sleeper\" is inactive"));
    t.engine.destroy(&off);
    EXPECT_EQ(r.start_routine(ticker(&ticks, alive)), 0u);  // being destroyed counts as inactive
    EXPECT_EQ(ticks, 0);
    // A disabled behaviour on an active object may start one.
    host->set_enabled(false);
    EXPECT_NE(host->start_routine(ticker(&ticks, alive)), 0u);
    EXPECT_EQ(ticks, 1);
}

TEST_F(Waits, ExceptionInARoutineIsLoggedAndTheEngineGoesOn) {
    int ticks = 0;
    // The bystander: it shares the behaviour with the two routines that throw and must keep
    // ticking, 1 at the start and 3 from the frames.
    host->start_routine(ticker(&ticks, std::make_shared<bool>(true)));
    host->start_routine([]() -> Routine {
        co_await WaitNextFrame{};
        throw std::runtime_error("bad index");
    }());
    // This one throws during the first advance, inside start_routine. The exception does not reach
    // the caller, who gets id 0 and a log line.
    const RoutineId early = host->start_routine([]() -> Routine {
        throw std::runtime_error("at once");
        // Never reached, but its presence makes the lambda a coroutine. Without it the throw would
        // happen in a plain call, before start_routine is entered.
        co_return;
    }());
    EXPECT_EQ(early, 0u);
    t.engine.run_frames(3);
    EXPECT_TRUE(t.log.contains("Exception in TestRecorder.routine on \"H\": bad index"));
    EXPECT_TRUE(t.log.contains("Exception in TestRecorder.routine on \"H\": at once"));
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(t.engine.routines().running(), 1u);
}

TEST(RoutineObject, RunsOnlyWhenAdvancedAndCannotBeRewound) {
    int ticks = 0;
    auto alive = std::make_shared<bool>(true);
    {
        // No engine takes part here: the test drives the Routine by hand. Leaving the block
        // destroys it in the middle of a wait, which must also destroy the locals of its body.
        Routine r = ticker(&ticks, alive);
        EXPECT_EQ(ticks, 0);  // built, never started: nothing happens
        EXPECT_THROW(r.reset(), NotSupported);
        r.advance();
        EXPECT_EQ(ticks, 1);
        EXPECT_EQ(r.waiting_for(), WaitKind::next_frame);
    }
    EXPECT_FALSE(*alive);
    Routine once = []() -> Routine { co_await WaitSeconds{2.5}; }();
    once.advance();
    EXPECT_EQ(once.waiting_for(), WaitKind::seconds);
    EXPECT_EQ(once.wait_seconds(), 2.5);
    // advance does not look at the clock: it resumes the body although no time has passed.
    // Honouring the 2.5 s is up to whoever calls it.
    once.advance();
    EXPECT_TRUE(once.done());
    once.advance();  // finished: does nothing
    EXPECT_TRUE(once.done());
    EXPECT_THROW(once.reset(), NotSupported);
}

}  // namespace
}  // namespace viza::test

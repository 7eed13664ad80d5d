// The core alone: no service added, as a tool or a test that needs only objects and the frame.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

// The journal and the type registry live outside the engine, so the journal is emptied before the
// first Recorder can write to it.
TEST(BareEngine, RunsObjectsAndFramesWithoutAnyService) {
    Engine engine;
    LogCapture log(engine.log());
    journal().clear();
    Recorder::register_type();
    GameObject& go = engine.create_object("Alone");
    go.add_component<Recorder>();
    engine.run_frames(3);
    // Start runs in the first frame only, just before that frame's update, so three frames give
    // one start and three updates.
    EXPECT_EQ(
        journal_of({"start", "update"}),
        (std::vector<std::string>{"Alone.start", "Alone.update", "Alone.update", "Alone.update"}));
    // Asking for an absent service this way gives null and logs nothing, unlike the call to
    // Preferences::of in the next test.
    EXPECT_EQ(engine.service<Preferences>(), nullptr);
    EXPECT_EQ(log.errors(), 0);
}

TEST(BareEngine, AMissingServiceIsALoggedErrorOfTheCallbackThatAskedForIt) {
    Engine engine;
    LogCapture log(engine.log());
    Recorder::register_type();
    Recorder::global_script = [&](Recorder& r, std::string_view hook) {
        if (hook == "start") {
            Preferences::of(r.engine()).set_int("coins", 1);
        }
    };
    engine.create_object("Asker").add_component<Recorder>();
    engine.frame();
    // The script is static and is heard by every Recorder, so it is dropped here to keep it out of
    // later tests.
    Recorder::global_script = nullptr;
    // Only start asks for the service, so one frame gives a single error. The ASSERT stops the
    // test before the text is looked at if the count is off.
    ASSERT_EQ(log.errors(), 1);
    EXPECT_TRUE(
        log.contains_part("Exception in TestRecorder.start on \"Asker\": no Preferences in "
                          "this engine"));
}

// A service that counts its update phases, to find it in a frame profile.
class CountingService : public Service {
public:
    int updates = 0;
    void update_phase(float) override { ++updates; }
};

TEST(BareEngine, AFrameProfileTimesEveryPhaseAndServiceOnlyWhileSet) {
    Engine engine;
    Recorder::register_type();
    auto& counting = engine.add_service(std::make_unique<CountingService>());
    engine.create_object("Timed").add_component<Recorder>();
    // One frame runs before the profile is set and two after it is taken away: the service counts
    // 1 + 3 + 2 = 6 updates while the profile must hold 3.
    engine.frame();
    FrameProfile profile;
    engine.set_frame_profile(&profile);
    // The number of physics steps in three frames isn't fixed, so it is measured around the run
    // and compared with the profile's own counts.
    const std::int64_t steps_before = engine.time().fixed_step_count();
    engine.run_frames(3);
    const auto steps = static_cast<std::uint64_t>(engine.time().fixed_step_count() - steps_before);
    engine.set_frame_profile(nullptr);
    engine.run_frames(2);
    EXPECT_EQ(counting.updates, 6);
    EXPECT_EQ(profile.frames(), 3u);
    // Looks an entry up by name and also checks that its time fits within the total frame time. An
    // unknown name gives 0, so a phase missing from the profile fails the comparison.
    auto calls = [&](std::string_view name) {
        for (const FrameProfile::Entry& e : profile.entries()) {
            if (e.name == name) {
                EXPECT_GE(e.seconds, 0);
                EXPECT_LE(e.seconds, profile.frame_seconds());
                return e.calls;
            }
        }
        return std::uint64_t{0};
    };
    EXPECT_EQ(calls("behaviours.update"), 3u);
    EXPECT_EQ(calls("test::(anonymous namespace)::CountingService.update_phase"), 3u);
    EXPECT_EQ(calls("destroys"), 3u);
    // Three frames of 1/60 s hold two or three physics steps of 0.02 s.
    EXPECT_GE(steps, 2u);
    EXPECT_EQ(calls("behaviours.fixed_update"), steps);
    EXPECT_EQ(calls("test::(anonymous namespace)::CountingService.fixed_step"), steps);
    profile.reset();
    EXPECT_TRUE(profile.entries().empty());
    EXPECT_EQ(profile.frames(), 0u);
}

}  // namespace
}  // namespace viza::test

// The core alone: no service added, as a tool or a test that needs only objects and the frame.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/prefs/preferences.h"
#include "tests/core/recorder.h"

namespace viza::test {
namespace {

TEST(BareEngine, RunsObjectsAndFramesWithoutAnyService) {
    Engine engine;
    LogCapture log(engine.log());
    journal().clear();
    Recorder::register_type();
    GameObject& go = engine.create_object("Alone");
    go.add_component<Recorder>();
    engine.run_frames(3);
    EXPECT_EQ(
        journal_of({"start", "update"}),
        (std::vector<std::string>{"Alone.start", "Alone.update", "Alone.update", "Alone.update"}));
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
    Recorder::global_script = nullptr;
    ASSERT_EQ(log.errors(), 1);
    EXPECT_TRUE(
        log.contains_part("Exception in TestRecorder.start on \"Asker\": no Preferences in "
                          "this engine"));
}

}  // namespace
}  // namespace viza::test

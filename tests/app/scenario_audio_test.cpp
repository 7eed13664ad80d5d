#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/scenario/scenario_audio_steps.h"
#include "app/scenario/scenario_runner.h"
#include "engine/audio/audio_source.h"

namespace viza::test {
namespace {

class AudioScenario : public ::testing::Test {
protected:
    // out_ is declared before runner_ because the runner is given the stream when it is built. The
    // speaker can be made only after "start", when there is an engine to hold it.
    AudioScenario() : runner_(options(), out_) {
        add_audio_steps(runner_);
        EXPECT_EQ(run("start\n"), 0) << out_.str();
        GameObject& go = runner_.engine()->create_object("Speaker");
        go.add_component<AudioSource>().set_clip("sounds/step.wav");
    }
    static Options options() {
        Options o;
        o.assets = VIZA_SOURCE_DIR "/assets";
        return o;
    }
    int run(const std::string& text) {
        // Empties the output so that a check sees the text of this run alone; the runner and its
        // game are kept.
        out_.str("");
        return runner_.run_text(text, "t.scenario");
    }

    std::ostringstream out_;
    ScenarioRunner runner_;
};

TEST_F(AudioScenario, PlayedCountsSoundsPerSourceAndClipSinceAMark) {
    // Two plays in all, one of them after the mark. An object that does not exist has simply
    // played nothing, so its count of 0 passes. The clip is over within the second.
    EXPECT_EQ(run("send Speaker Play\n"
                  "audio_mark a\n"
                  "send Speaker Play\n"
                  "expect played Speaker \"sounds/step.wav\" == 2\n"
                  "expect played Speaker \"sounds/step.wav\" == 1 since a\n"
                  "expect played Speaker \"sounds/hit.wav\" == 0\n"
                  "expect played Nobody \"sounds/step.wav\" == 0\n"
                  "expect playing Speaker true\n"
                  "seconds 1\n"
                  "expect playing Speaker false\n"
                  "expect audio_paused false\n"),
              0)
        << out_.str();
    EXPECT_NE(out_.str().find("7 passed, 0 failed"), std::string::npos) << out_.str();
}

TEST_F(AudioScenario, FailuresSayWhy) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The cases share one running game and so build on each other. A mark from before a restart is
    // refused as belonging to an earlier run, since counting from it would compare two different
    // games. Asking whether a missing object is playing is an error, unlike the count of its
    // sounds.
    const Case cases[] = {
        {"send Speaker Play\nexpect played Speaker \"sounds/step.wav\" >= 2\n", "actual 1"},
        {"expect played Speaker \"sounds/step.wav\" == 0 since nowhere\n", "no audio mark"},
        {"expect played Speaker \"sounds/step.wav\" == x\n", "usage: expect played"},
        {"expect playing Floor true\n", "no object"},
        {"expect audio_paused true\n", "audio_paused is false"},
        {"audio_mark m\nrestart\nexpect played Speaker \"sounds/step.wav\" == 0 since m\n",
         "earlier run"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(run(c.text), 0) << c.text;
        EXPECT_NE(out_.str().find(c.says), std::string::npos) << c.text << out_.str();
    }
}

}  // namespace
}  // namespace viza::test

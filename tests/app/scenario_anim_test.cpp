#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "tests/support/temp_folder.h"

namespace viza {
namespace {

// A throw-away assets folder: one scene with an animated object and its controller.
class AnimScenario : public ::testing::Test {
protected:
    void SetUp() override {
        // "Opening" lasts 10 seconds and no transition leads out of it, so once the door is there
        // it stays for the rest of a script. "Locked" has no default and is expected to read as
        // false.
        write("animators/door.json", R"({
          "parameters": [{"name": "Speed", "type": "float", "default": 0.5},
                         {"name": "Open", "type": "trigger"}, {"name": "Locked", "type": "bool"},
                         {"name": "Count", "type": "int", "default": 3}],
          "layers": [{"default": "Closed",
            "states": [{"name": "Closed", "loop": true}, {"name": "Opening", "length": 10}],
            "transitions": [{"from": "Closed", "to": "Opening", "conditions": [{"parameter": "Open"}]}]}]
        })");
        // A plain "start" loads this scene, so the file name matters.
        write("scenes/MainMenuScene.json", R"({"objects": [
          {"name": "Door", "components": [{"type": "Animator", "controller": "animators/door.json"}]}]})");
    }
    void write(const std::string& path, const std::string& text) { dir_.write(path, text); }
    // Returns the runner's status and replaces whatever out held, so the same string can serve
    // several runs.
    int run(const std::string& text, std::string& out) {
        std::ostringstream s;
        Options options;
        options.assets = dir_.path();
        ScenarioRunner runner(options, s);
        int status = runner.run_text(text, "anim.scenario");
        out = s.str();
        return status;
    }
    test::TempFolder dir_{"anim_scenario"};
};

TEST_F(AnimScenario, ChecksParametersStatesAndTriggersSinceAMark) {
    std::string out;
    // SetTrigger leaves the trigger set until the next frame, where the transition to "Opening"
    // uses it up. From then on it reads as unset, but "fired since before" still holds because
    // that looks at the history. The mark "after" is taken later than the firing, so from there
    // the trigger is quiet.
    int status =
        run("start\nframes 1\n"
            "expect anim Door Speed == 0.5\nexpect anim Door Count >= 3\nexpect anim Door Locked "
            "== false\n"
            "expect state Door \"Closed\"\nexpect trigger Door Open unset\nanim_mark before\n"
            "expect trigger Door Open quiet since before\n"
            "send Door SetTrigger \"Open\"\nexpect trigger Door Open fired since before\n"
            "expect trigger Door Open set\nframes 1\nexpect state Door \"Opening\"\n"
            "expect trigger Door Open unset\nexpect trigger Door Open fired since before\n"
            "anim_mark after\nexpect trigger Door Open quiet since after\n",
            out);
    EXPECT_EQ(status, 0) << out;
}

TEST_F(AnimScenario, FiredCountsEverySetSinceAMark) {
    std::string out;
    // Sets are counted, not transitions: two calls in a row add two although the trigger was
    // already set by the first call before the mark. Using the trigger up in a frame takes nothing
    // away. One more set gives 1 since a and 2 + 1 = 3 since m, so marks made by either step work
    // here.
    int status =
        run("start\nframes 1\nsend Door SetTrigger \"Open\"\nmark m\n"
            "expect fired Door Open == 0 since m\n"
            "send Door SetTrigger \"Open\"\nsend Door SetTrigger \"Open\"\n"
            "expect fired Door Open == 2 since m\nframes 1\nexpect fired Door Open == 2 since m\n"
            "anim_mark a\nsend Door SetTrigger \"Open\"\nexpect fired Door Open == 1 since a\n"
            "expect fired Door Open == 3 since m\n"
            // An Animator made after the mark counts from its start.
            "restart\nsend Door SetTrigger \"Open\"\nexpect fired Door Open == 1 since m\n",
            out);
    EXPECT_EQ(status, 0) << out;
    // These must fail: a wrong count, an unknown mark, a parameter that is a bool and not a
    // trigger, and a check without its comparison sign.
    for (const char* text : {"start\nmark m\nexpect fired Door Open == 1 since m\n",
                             "start\nexpect fired Door Open == 0 since nowhere\n",
                             "start\nmark m\nexpect fired Door Locked == 0 since m\n",
                             "start\nmark m\nexpect fired Door Open 0 since m\n"}) {
        EXPECT_NE(run(text, out), 0) << text << out;
    }
}

TEST_F(AnimScenario, FailedChecksSayWhatTheAnimatorHolds) {
    const char* cases[] = {
        "start\nexpect anim Door Speed == 0.7\n",                 // wrong value
        "start\nexpect anim Door Nothing == 1\n",                 // no such parameter
        "start\nexpect anim Door Open == 1\n",                    // a trigger read as a number
        "start\nexpect state Door \"Opening\"\n",                 // wrong state
        "start\nexpect trigger Door Open set\n",                  // not set
        "start\nexpect trigger Door Open fired since nowhere\n",  // unknown mark
        "start\nexpect anim Floor Speed == 1\n",                  // no such object
    };
    // Every script begins with a start and then makes one check, so a non-zero status comes from
    // that check and not from a game that is not running.
    for (const char* text : cases) {
        std::string out;
        EXPECT_NE(run(text, out), 0) << text << out;
    }
}

}  // namespace
}  // namespace viza

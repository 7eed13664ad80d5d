#include "app/scenario_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/engine.h"
#include "tests/support/temp_folder.h"

namespace viza {
namespace {

struct Outcome {
    int status;
    std::string out;
};

Outcome run(const std::string& text) {
    std::ostringstream out;
    Options options;
    options.assets = VIZA_SOURCE_DIR "/assets";
    ScenarioRunner runner(options, out);
    int status = runner.run_text(text, "t.scenario");
    return {status, out.str()};
}

TEST(ScenarioRunner, PassingScenarioEndsWithTheTally) {
    Outcome r = run("start\nexpect scene 0\nexpect timescale == 1\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("2 passed, 0 failed"), std::string::npos) << r.out;
}

TEST(ScenarioRunner, FailedCheckNamesItsLineAndTheActualValue) {
    Outcome r = run("pref int SavedCoins 12\nstart\n\nexpect pref SavedCoins == 13\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("t.scenario:4: check failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("actual 12"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0 passed, 1 failed"), std::string::npos) << r.out;
}

TEST(ScenarioRunner, StepsThatCannotRunFailTheScenario) {
    const char* cases[] = {
        "frames 3\n",                                   // not started
        "start\nwalk 3\n",                              // unknown step
        "start\nexpect colour x\n",                     // unknown check
        "start\nsend \"No Object\" Open\n",             // unknown object
        "start\nset Floor Nope.field 3\n",              // no such component
        "start\nexpect field Floor Animator.x == 1\n",  // no such component (a failed check)
        "start\nload Nowhere\n",                        // outside the build list
        "start\nexpect log \"unterminated\n",           // broken quoting
    };
    for (const char* text : cases) {
        Outcome r = run(text);
        EXPECT_NE(r.status, 0) << text << r.out;
    }
}

TEST(ScenarioRunner, LogChecksSeeLinesTheGameSwitchedOff) {
    std::ostringstream out;
    Options options;
    options.assets = VIZA_SOURCE_DIR "/assets";
    ScenarioRunner runner(options, out);
    runner.add_step("quiet_line", [&](const ScenarioRunner::Args& a) {
        runner.engine()->log().set_enabled(false);
        runner.engine()->log().info(a.at(0).text);
        return std::string();
    });
    int status = runner.run_text(
        "start\nmark m\nquiet_line \"广告 off\"\nquiet_line second\nexpect log \"广告 off\"\n"
        "expect count \"广告\" == 1 since m\nexpect order \"广告\" second\nexpect nolog third\n",
        "t.scenario");
    EXPECT_EQ(status, 0) << out.str();
}

TEST(ScenarioRunner, RestartKeepsTheProfileAndStartsAfresh) {
    Outcome r =
        run("start\nframes 1\npref int SavedCoins 50\nframes 1\nrestart MainScene\nexpect scene 1\n"
            "expect pref SavedCoins == 50\n");
    EXPECT_EQ(r.status, 0) << r.out;
}

// A scenario that cannot be read, or holds nothing to do, must not pass as "0 passed, 0 failed".
TEST(ScenarioRunner, UnreadableOrEmptyScenariosFail) {
    test::TempFolder dir("scenario_files");
    const auto empty = dir.write("empty.scenario", "");
    const auto comments = dir.write("comments.scenario", "# only a note\n\n   # another\n");
    const std::filesystem::path cases[] = {dir.path(), empty, comments, "/dev/zero",
                                           dir.path() / "missing.scenario"};
    for (const auto& file : cases) {
        SCOPED_TRACE(file.string());
        std::ostringstream out;
        Options options;
        options.assets = VIZA_SOURCE_DIR "/assets";
        ScenarioRunner runner(options, out);
        EXPECT_NE(runner.run_file(file), 0) << out.str();
        EXPECT_NE(out.str().find(file.string()), std::string::npos) << out.str();
    }
}

TEST(ScenarioRunner, NumbersOutOfRangeAreRefusedNotConverted) {
    const char* cases[] = {
        "screen 1e12 1080\n",   "screen 1920 -4\n",     "screen 1920.5 1080\n",    "screen 0 1\n",
        "screen 16385 100\n",   "screen \"640\" 480\n", "frame_time 1e300\n",      "frame_time 0\n",
        "start\nframes 1e15\n", "start\nframes -1\n",   "pref int K 2147483648\n",
    };
    for (const char* text : cases) {
        Outcome r = run(text);
        EXPECT_NE(r.status, 0) << text << r.out;
        EXPECT_NE(r.out.find("step cannot run"), std::string::npos) << text << r.out;
    }
    EXPECT_EQ(run("screen 16384 1\nstart\nexpect scene 0\n").status, 0);
}

TEST(ScenarioSplit, QuotesAndComments) {
    ScenarioRunner::Args words;
    ASSERT_TRUE(split_scenario_line(R"(tap "UI Root/New \"Game\"" 3 # note)", words));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].text, R"(UI Root/New "Game")");
    EXPECT_TRUE(words[1].quoted);
    EXPECT_FALSE(words[2].quoted);
    EXPECT_FALSE(split_scenario_line(R"(expect log "open)", words));
}

}  // namespace
}  // namespace viza

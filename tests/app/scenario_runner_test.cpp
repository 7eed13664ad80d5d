#include "app/scenario/scenario_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// Each call has its own runner and so its own game and profile; nothing carries over between two
// calls.
Outcome run(const std::string& text) {
    std::ostringstream out;
    Options options;
    options.assets = VIZA_SOURCE_DIR "/assets";
    ScenarioRunner runner(options, out);
    int status = runner.run_text(text, "t.scenario");
    return {status, out.str()};
}

TEST(ScenarioRunner, PassingScenarioEndsWithTheTally) {
    // Only the two expect lines are counted; "start" is a step and adds nothing to the tally.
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
    // Most of these are steps that cannot run, one is a check that fails; either must keep the
    // scenario from passing.
    const char* cases[] = {
        "frames 3\n",                                   // not started
        "start\nwalk 3\n",                              // unknown step
        "start\nexpect colour x\n",                     // unknown check
        "start\nsend \"No Object\" Open\n",             // unknown object
        "start\nset Floor Nope.field 3\n",              // no such component
        "start\nexpect field Floor Animator.x == 1\n",  // no such component (a failed check)
        "start\nload Nowhere\n",                        // outside the build list
        "start\nexpect log \"unterminated\n",           // broken quoting
        "start\nplace \"No Object\" 0 0 0\n",           // nothing to put there
        "start\nplace Floor 0 0\n",                     // a point needs three numbers
        "start\nplace Floor 0 0 0 north\n",             // a yaw is a number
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
    // The step switches the log off before it writes, so the checks below find the lines only if
    // the runner sees them apart from the normal output. An empty string returned from a step
    // means success.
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
    // The device file never ends, so a reader that looked for its end would hang here. The
    // directory and the missing file cannot be read as text, and the other two hold no step.
    const std::filesystem::path cases[] = {dir.path(), empty, comments, "/dev/zero",
                                           dir.path() / "missing.scenario"};
    for (const auto& file : cases) {
        SCOPED_TRACE(file.string());
        std::ostringstream out;
        Options options;
        options.assets = VIZA_SOURCE_DIR "/assets";
        ScenarioRunner runner(options, out);
        EXPECT_NE(runner.run_file(file), 0) << out.str();
        // The message has to name the file, as a status alone would not tell which of several
        // scenarios was at fault.
        EXPECT_NE(out.str().find(file.string()), std::string::npos) << out.str();
    }
}

TEST(ScenarioRunner, NumbersOutOfRangeAreRefusedNotConverted) {
    // The values sit just outside a limit or cannot be held by the type they are meant for: 16385
    // is one above the largest screen side, 2147483648 one above the largest 32-bit int. Half a
    // pixel is refused and not rounded, and a quoted "640" is text, not a number.
    const char* cases[] = {
        "screen 1e12 1080\n",   "screen 1920 -4\n",     "screen 1920.5 1080\n",    "screen 0 1\n",
        "screen 16385 100\n",   "screen \"640\" 480\n", "frame_time 1e300\n",      "frame_time 0\n",
        "start\nframes 1e15\n", "start\nframes -1\n",   "pref int K 2147483648\n",
    };
    for (const char* text : cases) {
        Outcome r = run(text);
        EXPECT_NE(r.status, 0) << text << r.out;
        // The wording tells a refused step from a failed check, so a converted value that happened
        // to fail later would not pass this test.
        EXPECT_NE(r.out.find("step cannot run"), std::string::npos) << text << r.out;
    }
    // The largest and the smallest side that are allowed, to show that the limits themselves are
    // included.
    EXPECT_EQ(run("screen 16384 1\nstart\nexpect scene 0\n").status, 0);
}

// A runner on the real game with a step `say info|error "text"` that writes a log line.
struct SayRunner {
    // Declared before the runner, which writes to it and must be gone before it is.
    std::ostringstream out;
    ScenarioRunner runner{options(), out};
    SayRunner() {
        // The step holds a pointer to this object, so a SayRunner has to stay where it was built.
        // The engine is asked for on each call because none is running yet when the step is added.
        runner.add_step("say", [this](const ScenarioRunner::Args& a) {
            Log& log = runner.engine()->log();
            // Any word other than "error" logs as info.
            a.at(0).text == "error" ? log.error(a.at(1).text) : log.info(a.at(1).text);
            return std::string();
        });
    }
    static Options options() {
        Options o;
        o.assets = VIZA_SOURCE_DIR "/assets";
        return o;
    }
};

TEST(ScenarioRunner, LinePatternsMatchWholeLinesAtTheirLevel) {
    // "second" is logged once as info and once as error, so a count without a level gives 2 and
    // one with a level gives 1. The mark lies after the first line, which is why checks since m do
    // not see it.
    const std::string lines =
        "start\nsay info ADShowMoreExciting\nmark m\nsay error \"broke: 3\"\n"
        "say info first\nsay info second\nsay error second\n";
    struct Case {
        const char* check;
        bool holds;
    };
    // "line" asks for the whole line and not a part of it, and "info" or "error" limits the level.
    // In an order check each pattern can carry its own words, so one may match whole error lines
    // and the next any part of a line.
    const Case cases[] = {
        {"expect line \"ADShowMoreExciting\"", true},
        {"expect line info \"ADShowMoreExciting\"", true},
        {"expect line \"MoreExciting\"", false},  // only a part of the line
        {"expect line error \"ADShowMoreExciting\"", false},
        {"expect log \"MoreExciting\"", true},
        {"expect log error \"broke\"", true},
        {"expect log info \"broke\"", false},
        {"expect log \"error\"", false},  // a keyword with no text after it is the text
        {"expect nolog line \"MoreExciting\"", true},
        {"expect nolog line error \"first\"", true},
        {"expect count line \"second\" == 2", true},
        {"expect count line error \"second\" == 1", true},
        {"expect count \"e\" == 6", true},
        {"expect count line \"ADShowMoreExciting\" == 0 since m", true},
        {"expect order line \"first\" line error \"second\"", true},
        {"expect order error \"broke\" line \"first\" since m", true},
        {"expect order \"ADShow\" \"first\" since m", false},  // before the mark
        {"expect order \"second\" \"first\"", false},
        {"expect order line error \"first\" \"second\"", false},
        {"expect count \"x\" == 1 since nowhere", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // A new game for each check, so the lines are logged exactly once and the counts stay
        // exact.
        SayRunner r;
        // Compares success with the expected answer, so a check that wrongly holds fails the test
        // just like one that wrongly does not.
        EXPECT_EQ(r.runner.run_text(lines + c.check + "\n", "t.scenario") == 0, c.holds)
            << r.out.str();
    }
}

TEST(ScenarioRunner, FailuresShowWhatTheGameDid) {
    struct Case {
        const char* text;
        const char* says;
    };
    // The messages should be enough to find the cause without running the game again: lines that
    // nearly matched, the value found in place of the expected one, or the reason why a check
    // could not be made. The timed-out "until" gives both its limit and the last value it saw.
    const Case cases[] = {
        {"start\nsay info ADShowMoreExciting\nexpect line \"MoreExciting\"\n",
         "lines containing it: info \"ADShowMoreExciting\""},
        {"start\nsay info yak\nsay info zebra\nexpect order \"zebra\" \"yak\"\n",
         "\"yak\" did not follow \"zebra\""},
        {"start\nframes 2\nexpect nopref SavedCoins\n", "it holds 200"},
        {"start\nexpect nopref Nope\npref string Nope \"x\"\nexpect nopref Nope\n",
         "it holds \"x\""},
        {"start\nframes 1\nexpect active_self \"UI Root/Gold\" true\n", "active_self is false"},
        {"start\nexpect scale \"UI Root\" 2 1 1\n", "actual (1, 1, 1)"},
        {"start\nexpect components AdEmpty > 1\n", "actual 1"},
        {"start\nexpect components Nothing == 0\n", "no registered type \"Nothing\""},
        {"start\ntap \"UI Root/MainMenu/NewGameButton\"\nuntil scene == 1 max 0.5\n",
         "still not so after 0.5 s: actual 2"},
        {"until scene == 0\n", "not running"},
        {"start\nuntil nosuch 3\n", "unknown check \"nosuch\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // SayRunner is used for all cases, though only some need its extra step.
        SayRunner r;
        EXPECT_NE(r.runner.run_text(c.text, "t.scenario"), 0);
        EXPECT_NE(r.out.str().find(c.says), std::string::npos) << r.out.str();
    }
}

TEST(ScenarioRunner, ObjectStateAndTheBridgeCount) {
    Outcome r =
        run("start\nframes 2\n"
            // "Gold" hides itself on the menu; its label stays on under it.
            "expect active \"UI Root/Gold/GoldLabel\" false\n"
            "expect active_self \"UI Root/Gold/GoldLabel\" true\n"
            "expect active_self \"UI Root/Gold\" false\n"
            "activate \"UI Root/Gold\" true\n"
            "expect active \"UI Root/Gold/GoldLabel\" true\n"
            "activate \"UI Root/Gold/GoldLabel\" false\n"
            "expect active \"UI Root/Gold/GoldLabel\" false\n"
            "expect scale \"UI Root/Gold/GoldLabel\" 1 1 1\n"
            "expect components AdEmpty == 1\nexpect components PointsScript == 1\n"
            "expect nopref LoadLevel\n"
            // The store's references read as paths.
            "expect field PointsManager PointsScript.GoldLabel == \"UI Root/Gold/GoldLabel\"\n"
            "expect field PointsManager PointsScript.coins == \"UI Root/Gold/GoldLabel\"\n"
            "expect field PointsManager PointsScript.Gold == \"UI Root/Gold\"\n"
            "expect field PointsManager PointsScript.Glasses != []\n");
    EXPECT_EQ(r.status, 0) << r.out;
}

// `until` stops on the first frame the check holds: the bar shows 0.45 for one frame only.
TEST(ScenarioRunner, UntilStopsOnTheFirstFrameTheCheckHolds) {
    Outcome r =
        run("start LoadingScene\n"
            "until progress \"UI Root/ProgressBar\" 0.45 max 1\n"
            "expect progress \"UI Root/ProgressBar\" 0.45\n"
            "frames 1\nexpect progress \"UI Root/ProgressBar\" 1\n"
            "until scene == 1\nuntil scene == 1 max 0\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("5 passed, 0 failed"), std::string::npos) << r.out;
}

// Each runner gets a fresh profile folder of its own and takes it away at the end; without a
// temporary folder to make it in, constructing one says so instead of using some other folder.
TEST(ScenarioRunner, OwnProfileFoldersAreFreshAndRemoved) {
    std::filesystem::path first, second;
    {
        std::ostringstream out;
        // Both runners live at the same time, so the test also shows that two of them do not share
        // a folder.
        ScenarioRunner a(Options{}, out), b(Options{}, out);
        first = a.profile();
        second = b.profile();
        EXPECT_NE(first, second);
        EXPECT_TRUE(std::filesystem::is_directory(first));
        EXPECT_TRUE(std::filesystem::is_empty(first));
    }
    // The runners ended with the block above, and their folders must have gone with them.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));

    // Made before TMPDIR changes, while there is still a folder to make it in.
    test::TempFolder dir("scenario_tmp");
    const char* old = std::getenv("TMPDIR");
    // Copied because a later setenv may overwrite the text that getenv pointed to. After this, old
    // serves only to tell whether the variable was set at all.
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", (dir.path() / "missing").c_str(), 1);
    std::ostringstream out;
    EXPECT_ANY_THROW(ScenarioRunner(Options{}, out));
    // Puts the variable back for the tests that follow in this process. If it was not set before,
    // it is removed, as an empty value is not the same as none.
    old ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
}

TEST(ScenarioSplit, QuotesAndComments) {
    ScenarioRunner::Args words;
    // Quotes keep a name with spaces in one word, a backslash lets a quote stand inside it, and
    // the text from # on is dropped, which leaves three words.
    ASSERT_TRUE(split_scenario_line(R"(tap "UI Root/New \"Game\"" 3 # note)", words));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].text, R"(UI Root/New "Game")");
    // The flag keeps text apart from a bare word once the quotes are gone; with it a step can
    // refuse "640" where it wants a number.
    EXPECT_TRUE(words[1].quoted);
    EXPECT_FALSE(words[2].quoted);
    // A quote that is not closed makes the split fail; the rest of the line is not taken as the
    // text.
    EXPECT_FALSE(split_scenario_line(R"(expect log "open)", words));
}

}  // namespace
}  // namespace viza

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "app/run/game_setup.h"
#include "app/run/options.h"
#include "engine/prefs/preferences.h"
#include "tests/support/temp_folder.h"

namespace viza {
namespace {

TEST(Options, ReadsEveryOption) {
    std::string error;
    auto o = parse_options({"--headless", "--frames", "30", "--scene", "MainScene", "--profile",
                            "/tmp/p", "--seed", "7", "--verbose"},
                           error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->scene, "MainScene");
    EXPECT_EQ(o->profile, "/tmp/p");
    EXPECT_EQ(o->seed, 7u);
    EXPECT_TRUE(o->verbose);
    // Neither option is on the command line above, so these two are the defaults; the second parse
    // shows that given values replace them.
    EXPECT_EQ(o->vendor, "VIVO");
    EXPECT_EQ(o->ad_answer, "reward");
    o = parse_options({"--vendor", "OPPO", "--ad-answer", "none"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->vendor, "OPPO");
    EXPECT_EQ(o->ad_answer, "none");
}

TEST(Options, ScenarioImpliesHeadless) {
    std::string error;
    auto o = parse_options({"--scenario", "a.scenario"}, error);
    ASSERT_TRUE(o);
    // No --headless was passed: the scenario alone switches it on.
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->scenario, "a.scenario");
}

TEST(Options, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},
        {"--frames", "-1"},
        {"--frames", "ten"},
        {"--seconds", "nan"},
        {"--seconds", "-2"},
        {"--seed", "x"},
        {"--scene"},
        {"--what"},
        {"--profile", ""},
        // An empty name would quietly mean the default.
        {"--assets", ""},
        {"--scene", ""},
        {"--record", ""},
        {"--replay", ""},
        {"--screenshot", ""},
        {"--scenario", ""},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse_options(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

// A profile the game cannot use at all stops the run with one line on stderr; one it can only
// read starts, with a warning in the log.
TEST(Options, AProfileThatCannotBeUsedStopsTheRunWithOneLine) {
    test::TempFolder folder("profile");
    const std::filesystem::path file = folder.write("a_file", "not a folder");
    struct Case {
        const char* name;
        std::filesystem::path profile;
        bool needs_non_root;
        const char* says;
    };
    std::filesystem::create_directories(folder.path() / "locked");
    // With no rights at all the folder exists but cannot be listed, which is a different refusal
    // from a path that is not a folder.
    std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::none);
    const Case cases[] = {
        {"a file", file, false, "is not a folder"},
        {"inside a file", file / "profile", false, "cannot be created"},
        {"no permission", folder.path() / "locked", true, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_non_root && ::geteuid() == 0) {
            continue;  // permissions do not stop root
        }
        Options options;
        options.headless = true;
        options.profile = c.profile;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(start_game(options), nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Counting line ends proves that the refusal is a single line, with no second message from
        // a later stage of the start.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("viza: cannot use the profile"), std::string::npos) << err;
        EXPECT_NE(err.find(c.profile.string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    // Gives the owner access again before the temporary folder goes out of scope, since a
    // directory has to be opened to be cleared recursively.
    std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::owner_all);
}

TEST(Options, AReadOnlyProfileRunsWithAWarning) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    test::TempFolder folder("profile");
    // Read and execute let the owner list and enter the folder, while creating a file in it fails.
    std::filesystem::permissions(
        folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::string problem;
    EXPECT_EQ(Preferences::probe_folder(folder.path(), problem), Preferences::Access::read_only);
    EXPECT_NE(problem.find("cannot be written"), std::string::npos) << problem;
    Options options;
    options.headless = true;
    options.profile = folder.path();
    ::testing::internal::CaptureStderr();
    auto engine = start_game(options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Unlike the unusable profiles above, this one must still yield an engine; only the warning
    // tells the player that nothing is saved.
    EXPECT_NE(engine, nullptr);
    EXPECT_NE(err.find("progress will not be kept"), std::string::npos) << err;
}

}  // namespace
}  // namespace viza

#include <gtest/gtest.h>

#include "app/options.h"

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
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->scenario, "a.scenario");
}

TEST(Options, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},        {"--frames", "-1"}, {"--frames", "ten"}, {"--seconds", "nan"},
        {"--seconds", "-2"}, {"--seed", "x"},    {"--scene"},         {"--what"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(parse_options(args, error)) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

}  // namespace
}  // namespace viza

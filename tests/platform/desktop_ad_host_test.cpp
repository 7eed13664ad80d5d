#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/platform/platform_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(DesktopAdHostSettings, AnswerModesAndVendorsAreReadExactly) {
    EXPECT_EQ(parse_ad_answer("reward"), AdAnswer::reward);
    EXPECT_EQ(parse_ad_answer("fail"), AdAnswer::fail);
    EXPECT_EQ(parse_ad_answer("none"), AdAnswer::none);
    // Matching is exact: a different case or an extra letter gives no mode at all, not a default
    // one.
    for (const char* bad : {"", "Reward", "rewards", "FAIL"}) {
        EXPECT_EQ(parse_ad_answer(bad), std::nullopt) << bad;
    }
    // Each mode's name must parse back to the same mode, so the two functions have to change
    // together.
    for (AdAnswer a : {AdAnswer::reward, AdAnswer::fail, AdAnswer::none}) {
        EXPECT_EQ(parse_ad_answer(ad_answer_name(a)), a);
    }
    for (const char* good : {"MI", "VIVO", "OPPO"}) {
        EXPECT_TRUE(is_vendor_name(good)) << good;
    }
    for (const char* bad : {"", "vivo", "Mi", "OPPO ", "HUAWEI"}) {
        EXPECT_FALSE(is_vendor_name(bad)) << bad;
    }
}

TEST(DesktopAdHost, IsTheBridgesBackEndUntilAnotherIsInstalled) {
    PlatformEngine t;
    ASSERT_NE(t.bridge.desktop_host(), nullptr);
    EXPECT_EQ(&t.bridge.activity(), t.bridge.desktop_host());
    EXPECT_EQ(t.engine.service<AndroidBridge>(), &t.bridge);
    EXPECT_EQ(t.bridge.activity().read_static_string("platformName"), "VIVO");
    // A shortened field name finds nothing, so the lookup is by the whole name.
    EXPECT_EQ(t.bridge.activity().read_static_string("platform"), std::nullopt);

    // Another vendor from the setting, and a different back end installed in its place.
    t.bridge.install(std::make_unique<DesktopAdHost>(t.engine, t.bridge.answers(),
                                                     DesktopAdHostConfig{.vendor = "OPPO"}));
    EXPECT_EQ(t.bridge.activity().read_static_string("platformName"), "OPPO");
    // Installing null keeps the current back end: the vendor is still OPPO, not the VIVO of the
    // host the bridge began with.
    t.bridge.install(nullptr);
    EXPECT_EQ(t.bridge.activity().read_static_string("platformName"), "OPPO");
}

TEST(DesktopAdHost, LogsEveryRequestAndRefusesUnknownCalls) {
    PlatformEngine t;
    ActivityBridge& host = t.bridge.activity();
    const auto& methods = ad_host_methods;
    for (const char* m : methods) {
        EXPECT_TRUE(host.call(m)) << m;
        EXPECT_TRUE(t.log.contains(std::string("ad host: ") + m + "()")) << m;
    }
    EXPECT_TRUE(host.call("ADShowReward", "Reward"));
    EXPECT_TRUE(t.log.contains("ad host: ADShowReward(Reward)"));

    // The calls below are refused by their return value alone: a wrong name or a wrong argument
    // count gives false and leaves no log line.
    t.log.clear();
    EXPECT_FALSE(host.call("ADShowMoreExciting"));  // the activity's method is "MoreExciting"
    EXPECT_FALSE(host.call("ADShowReward"));
    EXPECT_FALSE(host.call("ADShowBanner", "x"));
    EXPECT_THAT(t.log.lines(), IsEmpty());
}

TEST(DesktopAdHost, AnswersRewardRequestsAfterHalfASecondOfRealTimeAsConfigured) {
    struct Case {
        AdAnswer answer;
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {AdAnswer::reward, {"Reward"}},
        {AdAnswer::fail, {"fail"}},
        {AdAnswer::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ad_answer_name(c.answer));
        PlatformEngine t;
        t.bridge.answers().allow("AdEmpty", {"ReceiveRewardFromAndroid"});
        t.bridge.desktop_host()->set_answer(c.answer);
        // At time scale 0 scaled time stands still, so an answer can arrive only if the delay is
        // counted in unscaled time.
        t.engine.time().set_time_scale(0);  // the game pauses while an ad plays
        t.engine.frame();
        ASSERT_TRUE(t.bridge.activity().call("ADShowReward", "Reward"));
        // At 1/60 s a frame, 29 frames are about 0.483 s, just short of the delay; the 30th
        // reaches 0.5 s.
        t.engine.run_frames(29);
        EXPECT_THAT(t.receiver->rewards, IsEmpty());
        t.engine.run_frames(1);
        EXPECT_EQ(t.receiver->rewards, c.delivered);
        // Two more seconds show that an answer is not repeated and that the mode none stays
        // silent.
        t.engine.run_frames(120);
        EXPECT_EQ(t.receiver->rewards, c.delivered);
        EXPECT_EQ(t.log.errors(), 0);
    }
}

TEST(DesktopAdHost, EachRequestGetsItsOwnAnswerToTheConfiguredObject) {
    PlatformEngine t;
    t.bridge.install(std::make_unique<DesktopAdHost>(t.engine, t.bridge.answers(),
                                                     DesktopAdHostConfig{.answer_object = "Ads"}));
    auto& ads = t.engine.create_object("Ads").add_component<AnswerReceiver>();
    t.bridge.answers().allow("Ads", {"ReceiveRewardFromAndroid"});
    t.bridge.activity().call("ADShowReward", "Reward");
    t.engine.run_frames(10);
    // The second request comes while the first still waits, 10 frames into its 30. The answers
    // fall due 10 frames apart, both within the 60 frames run next, so a host with one shared
    // timer would deliver too few.
    t.bridge.activity().call("ADShowReward", "Reward");
    t.engine.run_frames(60);
    EXPECT_THAT(ads.rewards, ElementsAre("Reward", "Reward"));
    // The object AdEmpty gets nothing, because the configured name replaces it as the target.
    EXPECT_THAT(t.receiver->rewards, IsEmpty());
}

}  // namespace
}  // namespace viza::test

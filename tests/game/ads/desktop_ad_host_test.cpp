#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/ads/ad_calls.h"
#include "game/ads/desktop_ad_host.h"
#include "tests/game/ads/ads_fixture.h"

namespace viza::test {
namespace {

using ::testing::IsEmpty;

// The ads engine with the desktop ad host as its activity; `granted` counts the rewards of the
// bridges add_bridge makes.
struct HostRun : AdsEngine {
    explicit HostRun(DesktopAdHostConfig config = {}) : AdsEngine(false) {
        auto made = std::make_unique<DesktopAdHost>(engine, android->answers(), std::move(config));
        host = made.get();
        android->install(std::move(made));
    }
    // A bridge on an object of its own, ready for rewards through the ad host.
    AdEmpty& add_bridge(std::string name) {
        auto& ad = engine.create_object(std::move(name)).add_component<AdEmpty>();
        ad.AdTag = true;
        ad.onReward = [this] { ++granted; };
        return ad;
    }
    float time_scale() { return engine.time().time_scale(); }

    DesktopAdHost* host = nullptr;
    int granted = 0;
};

TEST(DesktopAdHostSettings, AnswerModesAndVendorsAreReadExactly) {
    EXPECT_EQ(parse_ad_answer("reward"), AdAnswer::reward);
    EXPECT_EQ(parse_ad_answer("fail"), AdAnswer::fail);
    EXPECT_EQ(parse_ad_answer("none"), AdAnswer::none);
    for (const char* bad : {"", "Reward", "rewards", "FAIL"}) {
        EXPECT_EQ(parse_ad_answer(bad), std::nullopt) << bad;
    }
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

TEST(DesktopAdHost, ReportsTheConfiguredVendorAndNoOtherField) {
    HostRun t({.vendor = "OPPO"});
    EXPECT_EQ(&t.android->activity(), t.host);
    EXPECT_EQ(t.android->activity().read_static_string("platformName"), "OPPO");
    EXPECT_EQ(t.android->activity().read_static_string("platform"), std::nullopt);
    t.android->install(nullptr);  // ignored: the host stays
    EXPECT_EQ(&t.android->activity(), t.host);
}

TEST(DesktopAdHost, LogsEveryRequestOfTheGameAndRefusesUnknownCalls) {
    HostRun t;
    ActivityBridge& host = t.android->activity();
    for (const AdCall& c : ad_calls) {
        const std::string method(c.method);
        if (c.text_argument) {
            EXPECT_TRUE(host.call(method, "Reward")) << method;
            EXPECT_TRUE(t.log.contains("ad host: " + method + "(Reward)")) << method;
        } else {
            EXPECT_TRUE(host.call(method)) << method;
            EXPECT_TRUE(t.log.contains("ad host: " + method + "()")) << method;
        }
    }
    t.log.clear();
    EXPECT_FALSE(host.call("ADShowMoreExciting"));  // the activity's method is "MoreExciting"
    EXPECT_FALSE(host.call("ADShowReward"));
    EXPECT_FALSE(host.call("ADShowBanner", "x"));
    EXPECT_FALSE(host.call("Btn_CloseNativeAd"));  // an operation of the game, not a method
    EXPECT_THAT(t.log.lines(), IsEmpty());
}

// The bridge's object is named in the scene data: here it is not "AdEmpty", and the answer must
// still find it, or the game stays paused for ever after Yes.
TEST(DesktopAdHost, YesOnARenamedBridgesDialogIsAnsweredAfterHalfASecondOfRealTime) {
    struct Case {
        AdAnswer answer;
        int coins;
        float time_scale_after;
    };
    const Case cases[] = {
        {AdAnswer::reward, 50, 1.0f},
        {AdAnswer::fail, 0, 1.0f},
        {AdAnswer::none, 0, 0.0f},  // the player left the ad open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ad_answer_name(c.answer));
        HostRun t({.answer = c.answer});
        ASSERT_TRUE(
            SceneManager::of(t.engine).load_file_now(AdsEngine::fixture("renamed_bridge.json")));
        t.frames(1);
        int coins = 0;
        t.bridge().ShowRewardPanel("免费获取50硬币", [&] { coins += 50; });
        t.button("AdHostBridge/CustomCanvas/Panel/RewardDialog/Button_Yes").click();
        EXPECT_TRUE(t.log.contains("ad host: ADShowReward(Reward)"));
        t.frames(29);
        EXPECT_EQ(coins, 0);
        EXPECT_EQ(t.time_scale(), 0.0f);
        t.frames(1);
        EXPECT_EQ(coins, c.coins);
        EXPECT_EQ(t.time_scale(), c.time_scale_after);
        t.frames(120);
        EXPECT_EQ(coins, c.coins);
        EXPECT_EQ(t.log.errors(), 0);
    }
}

TEST(DesktopAdHost, EachRequestGetsItsOwnAnswer) {
    HostRun t;
    AdEmpty& bridge = t.add_bridge("AdEmpty");
    t.engine.frame();
    bridge.ADShowReward("Reward");
    t.engine.run_frames(10);
    bridge.ADShowReward("Reward");
    t.engine.run_frames(20);
    EXPECT_EQ(t.granted, 1);
    bridge.onReward = [&t] { t.granted += 10; };  // a grant clears the handler: arm it again
    t.engine.run_frames(10);
    EXPECT_EQ(t.granted, 11);
}

TEST(DesktopAdHost, AnAnswerWithNoBridgeLeftIsDroppedWithAnErrorLine) {
    HostRun t;
    GameObject& object = t.add_bridge("AdEmpty").game_object();
    t.engine.frame();
    ASSERT_TRUE(t.android->activity().call("ADShowReward", "Reward"));
    t.engine.destroy(&object);
    t.engine.run_frames(40);
    EXPECT_EQ(t.granted, 0);
    EXPECT_TRUE(t.log.contains_part("ad host: no ad bridge (AdEmpty) is alive to receive"));
    EXPECT_EQ(t.android->answers().pending(), 0u);
}

}  // namespace
}  // namespace viza::test

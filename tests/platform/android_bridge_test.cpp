#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "engine/platform/null_activity.h"
#include "engine/ui/ui_system.h"
#include "tests/platform/platform_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

TEST(AndroidBridge, AStandardEngineHasOneOnTheNullActivity) {
    PlatformEngine t;
    EXPECT_EQ(t.engine.service<AndroidBridge>(), &t.bridge);
    EXPECT_NE(dynamic_cast<NullActivity*>(&t.bridge.activity()), nullptr);
    EXPECT_EQ(t.bridge.activity().read_static_string("platformName"), std::nullopt);
    EXPECT_FALSE(t.bridge.activity().call("ShowBanner"));
    EXPECT_FALSE(t.bridge.activity().call("ShowReward", "Reward"));

    ActivityBridge* installed = nullptr;
    {
        auto activity = std::make_unique<NullActivity>();
        installed = activity.get();
        t.bridge.install(std::move(activity));
    }
    EXPECT_EQ(&t.bridge.activity(), installed);
    t.bridge.install(nullptr);  // ignored: the back end stays
    EXPECT_EQ(&t.bridge.activity(), installed);
    EXPECT_EQ(t.log.errors(), 0);
}

// An answer and a touch waiting for the same frame: the answer is delivered first, as on a device
// where the activity's callbacks run before the frame's input.
TEST(AndroidBridge, AnswersArriveBeforeTheFramesTouches) {
    PlatformEngine t;
    t.bridge.answers().allow("AdEmpty", {"ReceiveRewardFromAndroid"});
    std::vector<std::size_t> rewards_at_touch;
    UiSystem& ui = UiSystem::of(t.engine);
    ui.set_delivery_observer(
        [&](const TouchEvent&) { rewards_at_touch.push_back(t.receiver->rewards.size()); });
    ui.touch_down(0, {10, 10});
    t.bridge.answers().push("AdEmpty", "ReceiveRewardFromAndroid", "Reward");
    t.engine.frame();
    EXPECT_THAT(rewards_at_touch, ElementsAre(1u));
}

}  // namespace
}  // namespace viza::test

/*
 * Checks that showing the game over panel writes a log line and, when the ad bridge exists,
 * requests an interstitial. The first test installs a desktop ad host and toggles the panel twice;
 * the second runs with no bridge object.
 */
#include <gtest/gtest.h>

#include "engine/platform/android_bridge.h"
#include "game/ads/ad_empty.h"
#include "game/ads/desktop_ad_host.h"
#include "game/menus/game_over.h"
#include "tests/game/menus/menus_fixture.h"

namespace viza::test {
namespace {

TEST(GameOver, EveryShowingLogsAndRequestsAnInterstitial) {
    MenusEngine t;
    AndroidBridge& android = AndroidBridge::of(t.engine);
    android.install(std::make_unique<DesktopAdHost>(t.engine, android.answers()));
    t.engine.create_object("AdEmpty").add_component<AdEmpty>();
    ASSERT_TRUE(AdEmpty::Instance);

    GameObject& panel = t.engine.create_object("GameOverPanel");
    // Hidden before the component is added, so the frame below must log nothing.
    panel.set_active(false);
    panel.add_component<GameOver>();
    t.engine.frame();
    EXPECT_EQ(t.log.count("游戏结束"), 0);

    // The log is never cleared, so the loop counter is also the expected running total.
    for (int shown = 1; shown <= 2; ++shown) {
        panel.set_active(true);
        t.engine.frame();
        EXPECT_EQ(t.log.count("游戏结束"), shown);
        EXPECT_EQ(t.log.count("ad host: ADShowChaPing()"), shown);
        panel.set_active(false);
        t.engine.frame();
    }
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(GameOver, WithoutABridgeOnlyTheLineIsWritten) {
    MenusEngine t;
    // The instance is static and shared by all tests in the process; one left set would defeat
    // this case.
    ASSERT_FALSE(AdEmpty::Instance);
    t.engine.create_object("GameOverPanel").add_component<GameOver>();
    EXPECT_EQ(t.log.count("游戏结束"), 1);
    EXPECT_EQ(t.log.errors(), 0);
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <algorithm>

#include "game/common/hud_paths.h"
#include "game/school/sensei_script.h"
#include "tests/game/school/school_fixture.h"

namespace viza::test {
namespace {

constexpr const char* caught = "被老师抓住了,下次小心!";

bool near_xz(Vec3 a, Vec3 b, float tolerance = 0.05f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

int interstitials(const RecordingActivity& activity) {
    return static_cast<int>(
        std::count_if(activity.calls.begin(), activity.calls.end(), [](const std::string& c) {
            return c.rfind("ADShowChaPing", 0) == 0 || c.rfind("ADShowNative", 0) == 0;
        }));
}

// Seen with the weapon drawn on entering the zone, the teacher hurries to that spot and catches
// the player there even after she ran off and put her weapon away; the catch holds her facing
// the teacher without controls, then puts both back at their spots with the first warning.
TEST(Sensei, SightingHurriesToTheSpotAndCatches) {
    SchoolRun run;
    run.load();
    auto& sensei = run.get<SenseiScript>("Sensei");
    NavMeshAgent& agent = run.agent("Sensei");
    run.viza().PressSheathing();
    const Vec3 spot{30, 0, 38.5f};
    run.place("Player", spot);
    run.frames(2);
    EXPECT_TRUE(math::approx(agent.destination(), spot, 0.1f));
    run.frames(1);
    EXPECT_FLOAT_EQ(agent.speed, 3);  // 5 at the sighting, 3 from the next frame on
    // She runs off and sheathes; the teacher still goes to the spot.
    run.place("Player", {20, 0, 60});
    run.viza().PressWithdraw();
    int frame = 0;
    while (!run.log.contains("Action") && frame++ < 500) {
        run.frames(1);
    }
    ASSERT_TRUE(run.log.contains("Action"));
    EXPECT_LE(std::hypot(run.at("Sensei").transform().position().x - spot.x,
                         run.at("Sensei").transform().position().z - spot.z),
              1.3f);
    EXPECT_FLOAT_EQ(agent.speed, 2.5f);
    run.frames(5);
    EXPECT_EQ(run.anim("Sensei").current_state_name(), "Special");
    EXPECT_FALSE(run.shown(hud::controls));
    EXPECT_FALSE(run.viza().withdrawSword);
    // The teacher's clip calls StartAction after the player's own clip has brought her controls
    // back (the catch puts her weapon away, which would cut that clip short).
    bool controls_back = false;
    for (frame = 0; sensei.Warnings == 0 && frame < 300; ++frame) {
        run.frames(1);
        controls_back = run.shown(hud::controls);
    }
    EXPECT_TRUE(controls_back);
    EXPECT_EQ(sensei.Warnings, 1);
    EXPECT_EQ(run.text(hud::warning_label), "1/3");
    EXPECT_TRUE(near_xz(run.player().position(), SenseiScript::player_spot));
    EXPECT_TRUE(near_xz(run.at("Sensei").transform().position(), SenseiScript::teacher_spot, 0.1f));
    EXPECT_TRUE(run.shown(hud::message_window));
    EXPECT_EQ(run.text(hud::message_text), caught);
    run.seconds(2);
    EXPECT_TRUE(run.shown(hud::controls));
    EXPECT_EQ(sensei.Warnings, 1);
    EXPECT_EQ(run.log.count("Action"), 1);
}

TEST(Sensei, DrawingInsideTheZoneDoesNotAlert) {
    SchoolRun run;
    run.load();
    run.place("Player", {30, 0, 38});
    run.frames(3);
    run.viza().PressSheathing();
    run.seconds(3);
    EXPECT_FALSE(run.log.contains("Action"));
    EXPECT_NE(run.agent("Sensei").speed, 5);
}

// The first three catches warn and put the player back; the fourth ends the game with one
// interstitial and time stopped, without moving her; RemoveWarnings always leaves 1/3.
TEST(Sensei, FourCatchesEndTheGameAndRemoveWarningsCountsAfresh) {
    SchoolRun run(true);
    run.load();
    auto& sensei = run.get<SenseiScript>("Sensei");
    for (int i = 1; i <= 3; ++i) {
        run.place("Player", {0, 0, 0});
        run.at(hud::message_window).set_active(false);
        run.frames(1);
        run.engine.send_message(run.at("Sensei"), "StartAction");
        EXPECT_EQ(run.text(hud::warning_label), std::to_string(i) + "/3");
        EXPECT_TRUE(near_xz(run.player().position(), SenseiScript::player_spot));
        EXPECT_EQ(run.text(hud::message_text), caught);
        EXPECT_FALSE(run.viza().withdrawSword);
    }
    run.place("Player", {0, 0, 0});
    run.at(hud::message_window).set_active(false);
    run.frames(1);
    const int ads = interstitials(*run.activity);
    run.engine.send_message(run.at("Sensei"), "StartAction");
    EXPECT_EQ(run.text(hud::warning_label), "4/3");
    EXPECT_TRUE(run.shown(hud::game_over_panel));
    EXPECT_TRUE(run.log.contains("游戏失败"));
    EXPECT_EQ(interstitials(*run.activity), ads + 1);
    EXPECT_EQ(run.engine.time().time_scale(), 0);
    EXPECT_TRUE(near_xz(run.player().position(), {0, 0, 0}));
    EXPECT_FALSE(run.shown(hud::message_window));

    sensei.ShowRewardedAdsRemoveWarnings();
    EXPECT_EQ(sensei.Warnings, 4);
    sensei.RemoveWarnings();
    EXPECT_EQ(sensei.Warnings, 1);
    EXPECT_EQ(run.text(hud::warning_label), "1/3");
    EXPECT_EQ(run.engine.time().time_scale(), 1);
    EXPECT_FALSE(run.shown(hud::game_over_panel));
    EXPECT_TRUE(near_xz(run.player().position(), SenseiScript::player_spot));
    // Also while the game is not over.
    sensei.Warnings = 2;
    sensei.RemoveWarnings();
    EXPECT_EQ(run.text(hud::warning_label), "1/3");
}

// The game-over panel's continue button offers a rewarded ad; the reward clears the warnings and
// resumes the game, declining leaves it over.
TEST(Sensei, ContinueAfterGameOverThroughARewardedAd) {
    SchoolRun run(true);
    run.load();
    auto& sensei = run.get<SenseiScript>("Sensei");
    sensei.Warnings = 3;
    sensei.StartAction();
    ASSERT_TRUE(run.shown(hud::game_over_panel));
    const char* dialog = "AdEmpty/CustomCanvas/Panel/RewardDialog";

    ASSERT_TRUE(run.tap(hud::continue_button));
    EXPECT_TRUE(run.shown(dialog));
    EXPECT_EQ(run.text(std::string(dialog) + "/Text_Dialog"), "观看广告免费复活");
    run.get<Button>(std::string(dialog) + "/Button_No").click();
    EXPECT_TRUE(run.shown(hud::game_over_panel));
    EXPECT_EQ(sensei.Warnings, 4);
    EXPECT_EQ(run.engine.time().time_scale(), 0);

    ASSERT_TRUE(run.tap(hud::continue_button));
    run.get<Button>(std::string(dialog) + "/Button_Yes")
        .click();  // no ad host tag: granted at once
    EXPECT_EQ(sensei.Warnings, 1);
    EXPECT_EQ(run.text(hud::warning_label), "1/3");
    EXPECT_FALSE(run.shown(hud::game_over_panel));
    EXPECT_EQ(run.engine.time().time_scale(), 1);
    EXPECT_TRUE(near_xz(run.player().position(), SenseiScript::player_spot));
}

TEST(Sensei, ContinueWithoutAnAdBridgeSaysSo) {
    SchoolRun run;
    run.load();
    run.get<SenseiScript>("Sensei").Warnings = 3;
    run.get<SenseiScript>("Sensei").StartAction();
    run.log.clear();
    ASSERT_TRUE(run.tap(hud::continue_button));
    EXPECT_TRUE(run.log.contains_part("no ad bridge"));
    EXPECT_TRUE(run.shown(hud::game_over_panel));
}

TEST(Sensei, RouteIndexOutOfRangeWrapsAndAnEmptyRouteIsQuiet) {
    {
        SchoolRun run;
        run.load([&] { run.get<SenseiScript>("Sensei").destPoint = 7; });
        EXPECT_EQ(run.errors(), 1);
        EXPECT_TRUE(
            run.log.contains_part("destPoint 7 is outside the route of 2 points; taken as 1"));
        EXPECT_TRUE(math::approx(run.agent("Sensei").destination(), {30, 0, 55}, 0.1f));
        EXPECT_EQ(run.get<SenseiScript>("Sensei").destPoint, 0);
    }
    {
        SchoolRun run;
        run.load([&] { run.get<SenseiScript>("Sensei").points.clear(); });
        run.seconds(1);
        EXPECT_FALSE(run.agent("Sensei").has_path());
        // Sightings still work.
        run.viza().PressSheathing();
        run.place("Player", {30, 0, 37});
        run.frames(2);
        EXPECT_TRUE(run.agent("Sensei").has_path());
        EXPECT_EQ(run.errors(), 0);
    }
}

}  // namespace
}  // namespace viza::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/common/hud_paths.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

// The hints that follow the first, second and third mission. They are compared in full, so a
// change to the game's wording has to be made here too.
constexpr const char* hint_sport = "提示：用剑道剑击败穿运动鞋的女孩,不要误伤其他学生。";
constexpr const char* hint_bikini = "提示：用武士刀打败穿运动背心的女孩,获得终极武器。";
constexpr const char* hint_final = "现在你是学校之王,你可以随心所欲。感谢您的游玩";

class MissionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.equip(0, 0, 0);
        run.with_ads();
        run.load();
    }
    void repeat(void (VizaController::*op)(), int n) {
        for (int i = 0; i < n; ++i) {
            (run.viza().*op)();
        }
    }
    std::string drawn() {
        // Joins the names of all weapons shown. Two at once give a text that matches no single
        // weapon, and none gives an empty one, so comparing with one name also proves that the
        // others are hidden.
        std::string name;
        for (const auto& w : run.viza().Weapon) {
            if (w->active_self()) {
                name += w->name();
            }
        }
        return name;
    }
    int interstitials() {
        int n = 0;
        for (const std::string& c : run.activity->calls) {
            // rfind with position 0 tests for a prefix, so whatever follows the name in the
            // recorded call does not matter.
            n += c.rfind("ADShowChaPing", 0) == 0 ? 1 : 0;
        }
        return n;
    }
    PlayerRun run;
};

TEST_F(MissionsTest, TheFirstNerdLogsTheCountersAndShowsOneOfFive) {
    run.viza().callNerdRespect();
    // The counters are logged before the increment, so the first call shows zeros while the label
    // already reads 1/5.
    EXPECT_TRUE(run.log.contains("0,0,0"));
    EXPECT_EQ(run.text("UI Root/UI/NerdGroup/NerdLabel"), "1/5");
    EXPECT_EQ(run.viza().nerdRespect, 1);
    run.viza().callNerdRespect();
    EXPECT_TRUE(run.log.contains("1,0,0"));
}

TEST_F(MissionsTest, TheFifthNerdCompletesTheFirstMissionInTheSameCall) {
    repeat(&VizaController::callNerdRespect, 4);
    EXPECT_EQ(interstitials(), 0);
    run.log.clear();
    run.viza().callNerdRespect();
    VizaController& v = run.viza();
    EXPECT_EQ(run.text("UI Root/UI/NerdGroup/NerdLabel"), "5/5");
    EXPECT_EQ(interstitials(), 1);
    EXPECT_TRUE(run.shown(hud::message_window));
    EXPECT_EQ(run.text(hud::message_text), "完成任务,已获得新武器");
    EXPECT_FALSE(run.shown("UI Root/UI/NerdGroup"));
    EXPECT_TRUE(run.shown("UI Root/UI/SportGroup"));
    EXPECT_EQ(run.text(hud::hints_label), hint_sport);
    EXPECT_EQ(v.currenhtWeapon, 1);
    EXPECT_EQ(drawn(), "B_Kendo");
    EXPECT_TRUE(v.withdrawSword);
    EXPECT_TRUE(run.shown(hud::put_away_button));
    std::vector<std::string> order;
    for (const LogLine& l : run.log.lines()) {
        if (l.level == LogLevel::info) {
            order.push_back(l.text);
        }
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.front(), "4,0,0");
    EXPECT_TRUE(run.log.contains("完成任务,弹出任务结束面板"));
    EXPECT_TRUE(run.log.contains("对话结束"));
}

TEST_F(MissionsTest, ASixthNerdOnlySaysTheMissionIsDone) {
    // The fifth call has already shown the advert and handed over weapon 1, so the counts below
    // would rise if the sixth did either again.
    repeat(&VizaController::callNerdRespect, 5);
    run.log.clear();
    run.viza().callNerdRespect();
    EXPECT_EQ(run.viza().nerdRespect, 5);
    EXPECT_EQ(run.text("UI Root/UI/NerdGroup/NerdLabel"), "5/5");
    EXPECT_TRUE(run.log.contains("书呆任务已完成"));
    EXPECT_EQ(interstitials(), 1);
    EXPECT_EQ(run.viza().currenhtWeapon, 1);
}

TEST_F(MissionsTest, AllThreeMissionsInOrder) {
    repeat(&VizaController::callNerdRespect, 5);
    repeat(&VizaController::callSportRespect, 9);
    EXPECT_EQ(run.text("UI Root/UI/SportGroup/SportLabel"), "9/10");
    EXPECT_EQ(run.viza().currenhtWeapon, 1);
    run.viza().callSportRespect();
    EXPECT_EQ(run.viza().currenhtWeapon, 2);
    EXPECT_EQ(run.text(hud::hints_label), hint_bikini);
    EXPECT_FALSE(run.shown("UI Root/UI/SportGroup"));
    EXPECT_TRUE(run.shown("UI Root/UI/BikiniGroup"));
    EXPECT_EQ(drawn(), "C_Katana");
    repeat(&VizaController::callBikiniRespect, 15);
    EXPECT_EQ(run.text("UI Root/UI/BikiniGroup/BikiniLabel"), "15/15");
    EXPECT_EQ(run.viza().currenhtWeapon, 3);
    EXPECT_EQ(run.text(hud::hints_label), hint_final);
    EXPECT_FALSE(run.shown("UI Root/UI/BikiniGroup"));
    EXPECT_FALSE(run.shown("UI Root/UI/NerdGroup"));
    EXPECT_FALSE(run.shown("UI Root/UI/SportGroup"));
    EXPECT_EQ(drawn(), "D_Scythe");
    EXPECT_EQ(interstitials(), 3);
    run.log.clear();
    run.viza().callSportRespect();
    run.viza().callBikiniRespect();
    EXPECT_TRUE(run.log.contains("运动女任务已完成"));
    EXPECT_TRUE(run.log.contains("泳衣女任务已完成"));
    EXPECT_EQ(run.viza().currenhtWeapon, 3);
}

TEST_F(MissionsTest, ConversationEndShowsTheMissionAtHand) {
    VizaController& v = run.viza();
    run.at(hud::controls).set_active(false);
    v.Disable = false;
    v.OnConversationEnd();
    EXPECT_TRUE(run.shown(hud::controls));
    EXPECT_TRUE(v.Disable);
    EXPECT_EQ(run.text(hud::hints_label), "start");  // mission 0 keeps the hint line

    repeat(&VizaController::callNerdRespect, 5);
    run.at("UI Root/UI/SportGroup").set_active(false);
    run.at(hud::hints_label).get_component<UILabel>()->set_text("x");
    v.OnConversationEnd();
    EXPECT_TRUE(run.shown("UI Root/UI/SportGroup"));
    EXPECT_EQ(run.text(hud::hints_label), hint_sport);
}

TEST_F(MissionsTest, MissingHudGroupsSkipTheirStepButTheWeaponStillAdvances) {
    VizaController& v = run.viza();
    // Keeps group 0 alone, so the first mission counts normally and the change-over finds no group
    // to show next.
    v.LabelGroups.resize(1);
    repeat(&VizaController::callNerdRespect, 5);
    EXPECT_EQ(v.currenhtWeapon, 1);
    EXPECT_EQ(drawn(), "B_Kendo");
    EXPECT_TRUE(run.log.contains_part("no HUD group 1"));
    v.LabelGroups.clear();
    repeat(&VizaController::callSportRespect, 10);
    EXPECT_EQ(v.currenhtWeapon, 2);
    EXPECT_TRUE(run.log.contains_part("no HUD group at index 1"));
}

TEST_F(MissionsTest, WithoutTheAdBridgeTheMissionStillCompletes) {
    // Goes through Instance, so it has to come before the pointer is cleared.
    AdEmpty::Instance->game_object().set_active(false);
    AdEmpty::Instance = nullptr;
    repeat(&VizaController::callNerdRespect, 5);
    EXPECT_EQ(run.viza().currenhtWeapon, 1);
    EXPECT_TRUE(run.log.contains_part("no ad bridge"));
}

}  // namespace
}  // namespace viza::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/common/hud_paths.h"
#include "tests/game/player/player_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

class ControllerTest : public ::testing::Test {
protected:
    void start(int uniform = 0, int glasses = 1, int accessory = 2) {
        run.equip(uniform, glasses, accessory);
        run.load();
    }
    // A thumb on the stick pushed `deflection` HUD units from where it went down (y up).
    void push(Vec2 deflection) {
        const Vec2 press{-700, -200};
        run.touches().down(1, run.pixels(press));
        run.touches().move(1, run.pixels(press + deflection));
        run.ui().deliver_queued();
    }
    void release() {
        run.touches().up(1, run.pixels({-700, -200}));
        run.ui().deliver_queued();
    }
    Vec3 velocity() { return run.at("Player").get_component<Rigidbody>()->velocity(); }
    float yaw() { return run.player().euler_angles().y; }
    std::vector<bool> weapons_shown() {
        std::vector<bool> out;
        for (const auto& w : run.viza().Weapon) {
            out.push_back(w->active_self());
        }
        return out;
    }
    bool hit_volume_on() {
        return run.viza()
            .Weapon.at(run.viza().currenhtWeapon)
            ->get_component<SphereCollider>()
            ->enabled();
    }
    PlayerRun run;
};

TEST_F(ControllerTest, SetUpDressesTheEquippedSkinInHierarchyOrderAndLogsEachIndex) {
    start(1, 0, 2);
    VizaController& v = run.viza();
    EXPECT_TRUE(v.Disable);
    EXPECT_FALSE(run.shown(hud::put_away_button));
    EXPECT_TRUE(run.shown(hud::draw_button));
    EXPECT_EQ(v.Player.get(), &run.at("Player/Skin1"));
    EXPECT_FALSE(run.shown("Player/Skin0"));
    EXPECT_EQ(v.PlayerAnim.get(), run.at("Player/Skin1").get_component<Animator>());
    EXPECT_EQ(run.anim().get_float("IdleStatus"), 0);
    // Acc2 sits under Head, after Acc0 and Acc1; Glasses0 under Head comes before Glasses1.
    EXPECT_TRUE(run.shown("Player/Skin1/Head/Acc2"));
    EXPECT_FALSE(run.shown("Player/Skin1/Acc0"));
    EXPECT_FALSE(run.shown("Player/Skin1/Acc1"));
    EXPECT_TRUE(run.shown("Player/Skin1/Head/Glasses0"));
    EXPECT_FALSE(run.shown("Player/Skin1/Glasses1"));
    ASSERT_EQ(v.Weapon.size(), 4u);
    EXPECT_EQ(v.Weapon[0]->name(), "A_CosplaySword");
    EXPECT_EQ(v.Weapon[3]->name(), "D_Scythe");
    EXPECT_THAT(weapons_shown(), ElementsAre(false, false, false, false));

    const char* lines[] = {
        "PointsScript.instance.hearUniformIndex = 1",
        "PointsScript.instance.hearAccessoryIndex = 2 | name = Acc2",
        "PointsScript.instance.hearGlassesIndex = 0 | name = Glasses0",
    };
    std::vector<std::string> errors;
    for (const LogLine& l : run.log.lines()) {
        if (l.level == LogLevel::error) {
            errors.push_back(l.text);
        }
    }
    EXPECT_THAT(errors, ElementsAre(lines[0], lines[1], lines[2]));
}

TEST_F(ControllerTest, AnEquippedIndexOutsideTheModelShowsNothingWithOneLine) {
    start(7, 9, -1);
    // No skin matched: every skin hidden, the scene's model kept.
    EXPECT_EQ(run.viza().Player.get(), &run.at("Player/Skin0"));
    EXPECT_FALSE(run.at("Player/Skin0").active_self());
    // active_self() reads the item's own flag. Skin0 is hidden here, so asking whether an item is
    // visible in the scene would pass even if the item had been left on.
    for (const char* p : {"Player/Skin0/Acc0", "Player/Skin0/Acc1", "Player/Skin0/Head/Acc2",
                          "Player/Skin0/Head/Glasses0", "Player/Skin0/Glasses1"}) {
        EXPECT_FALSE(run.at(p).active_self()) << p;
    }
    EXPECT_TRUE(run.log.contains_part("hearAccessoryIndex = -1 | name = (nothing"));
    EXPECT_TRUE(run.log.contains_part("hearGlassesIndex = 9 | name = (nothing"));
    EXPECT_EQ(run.log.errors(), 3);
}

TEST_F(ControllerTest, WithoutAStoreSheWearsTheDefaultItems) {
    // Loads without equip(), which is what leaves the run with no store to read the outfit from.
    run.load();
    EXPECT_TRUE(run.log.contains_part("no progress store"));
    EXPECT_TRUE(run.shown("Player/Skin0/Acc0"));
    EXPECT_TRUE(run.shown("Player/Skin0/Head/Glasses0"));
}

TEST_F(ControllerTest, ReleasedStickEasesTurningToZeroAndStopsHerEveryTick) {
    start();
    run.anim().set_float("Turning", 90);
    // The downward -3 is there on purpose: a released stick clears the vertical speed along with
    // the horizontal.
    run.at("Player").get_component<Rigidbody>()->set_velocity({1, -3, 2});
    const float before = yaw();
    float last = 90;
    for (int i = 0; i < 10; ++i) {
        run.frames(1);
        const float turning = run.anim().get_float("Turning");
        // Strictly less on each of the ten ticks, so a value that snapped to zero would fail on
        // the second one.
        EXPECT_LT(turning, last);
        last = turning;
        EXPECT_EQ(velocity(), Vec3(0, 0, 0));
    }
    EXPECT_NEAR(yaw(), before, 1e-4);
}

TEST_F(ControllerTest, StickUpWhileFacingTheViewRunsStraightAhead) {
    start();
    push({0, 150});  // 150 of 231.9 units up
    run.frames(2);
    // The stick's full reach is 231.8889 units, so the deflection is about 0.647 and she runs at 5
    // * 0.647 = 3.23 units a second.
    const float deflection = 150 / 231.8889f;
    EXPECT_NEAR(run.viza().currentSpeed, deflection, 1e-4);
    EXPECT_NEAR(glm::distance(velocity(), Vec3(0, 0, 5 * deflection)), 0, 1e-4);
    EXPECT_NEAR(yaw(), 0, 1e-3);
    EXPECT_GT(run.anim().get_float("CurrentSpeed"), 0);
}

TEST_F(ControllerTest, StickDownTurnsHerToTheRightProportionally) {
    start();
    push({0, -200});
    // t = 180 on the first tick: 180 * 5 * dt degrees to the right.
    run.frames(1);
    EXPECT_NEAR(yaw(), 180 * 5 / 60.0f, 0.05);
    // Then the rest shrinks by (1 - 5 dt) a tick while stick and camera stay.
    run.frames(1);
    // The first tick turned her by 15 degrees. The second adds 165 * 5 / 60 = 13.75, for a yaw of
    // 28.75.
    const float remaining = 180 - 15;
    EXPECT_NEAR(yaw(), 15 + remaining * 5 / 60.0f, 0.05);
}

TEST_F(ControllerTest, InAnAttackSheTurnsButDoesNotRunFromTheNextTick) {
    start();
    // The weapon has to be drawn first, or PressAttack would set no trigger and the animator would
    // never enter an attack state.
    run.viza().PressSheathing();
    run.seconds(1);  // the draw animation is over
    push({200, 0});  // stick to the right: keeps turning her
    run.frames(2);
    EXPECT_GT(glm::length(velocity()), 1);
    // A tick moves her with the Speed left by the tick before and updates Speed afterwards. The
    // first tick from here enters the attack with Speed still 5, the second runs and sets it to 0,
    // and the third stands still.
    run.viza().PressAttack();
    run.frames(1);  // the animator enters the attack after this tick's move
    EXPECT_THAT(run.anim().current_state_name(), ::testing::AnyOf("Atk1", "Atk2"));
    EXPECT_EQ(run.viza().Speed, 5);
    run.frames(1);  // this tick still runs, then sees the attack
    EXPECT_GT(glm::length(velocity()), 1);
    EXPECT_EQ(run.viza().Speed, 0);
    run.frames(1);
    EXPECT_EQ(velocity(), Vec3(0, 0, 0));
    const float before = yaw();
    run.frames(3);
    EXPECT_NE(yaw(), before);
    EXPECT_EQ(velocity(), Vec3(0, 0, 0));
}

TEST_F(ControllerTest, DrawAndPutAwayFollowTheStance) {
    start();
    VizaController& v = run.viza();
    ASSERT_TRUE(run.tap(hud::draw_button));
    EXPECT_TRUE(v.withdrawSword);
    EXPECT_TRUE(run.shown(hud::put_away_button));
    EXPECT_FALSE(run.shown(hud::draw_button));
    EXPECT_THAT(weapons_shown(), ElementsAre(true, false, false, false));
    EXPECT_FALSE(hit_volume_on());
    EXPECT_EQ(run.anim().get_float("IdleStatus"), 1);
    EXPECT_TRUE(run.anim().is_trigger_set("Sheathing"));

    run.frames(1);
    ASSERT_TRUE(run.tap(hud::put_away_button));
    EXPECT_FALSE(v.withdrawSword);
    EXPECT_TRUE(run.shown(hud::draw_button));
    EXPECT_EQ(run.anim().get_float("IdleStatus"), 0);
    EXPECT_TRUE(run.anim().is_trigger_set("Withdrawing"));
    run.seconds(0.9);
    EXPECT_THAT(weapons_shown(), ElementsAre(true, false, false, false));
    run.seconds(0.2);
    EXPECT_THAT(weapons_shown(), ElementsAre(false, false, false, false));
}

TEST_F(ControllerTest, APendingPutAwayStillHidesTheWeaponAfterADrawWithinTheSecond) {
    start();
    VizaController& v = run.viza();
    v.PressSheathing();
    v.PressWithdraw();
    run.seconds(0.5);
    v.PressSheathing();
    EXPECT_THAT(weapons_shown(), ElementsAre(true, false, false, false));
    // Now 0.5 + 0.6 = 1.1 s after PressWithdraw, past the one-second delay.
    run.seconds(0.6);
    EXPECT_TRUE(v.withdrawSword);
    EXPECT_THAT(weapons_shown(), ElementsAre(false, false, false, false));
}

TEST_F(ControllerTest, AttackTriggersAndTheHitVolume) {
    start();
    VizaController& v = run.viza();
    // Put away: no trigger, yet the hit volume goes on.
    v.PressAttack();
    EXPECT_EQ(run.anim().trigger_set_count("Attack 1") + run.anim().trigger_set_count("Attack 2"),
              0);
    EXPECT_TRUE(hit_volume_on());
    v.StopAttack();
    EXPECT_FALSE(hit_volume_on());

    v.PressSheathing();
    // The choice between the two attacks is random, so only loose bounds hold. With an even
    // choice, 40 presses give one of them five times or fewer in roughly one run out of 700,000.
    for (int i = 0; i < 40; ++i) {
        v.PressAttack();
    }
    const int ones = run.anim().trigger_set_count("Attack 1");
    const int twos = run.anim().trigger_set_count("Attack 2");
    EXPECT_EQ(ones + twos, 40);
    EXPECT_GT(ones, 5);
    EXPECT_GT(twos, 5);
    EXPECT_EQ(run.anim().trigger_set_count("Attack 3"), 0);

    v.WeaponCheck(3);
    for (int i = 0; i < 5; ++i) {
        v.PressAttack();
    }
    EXPECT_EQ(run.anim().trigger_set_count("Attack 3"), 5);
    // The trigger counts are running totals, so an unchanged 40 shows that weapon 3 uses neither
    // of the first two attacks.
    EXPECT_EQ(run.anim().trigger_set_count("Attack 1") + run.anim().trigger_set_count("Attack 2"),
              40);
    EXPECT_TRUE(hit_volume_on());
}

TEST_F(ControllerTest, AWeaponIndexOutOfRangeSkipsTheStepWithOneLine) {
    start();
    VizaController& v = run.viza();
    run.log.clear();
    v.WeaponCheck(4);
    // The index is stored even though no weapon has it, which is what the attack calls below then
    // run into.
    EXPECT_EQ(v.currenhtWeapon, 4);
    EXPECT_THAT(weapons_shown(), ElementsAre(false, false, false, false));
    EXPECT_EQ(run.log.errors(), 1);
    for (auto op : {&VizaController::PressAttack, &VizaController::StopAttack}) {
        // Cleared for each call, so that each one has to log its own single line.
        run.log.clear();
        (v.*op)();
        EXPECT_EQ(run.log.errors(), 1);
    }
    run.log.clear();
    v.currenhtWeapon = -1;
    // The call itself logs nothing about the bad index; the line comes from the delayed hide,
    // hence the wait of more than a second.
    v.PressWithdraw();
    run.seconds(1.1);
    EXPECT_EQ(run.log.errors(), 1);  // DisableSword's
}

TEST_F(ControllerTest, ActionButtonAndConversationStart) {
    start();
    VizaController& v = run.viza();
    const Vec2 p = touch_target(run.engine, hud::action_button).point;
    run.touches().down(3, p);
    run.ui().deliver_queued();
    EXPECT_TRUE(v.isPressedActionButton);
    run.touches().up(3, p);
    run.ui().deliver_queued();
    EXPECT_FALSE(v.isPressedActionButton);

    v.PressSheathing();
    v.PressActionButton();
    ASSERT_EQ(run.engine.send_message(run.at("Player"), "OnConversationStart"), 1);
    EXPECT_FALSE(v.isPressedActionButton);
    EXPECT_FALSE(v.withdrawSword);
    EXPECT_TRUE(run.shown(hud::draw_button));
}

TEST_F(ControllerTest, WindowAndControls) {
    start();
    VizaController& v = run.viza();
    v.ShowWindow("被老师抓住了,下次小心!");
    EXPECT_TRUE(run.shown(hud::message_window));
    EXPECT_EQ(run.text(hud::message_text), "被老师抓住了,下次小心!");
    run.at(hud::controls).set_active(false);
    v.OnAnimEnd();
    EXPECT_TRUE(run.shown(hud::controls));
}

TEST_F(ControllerTest, AttackClipsSpawnSlashesAndPlayTheirSounds) {
    start();
    VizaController& v = run.viza();
    v.PressSheathing();
    run.seconds(1);
    // Copies of the slash templates standing in the scene now.
    const auto slashes = [&] {
        int n = 0;
        for (GameObject* root : run.engine.active_scene().roots) {
            // A copy that is already being destroyed may still be listed among the scene's roots,
            // so it is not counted.
            if ((root->name() == "Slash1" || root->name() == "Slash2") && !root->is_destroying()) {
                ++n;
                EXPECT_TRUE(root->active_self());
                EXPECT_NEAR(glm::distance(root->transform().position(),
                                          run.at("Player/instancePlace").transform().position()),
                            0, 1e-4);
            }
        }
        return n;
    };
    auto* audio = AudioSystem::of(run.engine).null_backend();
    ASSERT_NE(audio, nullptr);
    // Sounds from loading and drawing may already be recorded; the mark keeps them out of the list
    // compared below.
    const std::size_t mark = audio->total();
    v.PressAttack();
    // The sword clip: swing at 0.14 s, slash at 0.245 s (it lives 0.5 s), hit at 0.315 s, end
    // of the hit window at 0.63 s.
    run.seconds(0.4);
    // The copy appears at 0.245 s and lasts 0.5 s, so it is there at 0.4 s and gone by the check
    // at 1 s.
    EXPECT_EQ(slashes(), 1);
    run.seconds(0.6);
    EXPECT_EQ(slashes(), 0);  // the copy removed itself
    std::vector<std::string> clips;
    // total() counts from the start of the run while record() begins at first_position(), so a
    // position needs that offset taken off to become an index.
    for (std::size_t i = mark - audio->first_position(); i < audio->record().size(); ++i) {
        clips.push_back(audio->record()[i].clip);
    }
    EXPECT_THAT(clips, ElementsAre("sounds/sword_swing.wav", "sounds/hit.wav"));
    EXPECT_TRUE(run.log.contains("SoundPlay"));
    EXPECT_FALSE(hit_volume_on());  // the clip's end switched it off

    v.WeaponCheck(3);
    const std::size_t mark3 = audio->total();
    v.PressAttack();
    run.seconds(1.2);
    // Must hold before the next line, which would otherwise index past the end of the record.
    ASSERT_GT(audio->total(), mark3);
    EXPECT_EQ(audio->record()[mark3 - audio->first_position()].clip, "sounds/scythe_swing.wav");
}

}  // namespace
}  // namespace viza::test

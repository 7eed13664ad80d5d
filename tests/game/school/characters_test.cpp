#include <gtest/gtest.h>

#include "engine/scene/scene_manager.h"
#include "engine/ui/tween.h"
#include "game/common/hud_paths.h"
#include "game/school/call_animation.h"
#include "game/school/conversation_script.h"
#include "game/school/sensei_script.h"
#include "tests/game/school/school_fixture.h"

namespace viza::test {
namespace {

// How far `who` looks away from `target` on the level, as the cosine of the angle.
float facing(Transform& who, Vec3 target) {
    Vec3 d = target - who.position();
    d.y = 0;
    Vec3 f = who.forward();
    f.y = 0;
    return glm::dot(glm::normalize(d), glm::normalize(f));
}

TEST(Greeting, EnteringTheZoneGreetsAndFacesThePlayerLeavingStops) {
    SchoolRun run;
    run.load();
    Animator& anim = run.anim("Anko");
    run.swing("Anko", "Broom");  // another collider in the zone changes nothing
    EXPECT_FALSE(anim.get_bool("Hello"));
    run.sheathe_swords();
    run.place("Player", {-5, 0, 40.5f});
    run.frames(20);
    EXPECT_TRUE(anim.get_bool("Hello"));
    EXPECT_EQ(anim.current_state_name(), "Hello");
    EXPECT_GT(facing(run.at("Anko").transform(), run.player().position()), 0.99f);
    run.place("Player", {-3, 0, 30});
    run.frames(2);
    EXPECT_FALSE(anim.get_bool("Hello"));
}

TEST(Greeting, VaduzoWatchesOnlyWhileThePlayerStaysInHerVolume) {
    SchoolRun run;
    run.load();
    Transform& vaduzo = run.at("Vaduzo").transform();
    run.place("Player", {-4.5f, 0, 71});
    run.frames(3);
    EXPECT_GT(facing(vaduzo, run.player().position()), 0.99f);
    const Vec3 last = vaduzo.forward();
    run.place("Player", {-16, 0, 70});
    run.frames(3);
    EXPECT_TRUE(math::approx(vaduzo.forward(), last, 1e-4f));
}

// Holding the action button in Riruvo's zone starts a conversation: the player sheathes and
// faces her, the teacher stops, Riruvo stops greeting and the window shows her line. Closing the
// window ends it: controls back, the mission's hint, the teacher on at 3.
TEST(Conversation, ActionButtonInAZoneTalksClosingTheWindowEnds) {
    SchoolRun run;
    run.load();
    VizaController& viza = run.viza();
    auto& talk = run.get<ConversationScript>("Riruvo");
    viza.PressSheathing();
    run.place("Player", {-5, 0, 60});
    run.frames(20);
    ASSERT_TRUE(run.anim("Riruvo").get_bool("Hello"));
    viza.PressActionButton();
    run.frames(1);
    EXPECT_TRUE(talk.talking());
    EXPECT_TRUE(run.log.contains("OnConversationStart"));
    EXPECT_FLOAT_EQ(run.agent("Sensei").speed, 0);
    EXPECT_FALSE(run.anim("Riruvo").get_bool("Hello"));
    EXPECT_FALSE(viza.isPressedActionButton);
    EXPECT_FALSE(viza.withdrawSword);
    EXPECT_TRUE(run.shown(hud::message_window));
    EXPECT_EQ(run.text(hud::message_text), "Riruvo: 你好!");
    EXPECT_GT(facing(run.player(), run.at("Riruvo").transform().position()), 0.99f);
    run.frames(30);
    EXPECT_FALSE(run.anim("Riruvo").get_bool("Hello"));  // still inside, greeting stays off

    viza.currenhtWeapon = 1;  // as after the first mission
    run.at(hud::controls).set_active(false);
    run.at(hud::message_window).set_active(false);
    run.frames(1);
    EXPECT_FALSE(talk.talking());
    EXPECT_TRUE(run.log.contains("对话结束"));
    EXPECT_TRUE(run.shown(hud::controls));
    EXPECT_TRUE(run.shown("UI Root/UI/SportGroup"));
    EXPECT_EQ(run.text(hud::hints_label), "提示：用剑道剑击败穿运动鞋的女孩,不要误伤其他学生。");
    EXPECT_FLOAT_EQ(run.agent("Sensei").speed, 3);
    EXPECT_EQ(run.errors(), 0);

    // Leaving and entering again greets again.
    run.place("Player", {-5, 0, 50.5f});
    run.frames(2);
    run.place("Player", {-5, 0, 60});
    run.frames(2);
    EXPECT_TRUE(run.anim("Riruvo").get_bool("Hello"));
}

TEST(Conversation, NoTalkOutsideAZoneOrWhileTheWindowIsOpen) {
    SchoolRun run;
    run.load();
    VizaController& viza = run.viza();
    viza.PressActionButton();
    run.frames(2);
    EXPECT_FALSE(run.log.contains("OnConversationStart"));
    viza.ReleaseActionButton();
    // Anko answers nothing herself: her conversation costs no error line.
    run.place("Player", {-5, 0, 40});
    run.frames(2);
    viza.ShowWindow("完成任务,已获得新武器");
    viza.PressActionButton();
    run.frames(2);
    EXPECT_FALSE(run.get<ConversationScript>("Anko").talking());
    run.at(hud::message_window).set_active(false);
    viza.PressActionButton();
    run.frames(2);
    EXPECT_TRUE(run.get<ConversationScript>("Anko").talking());
    EXPECT_EQ(run.text(hud::message_text), "Anko: 你好!");
    EXPECT_EQ(run.errors(), 0);
}

struct RollCallRun : SchoolRun {
    RollCallRun() {
        engine.time().set_time_scale(0);  // as a paused school scene would leave it
        load([] {}, "roll_call.json");
    }
    CallAnimation& roll() { return get<CallAnimation>("RollCall"); }
    void call(int n) { engine.send_message(at("RollCall"), "Call_" + std::to_string(n)); }
    std::string name() { return text("UI Root/Names/NamePanel/Label"); }
    bool panel() { return shown(hud::names_panel); }
};

TEST(RollCall, NamesInOrderThePanelShownAtOneAndSixHiddenAfterFiveAndSix) {
    RollCallRun run;
    EXPECT_EQ(run.engine.time().time_scale(), 1);
    const char* expected[] = {"vuz", "ziv", "rezir", "davi", "dora", "老师"};
    for (int n = 1; n <= 4; ++n) {
        run.call(n);
        EXPECT_EQ(run.name(), expected[n - 1]);
        EXPECT_TRUE(run.panel());
        auto& tween = run.get<UIAlphaTween>(hud::names_panel);
        EXPECT_TRUE(tween.is_playing());
        EXPECT_FLOAT_EQ(tween.factor(), 0);  // the fade starts over at every name
        run.seconds(1);
    }
    EXPECT_EQ(run.errors(), 0);
    // Call_6 1 s after Call_5: the wait of Call_5 still hides the teacher's name at 2 s.
    run.call(5);
    EXPECT_EQ(run.name(), "dora");
    run.seconds(1);
    const auto mark = Animator::trigger_serial();
    run.call(6);
    EXPECT_EQ(run.name(), "老师");
    EXPECT_TRUE(run.anim("Sensei").trigger_set_since("Hello", mark));
    run.seconds(0.9);
    EXPECT_TRUE(run.panel());
    run.seconds(0.2);
    EXPECT_FALSE(run.panel());  // 2 s after Call_5
    // Calls 2 to 5 change the text but do not show the panel.
    run.call(3);
    EXPECT_EQ(run.name(), "rezir");
    EXPECT_FALSE(run.panel());
    // The wait of Call_6 hides it again when it was shown meanwhile.
    run.at(hud::names_panel).set_active(true);
    run.seconds(1);
    EXPECT_FALSE(run.panel());
}

TEST(RollCall, TheMainMenuScenePlaysTheRollCall) {
    SchoolRun run;
    ASSERT_TRUE(SceneManager::of(run.engine).load_now("MainMenuScene"));
    std::vector<std::string> seen;
    for (int frame = 0; frame < 17 * 50; ++frame) {
        run.frames(1);
        GameObject* label = run.engine.find_path("UI Root/Names/NamePanel/Label");
        ASSERT_NE(label, nullptr);
        const std::string& t = label->get_component<UILabel>()->text();
        if (seen.empty() || seen.back() != t) {
            seen.push_back(t);
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "vuz", "ziv", "rezir", "davi", "dora", "老师"}));
    EXPECT_FALSE(run.shown(hud::names_panel));
}

}  // namespace
}  // namespace viza::test

/*
 * Plays the ad bridge's reward, loop and loading panels inside a running engine and checks what
 * each action leaves behind: calls in the activity's journal, the time scale, the coins and the
 * error lines. A test shows a dialog by direct call or by message name, clicks its buttons, and
 * where an ad was requested pushes the answer with t.answer, which also runs the frame that
 * delivers it. The journal keeps growing until a test clears it, so the tests clear it just before
 * the action they measure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/game/ads/ads_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* reward_dialog = "AdEmpty/CustomCanvas/Panel/RewardDialog";
constexpr const char* loop_dialog = "AdEmpty/CustomCanvas/Panel/LoopDialog";

// Loads the bridge scene and runs one frame before each test body, so the objects are in place
// when a test looks them up by path.
class Dialogs : public ::testing::Test {
protected:
    Dialogs() {
        t.load_bridge_scene();
        t.frames(1);
    }
    bool shown(const char* dialog) { return t.object(dialog).active_self(); }
    Button& button(const char* dialog, const char* name) {
        return t.button(std::string(dialog) + "/" + name);
    }
    void show_loop_dialog() { t.engine.send_message(t.object("AdEmpty"), "ShowLoopDialog"); }
    float time_scale() { return t.engine.time().time_scale(); }

    AdsEngine t;
    int coins = 0;
    // Each grant adds 50, so a reward paid twice would show as 100. It captures the fixture, which
    // outlives every callback a test hands to the bridge.
    std::function<void()> add_coins = [this] { coins += 50; };
};

TEST_F(Dialogs, EachButtonGetsOneClickHandlerHoweverOftenTheDialogIsShown) {
    // Three rounds show both dialogs. A handler added at each showing would leave a listener count
    // of 3 on every button instead of 1.
    for (int i = 0; i < 3; ++i) {
        t.bridge().ShowRewardPanel("免费获取50硬币", add_coins);
        show_loop_dialog();
        EXPECT_EQ(t.bridge().RewardDialog(), &t.object(reward_dialog));
        EXPECT_EQ(t.bridge().LoopDialog(), &t.object(loop_dialog));
    }
    for (const char* dialog : {reward_dialog, loop_dialog}) {
        for (const char* name : {"Button_No", "Button_Yes"}) {
            SCOPED_TRACE(std::string(dialog) + "/" + name);
            EXPECT_EQ(button(dialog, name).listener_count(), 1);
        }
    }
    EXPECT_EQ(t.bridge().DialogText()->text(), "免费获取50硬币");

    // Drops the calls recorded while the dialogs were being shown. What follows then comes from
    // the two clicks alone: one entry for each No button.
    t.activity->calls.clear();
    button(reward_dialog, "Button_No").click();
    button(loop_dialog, "Button_No").click();
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowChaPing", "ADShowChaPing"));
    EXPECT_FALSE(shown(reward_dialog));
    EXPECT_FALSE(shown(loop_dialog));
    EXPECT_EQ(coins, 0);
    EXPECT_TRUE(t.bridge().onReward);  // declining leaves the offer pending
    EXPECT_EQ(time_scale(), 1.0f);
    EXPECT_EQ(t.log.errors(), 0);
}

// One engine (and so one bridge) at a time: not on the fixture.
TEST(LoopDialog, IsRaisedOnlyOutsideTheMainMenuScene) {
    struct Case {
        int scene_index;
        bool raised;
    };
    // Index 0 is the main menu, where the message must neither show the dialog nor request a
    // native ad. Indices 1 and 2 stand for the other scenes.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.scene_index);
        AdsEngine e;
        e.load_bridge_scene(c.scene_index);
        e.frames(1);
        e.engine.send_message(e.object("AdEmpty"), "ShowLoopDialog");
        EXPECT_EQ(e.object(loop_dialog).active_self(), c.raised);
        EXPECT_EQ(e.activity->calls,
                  c.raised ? std::vector<std::string>{"ADShowNative"} : std::vector<std::string>{});
    }
}

TEST_F(Dialogs, YesOnTheLoopDialogReplacesAPendingOfferAndGrantsNothing) {
    // With AdTag set, Yes sends a request to the activity and the reward waits for the answer. The
    // bridge in MissingPiecesAreNamedAndTheOperationsGoOn leaves it alone and grants at once.
    t.bridge().AdTag = true;
    t.bridge().ShowRewardPanel("免费获取50硬币", add_coins);
    // No closes the dialog but keeps add_coins as the pending handler, which is what the loop
    // dialog's Yes then has to replace.
    button(reward_dialog, "Button_No").click();
    show_loop_dialog();
    t.activity->calls.clear();

    button(loop_dialog, "Button_Yes").click();
    EXPECT_FALSE(shown(loop_dialog));
    // The game stands still from the request until the answer arrives, which sets the time scale
    // back to 1.
    EXPECT_EQ(time_scale(), 0.0f);
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowReward(Reward)"));
    t.answer("ReceiveRewardFromAndroid", "Reward");
    // The reward did arrive, but the handler it ran was no longer add_coins.
    EXPECT_EQ(coins, 0);
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(Dialogs, AnOfferWithoutTextSkipsTheDialogAndLeavesTheTimeScale) {
    t.bridge().AdTag = true;
    // A value that is neither 0 nor 1 makes a pause or a reset visible. The request leaves it at
    // 0.5, and the answer then sets 1 rather than restoring 0.5.
    t.engine.time().set_time_scale(0.5f);
    t.bridge().ShowRewardPanel("", add_coins);
    EXPECT_FALSE(shown(reward_dialog));
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowReward(Reward)"));
    EXPECT_EQ(time_scale(), 0.5f);
    t.answer("ReceiveRewardFromAndroid", "Reward");
    EXPECT_EQ(coins, 50);
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(Dialogs, TheTextOnlyOfferRequestsAtOnceAndYesRequestsAgain) {
    t.bridge().AdTag = true;
    // The text-only form takes no handler, so one is set beforehand to see what becomes of it.
    t.bridge().onReward = add_coins;
    t.engine.send_message(t.object("AdEmpty"), "ShowRewardPanel", std::string("观看广告增加金币"));
    EXPECT_TRUE(shown(reward_dialog));
    EXPECT_EQ(t.bridge().DialogText()->text(), "观看广告增加金币");
    // The request goes out while the dialog is still open and the game is running. Yes then pauses
    // the game and sends the second one.
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowReward(Reward)"));
    EXPECT_EQ(time_scale(), 1.0f);

    button(reward_dialog, "Button_Yes").click();
    EXPECT_EQ(time_scale(), 0.0f);
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowReward(Reward)", "ADShowReward(Reward)"));
    t.answer("ReceiveRewardFromAndroid", "Reward");
    EXPECT_EQ(coins, 0);  // the earlier handler was replaced by one that grants nothing
    EXPECT_EQ(time_scale(), 1.0f);
}

TEST_F(Dialogs, TheLoadingPanelHidesAfterTwoRealSecondsWhateverHappensMeanwhile) {
    // Simulated frames of 1/60 s: 114 frames are 1.9 s, 126 frames 2.1 s.
    GameObject& loading1 = t.object("AdEmpty/CustomCanvas/Loading1");
    GameObject& loading2 = t.object("AdEmpty/CustomCanvas/Loading2");
    // With scaled time stopped, the panels can only hide if their two seconds are counted in real
    // time.
    t.engine.time().set_time_scale(0);
    t.bridge().Input(t.bridge().Loading1);
    EXPECT_TRUE(loading1.active_self());
    t.frames(30);
    // This call comes at frame 30. If it restarted the count, Loading1 would stay until frame 150
    // instead of frame 120.
    t.bridge().Input(t.bridge().Loading1);  // a second call in quick succession
    t.bridge().Input(t.bridge().Loading2);
    t.frames(30);
    // The change of scene at frame 60 must neither remove the panels nor stop their count.
    t.load_other_scene();
    t.frames(114 - 60);
    EXPECT_TRUE(loading1.active_self());
    t.frames(12);
    EXPECT_FALSE(loading1.active_self());  // 2 s after the first call
    EXPECT_TRUE(loading2.active_self());
    // This reaches frame 156. Loading2 was shown at frame 30, so its two seconds ended at frame
    // 150.
    t.frames(30);
    EXPECT_FALSE(loading1.active_self());
    EXPECT_FALSE(loading2.active_self());
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(Dialogs, ALoadingPanelThatIsGoneIsAnErrorLine) {
    t.bridge().Input(nullptr);
    EXPECT_TRUE(t.log.contains_part("Input was given no loading panel"));
    // This panel belongs to the loaded scene and goes with it, unlike the bridge's own panels. The
    // 130 frames are about 2.2 s, enough for the hide to come due on a panel that no longer
    // exists.
    t.bridge().Input(&t.engine.create_object("SceneOnlyPanel"));
    t.load_other_scene();
    t.frames(130);
    EXPECT_TRUE(t.log.contains_part("the loading panel was destroyed while it was shown"));
}

TEST_F(Dialogs, TheRewardButtonFollowsSetRewardButton) {
    GameObject& reward_button = t.object("AdEmpty/CustomCanvas/RewardButton");
    // Going through false, true and false tests both directions, whatever state the button had at
    // first.
    for (bool value : {false, true, false}) {
        t.engine.send_message(t.object("AdEmpty"), "SetRewardButton", value);
        EXPECT_EQ(reward_button.active_self(), value);
    }
}

// A bridge built in code with only part of its dialogs: every missing piece is an error line
// naming it, and the rest of each operation still happens.
TEST(DialogFaults, MissingPiecesAreNamedAndTheOperationsGoOn) {
    AdsEngine t;
    GameObject& root = t.engine.create_object("AdEmpty");
    AdEmpty& bridge = root.add_component<AdEmpty>();
    GameObject& canvas = t.engine.create_object("CustomCanvas", &root.transform());
    GameObject& panel = t.engine.create_object("Panel", &canvas.transform());
    GameObject& dialog = t.engine.create_object("RewardDialog", &panel.transform());
    t.engine.create_object("Button_Yes", &dialog.transform()).add_component<Button>();
    t.engine.create_object("Text_Dialog", &dialog.transform());  // without its Text
    // Hidden first, so that finding it active later proves that ShowRewardPanel got as far as
    // showing it.
    dialog.set_active(false);
    t.frames(1);

    int coins = 0;
    bridge.ShowRewardPanel("免费获取50硬币", [&] { coins += 50; });
    EXPECT_TRUE(dialog.active_self());
    EXPECT_TRUE(t.log.contains_part("has no Button_No child"));
    EXPECT_TRUE(t.log.contains_part("no Text_Dialog Text component"));
    // Called directly rather than through a click. No request reaches the activity, and the 50
    // coins are there without an answer or another frame.
    bridge.Btn_Yes();
    EXPECT_EQ(coins, 50);
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);

    t.engine.send_message(root, "ShowLoopDialog");
    EXPECT_TRUE(t.log.contains_part("no \"CustomCanvas/Panel/LoopDialog\" below the bridge"));
    bridge.Btn_NoLoop();
    // The native ad is still requested although there is no loop dialog to show, and declining
    // still asks for its own ad.
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowNative", "ADShowChaPing"));
    bridge.SetRewardButton(true);
    EXPECT_TRUE(t.log.contains_part("RewardButton is not set"));
}

}  // namespace
}  // namespace viza::test

/*
 * Drives the ad bridge inside an engine whose activity takes the place of the ad host and records
 * the calls it gets. A test loads the bridge scene, usually runs a frame to get the first-frame
 * hooks done, and then calls operations directly, by name, or as answers from the ad host.
 * Outcomes are read from the recorded calls, the log, the coins and the time scale, where 0 means
 * paused for an ad and 1 means running. Each test builds its own engine, but AdEmpty::Instance is
 * static and therefore common to them all.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/ads/plat.h"
#include "tests/game/ads/ads_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Counts by walking the objects, because a lookup by name that returns one object would not reveal
// a second.
int objects_named(Engine& engine, std::string_view name) {
    int n = 0;
    engine.for_each_object([&](GameObject& go) { n += go.name() == name ? 1 : 0; });
    return n;
}

TEST(AdBridge, RegistersBecomesPersistentAndSwitchesTheLogOffOnItsFirstFrame) {
    AdsEngine t;
    t.load_bridge_scene();
    ASSERT_TRUE(AdEmpty::Instance);
    EXPECT_EQ(&t.bridge().game_object(), &t.object("AdEmpty"));
    // Living in the persistent scene is what lets the bridge survive load_other_scene below.
    EXPECT_EQ(t.bridge().game_object().scene(), &t.engine.persistent_scene());
    EXPECT_THAT(t.info_lines(), ElementsAre("awake()...", "赋值自身instance"));
    EXPECT_TRUE(t.engine.log().is_enabled());

    // The log goes off in the first frame and not while loading, so the awake lines above still
    // get through.
    t.frames(1);
    EXPECT_FALSE(t.engine.log().is_enabled());
    t.load_other_scene();
    t.frames(1);
    EXPECT_TRUE(AdEmpty::Instance);
    EXPECT_EQ(t.engine.find("AdEmpty"), &t.bridge().game_object());
}

// Anything but exactly "OPPO" or "MI" ends as VIVO: another letter case, a trailing space, an
// empty string or no field at all.
TEST(AdBridge, VendorIsReadOnceAndOnlyExactNamesCount) {
    struct Case {
        std::optional<std::string> field;
        platformName vendor;
    };
    // OPPO first: a later case must not inherit the vendor of an earlier engine.
    const Case cases[] = {
        {"OPPO", platformName::OPPO}, {"oppo", platformName::VIVO},
        {"MI", platformName::MI},     {"Mi", platformName::VIVO},
        {"mi", platformName::VIVO},   {"VIVO", platformName::VIVO},
        {"Vivo", platformName::VIVO}, {"OPPO ", platformName::VIVO},
        {"", platformName::VIVO},     {std::nullopt, platformName::VIVO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.value_or("(no field)"));
        AdsEngine t;
        t.activity->vendor = c.field;
        t.load_bridge_scene();
        EXPECT_EQ(t.bridge().CurrentPlatform(), c.vendor);
        // The vendor has been asked for by now, so a single read shows that the bridge keeps the
        // answer.
        EXPECT_EQ(t.activity->reads, 1);
        // The OPPO-only object hides itself on its first frame on every other vendor.
        t.frames(1);
        const bool oppo = c.vendor == platformName::OPPO;
        EXPECT_EQ(t.object("OppoOnly").active_self(), oppo);
        EXPECT_EQ(t.log.count("成功设置"), oppo ? 0 : 1);
        EXPECT_EQ(t.log.errors(), 0);
    }
}

TEST(AdBridge, WithTheNullActivityTheVendorIsVivoAndCallsAreQuiet) {
    AdsEngine t(false);
    t.load_bridge_scene();
    t.frames(1);
    EXPECT_EQ(t.bridge().CurrentPlatform(), platformName::VIVO);
    t.bridge().ADShowChaPing();
    t.bridge().ADShowNative(true);
    // The static form tells its caller that the call did not go through, but logs no error.
    EXPECT_FALSE(AdEmpty::call_static(t.engine, "YinSiZhengCe_Static"));
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(AdBridge, PlatWithoutABridgeHidesItsObjectWithAnErrorLine) {
    AdsEngine t;
    // No bridge scene is loaded here, so plat finds no Instance on its first frame. It hides its
    // object as it does on vendors other than OPPO, but reports an error as well.
    GameObject& go = t.engine.create_object("OppoBadge");
    go.add_component<plat>();
    t.frames(1);
    EXPECT_FALSE(go.active_self());
    EXPECT_TRUE(t.log.contains_part("no ad bridge (AdEmpty::Instance)"));
}

TEST(AdBridge, ADuplicateFromASceneLoadedAgainDestroysItselfAndChangesNothing) {
    AdsEngine t;
    t.activity->vendor = "OPPO";
    t.load_bridge_scene();
    t.frames(1);
    AdEmpty* first = AdEmpty::Instance.get();
    // Marks the first bridge: AdTag is false after loading, so a duplicate that took over would
    // lose the mark.
    t.answer("SetAdTagToTrue", "");
    ASSERT_TRUE(first->AdTag);

    // A second look at the vendor would now give MI, so OPPO and the single read below show that
    // the duplicate did not ask.
    t.activity->vendor = "MI";
    t.log.clear();
    t.load_bridge_scene();
    EXPECT_THAT(t.info_lines(), ::testing::IsSupersetOf({"awake()...", "销毁自身"}));
    EXPECT_EQ(t.log.count("赋值自身instance"), 0);
    // The duplicate is gone only once a frame has run, so objects are counted after it.
    t.frames(1);
    EXPECT_EQ(AdEmpty::Instance.get(), first);
    EXPECT_EQ(first->CurrentPlatform(), platformName::OPPO);
    EXPECT_TRUE(first->AdTag);
    EXPECT_EQ(t.activity->reads, 1);
    EXPECT_EQ(objects_named(t.engine, "AdEmpty"), 1);
    EXPECT_EQ(objects_named(t.engine, "ExtraInfo"), 1);
    // The ad host still reaches the first bridge by its name.
    t.engine.time().set_time_scale(0);
    // Any answer puts the scale back to 1, even "fail", so the scale shows that the message
    // arrived.
    t.answer("ReceiveRewardFromAndroid", "fail");
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
}

// Operations called by name, as buttons and the ad host call them.
TEST(AdBridge, EachOperationSendsItsMethodWithItsLogLineAndVendorRule) {
    struct Case {
        const char* vendor;
        const char* operation;
        MessageArg arg;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
    };
    const std::string opposite = "OPPO平台插屏自动转化为原生";
    const std::string native_off = "非小米平台，原生已禁用";
    // On OPPO the plain ADShowChaPing turns into ADShowNative, while its _Static form is sent as
    // it is. ADShowNative with false reaches the ad host only on MI; with true it also gets
    // through on VIVO. The method sent can differ from the operation, as with Btn_CloseNativeAd
    // and DestroyNativeAd. The last row sends nothing because AdTag is false, so the request is
    // answered within the call.
    const Case cases[] = {
        {"VIVO", "ADShowChaPing", {}, {"ADShowChaPing"}, {"ADShowChaPing"}},
        {"MI", "ADShowChaPing", {}, {"ADShowChaPing"}, {"ADShowChaPing"}},
        {"OPPO", "ADShowChaPing", {}, {"ADShowNative"}, {"ADShowNative", opposite}},
        {"OPPO", "ADShowChaPing_Static", {}, {"ADShowChaPing"}, {"ADShowChaPing"}},
        {"VIVO", "ADShowNative", false, {}, {native_off}},
        {"OPPO", "ADShowNative", false, {}, {native_off}},
        {"VIVO", "ADShowNative", true, {"ADShowNative"}, {"ADShowNative"}},
        {"MI", "ADShowNative", false, {"ADShowNative"}, {"ADShowNative"}},
        {"MI", "ADShowNative", true, {"ADShowNative"}, {"ADShowNative"}},
        {"VIVO", "ADShowNative_Static", {}, {"ADShowNative"}, {"ADShowNative"}},
        {"VIVO", "ADShowMoreExciting", {}, {"MoreExciting"}, {"ADShowMoreExciting"}},
        {"VIVO", "ADShowMoreExciting_Static", {}, {"MoreExciting"}, {"ADShowMoreExciting"}},
        {"VIVO", "ADShowQuit", {}, {"ADShowQuit"}, {}},
        {"VIVO", "ADShowQuit_Static", {}, {"ADShowQuit"}, {}},
        {"VIVO", "Btn_CloseNativeAd", {}, {"DestroyNativeAd"}, {"CloseNativeAd"}},
        {"VIVO", "Btn_DisableShowBanner", {}, {"DisableShowBanner"}, {"DisableShowBanner"}},
        {"VIVO", "Btn_EnableShowBanner", {}, {"EnableShowBanner"}, {"EnableShowBanner"}},
        {"VIVO", "ADShowReward", std::string("Reward"), {}, {"ADShowReward:Reward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.vendor) + " " + c.operation);
        AdsEngine t;
        t.activity->vendor = c.vendor;
        t.load_bridge_scene();
        t.frames(1);
        // Calls and lines are compared whole, so what loading and the first frame left behind must
        // go first.
        t.activity->calls.clear();
        t.log.clear();
        EXPECT_EQ(t.engine.send_message(t.object("AdEmpty"), c.operation, c.arg), 1);
        EXPECT_THAT(t.activity->calls, ElementsAreArray(c.calls));
        EXPECT_THAT(t.info_lines(), ElementsAreArray(c.lines));
    }
}

TEST(AdBridge, PlainOperationsSendTheirOwnNameInBothForms) {
    AdsEngine t;
    // OPPO is the vendor that turns ADShowChaPing into another call; these names must go out
    // unchanged even there.
    t.activity->vendor = "OPPO";
    t.load_bridge_scene();
    t.frames(1);
    for (std::string name : {"ADShowKaiPing", "ADShowBanner", "ADShowNative_IntervalTime",
                             "ADShowNative_IntervalNumber", "ADShowMobileType", "YinSiZhengCe"}) {
        // The _Static form sends the name without its suffix.
        for (const std::string& operation : {name, name + "_Static"}) {
            SCOPED_TRACE(operation);
            t.activity->calls.clear();
            t.log.clear();
            t.engine.send_message(t.object("AdEmpty"), operation);
            EXPECT_THAT(t.activity->calls, ElementsAre(name));
            EXPECT_THAT(t.info_lines(), ElementsAre(name));
        }
    }
}

// The reward flow through the dialog: show, Yes (pauses), the ad host's answer.
TEST(AdBridge, OnlyTheExactRewardAnswerGrantsAndTheGameAlwaysRunsAgain) {
    struct Case {
        const char* label;
        bool ad_tag;
        bool host_accepts;
        std::optional<std::string> answer;  // nullopt: the request is never answered
        int frames_before_answer;
        bool granted;
    };
    const std::string megabyte = "Reward" + std::string(1 << 20, 'x');
    // The refused answers lie close to "Reward". A prefix match would grant the megabyte and
    // "Rewardfail", trimming the trailing space, ignoring case "reward", and a comparison that
    // stops at a NUL the seven-byte string.
    const Case cases[] = {
        {"no ad host needed", false, true, std::nullopt, 0, true},
        {"rewarded", true, true, "Reward", 0, true},
        {"rewarded after a long ad", true, true, "Reward", 600, true},
        {"failed", true, true, "fail", 0, false},
        {"failed, with detail", true, true, "load fail: no fill", 0, false},
        {"reward and fail", true, true, "Rewardfail", 0, false},
        {"letter case", true, true, "reward", 0, false},
        {"upper case", true, true, "REWARD", 0, false},
        {"trailing space", true, true, "Reward ", 0, false},
        {"empty", true, true, "", 0, false},
        {"embedded NUL", true, true, std::string("Reward\0", 7), 0, false},
        {"invalid UTF-8", true, true, "Rew\xff\xfe", 0, false},
        {"a megabyte", true, true, megabyte, 0, false},
        {"the request cannot be made", true, false, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AdsEngine t;
        t.load_bridge_scene();
        t.frames(1);
        // Picks the path: with false the bridge grants the reward itself, with true it sends a
        // request to the activity, which may decline it.
        t.bridge().AdTag = c.ad_tag;
        t.activity->accepts = c.host_accepts;
        int coins = 0;
        t.bridge().ShowRewardPanel("免费获取50硬币", [&] { coins += 50; });
        t.button("AdEmpty/CustomCanvas/Panel/RewardDialog/Button_Yes").click();
        EXPECT_FALSE(t.object("AdEmpty/CustomCanvas/Panel/RewardDialog").active_self());
        EXPECT_EQ(t.activity->calls, c.ad_tag ? std::vector<std::string>{"ADShowReward(Reward)"}
                                              : std::vector<std::string>{});

        // A case without an answer is settled inside click(): granted if AdTag is false, failed if
        // the activity declines. Only a request still open leaves the scale at 0.
        const bool waits = c.answer.has_value();
        EXPECT_EQ(t.engine.time().time_scale(), waits ? 0.0f : 1.0f);
        if (waits) {
            // Frames alone must neither resume the game nor grant anything, however long the ad
            // takes.
            t.frames(c.frames_before_answer);
            EXPECT_EQ(t.engine.time().time_scale(), 0.0f);
            EXPECT_EQ(coins, 0);
            t.answer("ReceiveRewardFromAndroid", *c.answer);
        }
        EXPECT_EQ(coins, c.granted ? 50 : 0);
        EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
        EXPECT_EQ(t.log.errors(), 0);
        // A grant clears the handler; an answer that granted nothing leaves it pending.
        EXPECT_EQ(static_cast<bool>(t.bridge().onReward), !c.granted);
        if (c.ad_tag) {
            // Both outcomes end at 50. After a grant the handler is gone, so a second "Reward"
            // adds nothing; after a failure the pending handler runs now and pays its first 50.
            t.answer("ReceiveRewardFromAndroid", "Reward");
            EXPECT_EQ(coins, 50);
        }
    }
}

TEST(AdBridge, AnswersWithoutAPendingHandlerOnlyResumeTheGame) {
    AdsEngine t;
    t.load_bridge_scene();
    t.frames(1);
    for (std::string award : {"Reward", "fail", "Other"}) {
        SCOPED_TRACE(award);
        // Paused by hand, so that a scale of 1 afterwards can only come from the answer.
        t.engine.time().set_time_scale(0);
        t.answer("ReceiveRewardFromAndroid", award);
        EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
        // With AdTag false the request is its own answer, within the call.
        t.engine.time().set_time_scale(0);
        t.bridge().ADShowReward(award);
        EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
    }
    // Even ADShowReward made no request, because AdTag stayed false throughout.
    EXPECT_THAT(t.activity->calls, IsEmpty());
    EXPECT_EQ(t.log.errors(), 0);
}

TEST(AdBridge, AThrowingHandlerIsLoggedAndTheGameStillResumes) {
    AdsEngine t;
    t.load_bridge_scene();
    t.frames(1);
    t.bridge().onReward = [] { throw std::runtime_error("coins lost"); };
    t.engine.time().set_time_scale(0);
    t.answer("ReceiveRewardFromAndroid", "Reward");
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
    // The handler is dropped although it threw, so the next answer does not run it again.
    EXPECT_FALSE(t.bridge().onReward);
    EXPECT_TRUE(t.log.contains_part("the reward handler failed: coins lost"));
}

TEST(AdBridge, WithTheNullActivityARewardRequestFailsAtOnce) {
    AdsEngine t(false);
    t.load_bridge_scene();
    t.frames(1);
    // Forces the way through the ad host; with false the bridge would grant the reward without
    // asking it.
    t.bridge().AdTag = true;
    int coins = 0;
    t.bridge().ShowRewardPanel("免费获取50硬币", [&] { coins += 50; });
    t.bridge().Btn_Yes();
    EXPECT_EQ(coins, 0);
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
    // The handler stays pending, as after any other failure, so a later "Reward" can still grant
    // it.
    EXPECT_TRUE(t.bridge().onReward);
}

TEST(AdBridge, TheAdHostReachesOnlyTheAllowedOperations) {
    AdsEngine t;
    t.load_bridge_scene();
    t.frames(1);
    t.log.clear();
    // Not entry points for the ad host: refused, and nothing happens.
    for (const char* operation : {"Btn_Yes", "Btn_YesLoop", "ADShowReward", "SetRewardButton"}) {
        t.answer(operation, "Reward");
    }
    // One error for each of the four refused names.
    EXPECT_EQ(t.log.errors(), 4);
    EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
    EXPECT_THAT(t.activity->calls, IsEmpty());
    // Still visible, so SetRewardButton did not run.
    EXPECT_TRUE(t.object("AdEmpty/CustomCanvas/RewardButton").active_self());

    t.answer("SetAdTagToTrue", "");
    EXPECT_TRUE(t.bridge().AdTag);
    t.answer("ShowLoopDialog", "");
    t.answer("ADShowMoreExciting", "");
    // ShowLoopDialog brings about the ADShowNative call; SetAdTagToTrue changes only the flag and
    // sends nothing.
    EXPECT_THAT(t.activity->calls, ElementsAre("ADShowNative", "MoreExciting"));
    // Still the four from above: the allowed operations added no error.
    EXPECT_EQ(t.log.errors(), 4);
}

}  // namespace
}  // namespace viza::test

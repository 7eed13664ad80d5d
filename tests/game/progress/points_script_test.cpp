#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/tween.h"
#include "game/ads/ad_empty.h"
#include "game/common/hud_paths.h"
#include "game/progress/name_order.h"
#include "game/progress/saved_bools.h"
#include "tests/game/progress/progress_fixture.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

// Needs n of at least 1, since the first element is written without a check.
std::vector<bool> only_first(std::size_t n) {
    std::vector<bool> v(n, false);
    v[0] = true;
    return v;
}

// Which of `paths` are shown, as a string of 0s and 1s.
std::string shown_of(ProgressRun& run, std::string_view prefix,
                     std::initializer_list<const char*> names) {
    // The digits follow the order of the names given. A path that does not exist throws in
    // shown(), so a misspelt name cannot pass as a hidden object.
    std::string out;
    for (const char* n : names) {
        out += run.shown(std::string(prefix) + n) ? '1' : '0';
    }
    return out;
}

TEST(PointsScript, FirstStartGivesTwoHundredCoinsAndOnlyTheFreeItems) {
    ProgressRun run;
    run.start_menu();
    Preferences& prefs = run.prefs();
    EXPECT_EQ(prefs.get_int("SavedCoins"), 200);
    EXPECT_EQ(run.store().coinsCount, 200);
    EXPECT_EQ(run.text(hud::gold_label), "200");
    EXPECT_FALSE(run.shown(hud::gold));  // the shop hides the coin panel
    EXPECT_EQ(prefs.get_string("accessoryBools"), "AgwAAAABAA==");
    EXPECT_EQ(prefs.get_string("glassesBools"), "AgkAAAABAA==");
    EXPECT_EQ(prefs.get_string("uniforBools"), "AgQAAAAB");
    for (const char* key : {"SaveAccessoryIndex", "SaveGlassesIndex", "SaveUniformIndex"}) {
        EXPECT_TRUE(prefs.has_key(key));
        EXPECT_EQ(prefs.get_int(key, -1), 0);
    }
    EXPECT_EQ(run.store().AccBools, only_first(12));
    EXPECT_EQ(run.store().GlassesBools, only_first(9));
    EXPECT_EQ(run.store().UniformsBools, only_first(4));
    EXPECT_TRUE(run.log.contains("hearUniformIndex = 0"));
    EXPECT_FALSE(run.log.contains_part("Corrupt"));
    EXPECT_FALSE(run.log.contains_part("items; the missing ones"));

    // Dressed: model 0 with accessory 0 and glasses 0, nothing else.
    EXPECT_EQ(shown_of(run, "Models/", {"Skin0", "Skin1", "Skin2", "Skin3"}), "1000");
    EXPECT_EQ(shown_of(run, "Models/Skin0/", {"Acc00", "Acc01", "Acc11", "Gla0", "Gla1", "Gla8"}),
              "100100");
    // The shop's buttons: the equipped items disabled, every owned one marked acquired.
    for (const char* kind : {"AccTopic/AccBuy", "GlaTopic/GlaBuy", "UniTopic/UniBuy"}) {
        const std::string row = std::string("UI Root/Shop/") + kind;
        EXPECT_FALSE(run.at(row + "/0").get_component<UIButton>()->is_enabled()) << kind;
        EXPECT_EQ(run.text(row + "/0/Caption"), "已获得");
        EXPECT_FALSE(run.at(row + "/0/Coin").active_self());
        EXPECT_TRUE(run.at(row + "/1").get_component<UIButton>()->is_enabled());
        EXPECT_TRUE(run.at(row + "/1/Coin").active_self());
        EXPECT_NE(run.text(row + "/1/Caption"), "已获得");
    }
    // The store outlives the menu.
    EXPECT_EQ(run.engine.find_path("PointsManager")->scene(), &run.engine.persistent_scene());
}

TEST(PointsScript, EveryStartAddsTwoHundredAndCountsSaturate) {
    const std::pair<int, int> cases[] = {{35, 235}, {INT_MAX - 100, INT_MAX}, {INT_MAX, INT_MAX}};
    for (const auto& [saved, shown] : cases) {
        SCOPED_TRACE(saved);
        ProgressRun run;
        run.start_menu(saved);
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), shown);
        EXPECT_EQ(run.text(hud::gold_label), std::to_string(shown));
        run.store().AddCoins();
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), shown == INT_MAX ? INT_MAX : shown + 10);
    }
}

TEST(PointsScript, DamagedOwnershipIsMendedArrayByArray) {
    ProgressRun run;
    const std::vector<bool> accessories = {true,  false, true,  false, false, false,
                                           false, false, false, false, false, true};
    saved_bools::write(run.prefs(), "accessoryBools", accessories);        // whole: kept
    run.prefs().set_string("glassesBools", "!!");                          // unreadable
    saved_bools::write(run.prefs(), "uniforBools", {false, false, true});  // short, item 0 lost
    // The 0 is a given balance, not a missing one: start_menu takes an optional and still writes
    // it.
    run.start_menu(0);
    EXPECT_EQ(run.store().AccBools, accessories);
    EXPECT_EQ(run.store().GlassesBools, only_first(9));
    // Both repairs show here: the three saved values are filled up to four with false, and item 0,
    // the free one, is set again. The owned item 2 survives.
    EXPECT_EQ(run.store().UniformsBools, std::vector<bool>({true, false, true, false}));
    // The mended arrays are written back, so the next start would read them whole.
    EXPECT_EQ(saved_bools::decode(run.prefs().get_string("glassesBools")), only_first(9));
    EXPECT_EQ(saved_bools::decode(run.prefs().get_string("uniforBools")),
              std::vector<bool>({true, false, true, false}));
    EXPECT_TRUE(run.log.contains("Corrupt preference file for glassesBools"));
    EXPECT_TRUE(run.log.contains_part("glassesBools held 0 of 9"));
    EXPECT_TRUE(run.log.contains_part("uniforBools held 3 of 4"));
    EXPECT_FALSE(run.log.contains_part("accessoryBools held"));
    // Owned but not equipped accessories show as acquired and can still be pressed.
    auto& button = run.at("UI Root/Shop/AccTopic/AccBuy/11");
    EXPECT_EQ(run.text("UI Root/Shop/AccTopic/AccBuy/11/Caption"), "已获得");
    EXPECT_TRUE(button.get_component<UIButton>()->is_enabled());
}

TEST(PointsScript, ADuplicateInAReloadedMenuDestroysItselfAndAddsNothing) {
    ProgressRun run;
    run.start_menu();
    PointsScript* first = PointsScript::instance.get();
    run.store().hearGlassesIndex = 2;  // equipped in the shop earlier in the run
    run.load("LoadingScene");
    run.load("MainMenuScene");
    run.engine.frame();
    EXPECT_EQ(run.log.count("摧毁PointsScript"), 1);
    EXPECT_EQ(PointsScript::instance.get(), first);
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 200);
    int stores = 0;
    run.engine.for_each_object(
        [&](GameObject& go) { stores += go.get_component<PointsScript>() != nullptr; });
    EXPECT_EQ(stores, 1);
    // The store dressed the new menu and refreshed its shop.
    EXPECT_EQ(shown_of(run, "Models/Skin0/", {"Gla0", "Gla2"}), "01");
    EXPECT_FALSE(run.at("UI Root/Shop/GlaTopic/GlaBuy/2").get_component<UIButton>()->is_enabled());
    EXPECT_FALSE(run.shown(hud::gold));
}

TEST(PointsScript, AddCoinsPopsShowsAndSavesEachTime) {
    ProgressRun run;
    run.start_menu(40);
    run.load("LoadingScene");
    run.load("MainScene");
    auto* tween = run.at(hud::gold_label).get_component<UIScaleTween>();
    EXPECT_EQ(run.text(hud::gold_label), "240");
    for (int expected : {250, 260, 270}) {
        run.store().AddCoins();
        EXPECT_EQ(run.store().coinsCount, expected);
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), expected);
        EXPECT_EQ(run.text(hud::gold_label), std::to_string(expected));
        EXPECT_TRUE(tween->is_playing());
        EXPECT_EQ(tween->factor(), 0.0f);
        run.engine.frame();
    }
}

TEST(PointsScript, CoinsAreNeverLostToAMissingLabelOrTween) {
    ProgressRun run;
    run.start_menu(40);
    run.load("LoadingScene");  // no coin label, no tween
    // The count is compared with its earlier value, so the test concerns errors from AddCoins
    // alone and not from loading.
    const int errors = run.log.errors();
    run.store().AddCoins();
    // 40 + 200 + 10 = 250: the reward is saved although there is no label to update.
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 250);
    EXPECT_EQ(run.log.errors(), errors);
}

// Digits compare as characters, so "Skin10" comes before "Skin2". Letter case decides only between
// names that are otherwise equal: "skin" precedes "Skin", yet "apple" precedes "Banana". The
// underscore sorts before digits, which a plain byte comparison would reverse.
TEST(NameOrder, SortsAsTextTheWayACultureAwareComparisonDoes) {
    const std::pair<const char*, const char*> ascending[] = {
        {"Skin1", "Skin10"}, {"Skin10", "Skin2"}, {"Skin", "Skin1"},   {"apple", "Banana"},
        {"skin10", "Skin2"}, {"skin", "Skin"},    {"Skin_1", "Skin1"}, {"Skin 9", "Skin0"},
        {"Acc09", "Acc10"},  {"Z", "无"},
    };
    for (const auto& [a, b] : ascending) {
        SCOPED_TRACE(std::string(a) + " < " + b);
        EXPECT_LT(compare_names(a, b), 0);
        // The reverse order is checked as well, because a sort needs the comparison to change sign
        // when its arguments are swapped.
        EXPECT_GT(compare_names(b, a), 0);
    }
    EXPECT_EQ(compare_names("Skin1", "Skin1"), 0);
}

TEST(PointsScript, TheSchoolSceneDressesByNameAndShowsNothingForAnIndexBeyondTheModels) {
    // Hierarchy order Skin2, Skin10, Skin1; sorted Skin1, Skin10, Skin2.
    const std::pair<int, std::string> cases[] = {
        {0, "001"}, {1, "010"}, {2, "100"}, {3, "000"}, {-1, "000"}};
    for (const auto& [index, shown] : cases) {
        SCOPED_TRACE(index);
        ProgressRun run;
        run.start_menu();
        // Set before the load, since the store picks the model while the scene starts. Index 1
        // selects Skin10 from the sorted list, and Skin10 is second in the string below, giving
        // "010".
        run.store().hearUniformIndex = index;
        ASSERT_TRUE(
            SceneManager::of(run.engine).load_file_now(ProgressRun::scene_file("ThreeSkins"), 1));
        EXPECT_EQ(shown_of(run, "", {"Skin2", "Skin10", "Skin1"}), shown);
        std::vector<std::string> order;
        for (const auto& model : run.store().Unifroms) {
            order.push_back(model->name());
        }
        EXPECT_THAT(order, ElementsAre("Skin1", "Skin10", "Skin2"));
        // The complaint must appear for 3 and -1 and stay absent for 0 to 2.
        EXPECT_EQ(run.log.contains_part("hearUniformIndex = " + std::to_string(index) + " but 3"),
                  index < 0 || index >= 3);
    }
}

TEST(PointsScript, AnEquippedAccessoryOrGlassesBeyondTheModelsShowsNoneOfThem) {
    ProgressRun run;
    run.start_menu();
    // One past the end: twelve models have indices 0 to 11. The glasses index 3 is valid, so the
    // test also shows that a bad accessory index does not stop the glasses from being dressed.
    run.store().hearAccessoryIndex = 12;
    run.store().hearGlassesIndex = 3;
    run.load("MainScene");
    EXPECT_EQ(shown_of(run, "Player/", {"Skin0", "Skin1"}), "10");
    EXPECT_EQ(shown_of(run, "Player/Skin0/", {"Acc00", "Acc11", "Gla0", "Gla3"}), "0001");
    EXPECT_TRUE(run.log.contains_part("hearAccessoryIndex = 12 but 12 Accessories models"));
}

TEST(PointsScript, TheCoinRewardAddsFiftyOnlyWhenAccepted) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        ProgressRun run;
        run.start_menu(40);
        ASSERT_TRUE(AdEmpty::Instance);
        run.engine.time().set_time_scale(0.5f);
        run.store().RewardedWithCoins();
        EXPECT_TRUE(run.log.contains("RewardedWithCoins"));
        EXPECT_EQ(run.engine.time().time_scale(), 1.0f);
        EXPECT_TRUE(run.shown("AdEmpty/CustomCanvas/Panel/RewardDialog"));
        if (accept) {
            AdEmpty::Instance->Btn_Yes();  // no ad host here: the reward is granted at once
        } else {
            AdEmpty::Instance->Btn_No();
        }
        const int coins = accept ? 290 : 240;
        EXPECT_EQ(run.store().coinsCount, coins);
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), coins);
        EXPECT_EQ(run.text(hud::gold_label), std::to_string(coins));
        EXPECT_FALSE(run.shown("AdEmpty/CustomCanvas/Panel/RewardDialog"));
        EXPECT_EQ(run.engine.time().time_scale(), 1.0f);
    }
}

TEST(PointsScript, ARestartKeepsCoinsAndOwnershipButNotTheEquippedItems) {
    const TempFolder folder("progress_restart");
    const auto& profile = folder.path();
    {
        ProgressRun run(profile);
        run.start_menu(50);
        // The topic has to be open before the tap, because tap() returns false unless the button
        // is the widget at its own centre.
        run.shop().GlassesTopic();
        ASSERT_TRUE(run.tap("UI Root/Shop/GlaTopic/GlaBuy/4"));
        EXPECT_EQ(run.store().hearGlassesIndex, 4);
        run.engine.frame();  // the frame's end writes the preference file
    }
    {
        ProgressRun run(profile);
        // No balance is passed, so the one saved by the first run is used. That run had 50 + 200 =
        // 250 and paid 50 for the glasses, leaving 200 for this start to add to.
        run.start_menu();
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), 200 + 200);
        EXPECT_TRUE(run.store().GlassesBools.at(4));
        EXPECT_EQ(run.store().hearGlassesIndex, 0);
        EXPECT_EQ(run.prefs().get_int("SaveGlassesIndex", -1), 4);  // written, never read back
        // The first glasses are worn again although number 4 is owned: ownership comes from the
        // preferences, the equipped index from a new store.
        EXPECT_EQ(shown_of(run, "Models/Skin0/", {"Gla0", "Gla4"}), "10");
        EXPECT_EQ(run.text("UI Root/Shop/GlaTopic/GlaBuy/4/Caption"), "已获得");
        EXPECT_TRUE(
            run.at("UI Root/Shop/GlaTopic/GlaBuy/4").get_component<UIButton>()->is_enabled());
    }
}

}  // namespace
}  // namespace viza::test

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/prefs/preferences.h"
#include "game/common/hud_paths.h"
#include "game/progress/buy_button_script.h"
#include "game/progress/saved_bools.h"
#include "tests/game/progress/progress_fixture.h"

namespace viza::test {
namespace {

// The prefixes end in a slash because buttons are named by bare item index: uni_buy + "2" is the
// buy button of uniform 2, and "/Caption" or "/Coin" can follow it.
const std::string uni_buy = "UI Root/Shop/UniTopic/UniBuy/";
const std::string uni_try = "UI Root/Shop/UniTopic/UniTry/";
const std::string gla_buy = "UI Root/Shop/GlaTopic/GlaBuy/";
const std::string gla_try = "UI Root/Shop/GlaTopic/GlaTry/";
const std::string acc_buy = "UI Root/Shop/AccTopic/AccBuy/";
const std::string acc_try = "UI Root/Shop/AccTopic/AccTry/";

bool enabled(ProgressRun& run, const std::string& path) {
    return run.at(path).get_component<UIButton>()->is_enabled();
}

// Counts how often the trigger was set, not whether an animation is running, so 0 shows that the
// model was never asked to react.
int cute(ProgressRun& run, int skin) {
    return run.at("Models/Skin" + std::to_string(skin))
        .get_component<Animator>()
        ->trigger_set_count("Cute");
}

// Which of `count` children named `prefix`0, `prefix`1, ... below `parent` are shown.
std::string shown_row(ProgressRun& run, const std::string& parent, const char* prefix, int count) {
    std::string out;
    // Position i of the string stands for index i, so model 2 shown alone out of 4 reads "0010".
    // Comparing the whole string also catches an old model left visible beside the new one.
    for (int i = 0; i < count; ++i) {
        out += run.shown(parent + prefix + std::to_string(i)) ? '1' : '0';
    }
    return out;
}

TEST(BuyButtonScript, NamesComeFromTheTablesByTheWholeObjectName) {
    ProgressRun run;
    run.start_menu();
    struct Case {
        std::string button;
        std::string name;  // object name given to the button
        void (BuyButtonScript::*check)();
        const char* label;  // "" when the label stays as it was
    };
    // Both sides of the match are covered. "12" and the uniform's "4" have no entry, while "09"
    // and " 8" would give valid numbers if parsed, yet must leave the label alone because the name
    // is matched as text. The cases share one run and renaming lasts, so no button may appear
    // twice.
    const Case cases[] = {
        {acc_buy + "11", "11", &BuyButtonScript::AccNameCheck, "纸帽子"},
        {acc_buy + "10", "12", &BuyButtonScript::AccNameCheck, ""},
        {acc_buy + "9", "09", &BuyButtonScript::AccNameCheck, ""},
        {acc_buy + "8", " 8", &BuyButtonScript::AccNameCheck, ""},
        {gla_buy + "7", "7", &BuyButtonScript::GlassesNameCheck, "粉色色眼镜"},
        {gla_buy + "8", "8", &BuyButtonScript::GlassesNameCheck, "棕色眼镜"},
        {uni_buy + "2", "2", &BuyButtonScript::UniformNameCheck, "运动服"},
        {uni_buy + "3", "4", &BuyButtonScript::UniformNameCheck, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + " named " + c.name);
        // A known text goes in first, so a check that finds no entry can be told from one that
        // writes something.
        run.at("UI Root/ItemName").get_component<UILabel>()->set_text("before");
        // The button is looked up before it is renamed, since its path stops matching afterwards.
        GameObject& button = run.at(c.button);
        button.set_name(c.name);
        (button.get_component<BuyButtonScript>()->*c.check)();
        EXPECT_EQ(run.text("UI Root/ItemName"), *c.label ? c.label : "before");
    }
}

TEST(BuyButtonScript, NullUseKeepsTheButtonOnAndCheckButtonStatusTurnsItOff) {
    ProgressRun run;
    run.start_menu();
    auto& script = *run.at(acc_buy + "5").get_component<BuyButtonScript>();
    script.NullUse();
    EXPECT_TRUE(enabled(run, acc_buy + "5"));
    EXPECT_EQ(run.text(acc_buy + "5/Caption"), "已获得");
    EXPECT_FALSE(run.shown(acc_buy + "5/Coin"));
    // The second call must change nothing: the status is set, not toggled.
    script.CheckButtonStatus();
    script.CheckButtonStatus();
    EXPECT_FALSE(enabled(run, acc_buy + "5"));
    EXPECT_EQ(run.text(acc_buy + "5/Caption"), "已获得");
    EXPECT_FALSE(run.shown(acc_buy + "5/Coin"));
}

TEST(CustomizationScript, TabsColourTheirMarkerAndShowTheirPanel) {
    ProgressRun run;
    run.start_menu();
    // Only the alpha is returned. The marker of the open tab has 127/255, about half opacity, and
    // the others drop to exactly 0.
    auto colour = [&](const char* mark) {
        return run.at(std::string("UI Root/Shop/") + mark).get_component<UISprite>()->color().a;
    };
    // The digits stand for accessories, glasses and uniforms in that order, so the "100" expected
    // before any tab is pressed means that the shop opens on accessories.
    auto panels = [&] {
        std::string out;
        for (const char* p : {"AccTopic", "GlaTopic", "UniTopic"}) {
            out += run.shown(std::string("UI Root/Shop/") + p) ? '1' : '0';
        }
        return out;
    };
    EXPECT_EQ(panels(), "100");
    EXPECT_FLOAT_EQ(colour("AccMark"), 127.0f / 255.0f);
    run.shop().GlassesTopic();
    EXPECT_EQ(panels(), "010");
    EXPECT_EQ(colour("AccMark"), 0.0f);
    EXPECT_FLOAT_EQ(colour("GlaMark"), 127.0f / 255.0f);
    run.shop().UniformTopic();
    EXPECT_EQ(panels(), "001");
    EXPECT_EQ(colour("GlaMark"), 0.0f);
    EXPECT_FLOAT_EQ(colour("UniMark"), 127.0f / 255.0f);
    EXPECT_EQ(run.at("UI Root/Shop/UniMark").get_component<UISprite>()->color().r, 0.0f);
}

TEST(CustomizationScript, TooFewCoinsRaiseTheBlockerAndChangeNothing) {
    struct Case {
        int coins;
        const char* tab;
        std::string button;
    };
    // Each amount is one coin below the price: 199 against 200, 49 against 50. The second case
    // shows that trying an unowned uniform is also charged, unlike trying glasses.
    const Case cases[] = {{199, "UniformTopic", uni_buy + "2"},
                          {199, "UniformTopic", uni_try + "3"},
                          {49, "GlassesTopic", gla_buy + "4"},
                          {49, "AccessoriesTopic", acc_buy + "6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new run for each case keeps a raised blocker or an opened tab from reaching the next
        // one.
        ProgressRun run;
        run.start_menu(c.coins - 200);
        // The tab is opened by message name, so that the panel holding the button is shown before
        // the tap.
        run.engine.send_message(run.at("Customization Manager"), c.tab);
        // The three ownership strings are joined, so a change to the wrong category is noticed as
        // well.
        const std::string saved = run.prefs().get_string("uniforBools") +
                                  run.prefs().get_string("glassesBools") +
                                  run.prefs().get_string("accessoryBools");
        ASSERT_TRUE(run.tap(c.button));
        EXPECT_TRUE(run.shown("UI Root/Block"));
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), c.coins);
        EXPECT_EQ(run.prefs().get_string("uniforBools") + run.prefs().get_string("glassesBools") +
                      run.prefs().get_string("accessoryBools"),
                  saved);
        EXPECT_EQ(shown_row(run, "Models/", "Skin", 4), "1000");
        EXPECT_EQ(cute(run, 0), 0);
    }
}

TEST(CustomizationScript, BuyingAUniformForTwoHundredEquipsShowsAndMarksIt) {
    // The purse holds exactly the price, which proves that an equal amount is enough and leaves 0
    // for the second press below.
    ProgressRun run;
    run.start_menu(0);
    run.shop().UniformTopic();
    ASSERT_TRUE(run.tap(uni_buy + "2"));
    EXPECT_EQ(run.store().coinsCount, 0);
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 0);
    // Entry 0 is owned from the start; only entry 2 is new.
    EXPECT_EQ(run.store().UniformsBools, std::vector<bool>({true, false, true, false}));
    EXPECT_EQ(run.store().hearUniformIndex, 2);
    EXPECT_EQ(run.prefs().get_string("uniforBools"),
              saved_bools::encode({true, false, true, false}));
    EXPECT_EQ(run.prefs().get_int("SaveUniformIndex"), 2);
    EXPECT_EQ(shown_row(run, "Models/", "Skin", 4), "0010");
    EXPECT_FALSE(enabled(run, uni_buy + "2"));
    EXPECT_EQ(run.text(uni_buy + "2/Caption"), "已获得");
    EXPECT_FALSE(run.shown(uni_buy + "2/Coin"));
    EXPECT_EQ(run.text("UI Root/ItemName"), "运动服");
    // Only the bought item's button goes off. Button 0 stays on although uniform 0 is already
    // owned.
    for (const char* other : {"0", "1", "3"}) {
        EXPECT_TRUE(enabled(run, uni_buy + other)) << other;
    }
    EXPECT_EQ(cute(run, 2), 1);
    EXPECT_FALSE(run.shown("UI Root/Block"));
    EXPECT_TRUE(run.log.contains("buy buyUniformButtonId = 2"));

    // Pressed again: equipped again, no coins needed.
    run.store().hearUniformIndex = 0;
    // The index was set back to 0 by hand, so the 2 read next can only come from this press. With
    // an empty purse, a second charge would raise the blocker.
    ASSERT_TRUE(run.tap(uni_try + "2"));
    EXPECT_EQ(run.store().hearUniformIndex, 2);
    EXPECT_FALSE(run.shown("UI Root/Block"));
    EXPECT_TRUE(run.log.contains("PScript.hearUniformIndex  = 2"));
}

TEST(CustomizationScript, TryingAnUnownedUniformBuysItWhenTheCoinsSuffice) {
    ProgressRun run;
    // 200 + 50 = 250 coins, and the uniform takes 200, which leaves 50.
    run.start_menu(50);
    run.shop().UniformTopic();
    ASSERT_TRUE(run.tap(uni_try + "3"));
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 50);
    EXPECT_TRUE(run.store().UniformsBools[3]);
    EXPECT_EQ(run.store().hearUniformIndex, 3);
    EXPECT_EQ(shown_row(run, "Models/", "Skin", 4), "0001");
}

TEST(CustomizationScript, GlassesForFiftyAndAFreePreviewOfUnownedOnes) {
    ProgressRun run;
    run.start_menu(-150);  // 50 after the start's 200
    run.shop().GlassesTopic();
    ASSERT_TRUE(run.tap(gla_try + "3"));  // not owned: a preview only
    EXPECT_EQ(shown_row(run, "Models/Skin0/", "Gla", 9), "000100000");
    EXPECT_EQ(run.text("UI Root/ItemName"), "蓝色眼镜");
    EXPECT_EQ(run.store().hearGlassesIndex, 0);
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 50);
    // Compared as literal text instead of through saved_bools::encode, so a change in the stored
    // format fails here even if the encoder agrees with itself.
    EXPECT_EQ(run.prefs().get_string("glassesBools"), "AgkAAAABAA==");
    EXPECT_EQ(cute(run, 0), 1);

    ASSERT_TRUE(run.tap(gla_buy + "4"));
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 0);
    EXPECT_TRUE(run.store().GlassesBools[4]);
    EXPECT_EQ(run.store().hearGlassesIndex, 4);
    EXPECT_EQ(run.prefs().get_int("SaveGlassesIndex"), 4);
    EXPECT_EQ(shown_row(run, "Models/Skin0/", "Gla", 9), "000010000");
    EXPECT_FALSE(enabled(run, gla_buy + "4"));
    // Glasses 0 are owned too, yet their buy button stays on: buying 4 touches only button 4.
    EXPECT_TRUE(enabled(run, gla_buy + "0"));
    EXPECT_EQ(run.text("UI Root/ItemName"), "绿色眼镜");

    ASSERT_TRUE(run.tap(gla_try + "0"));  // owned: equipped and saved; buy buttons untouched
    EXPECT_EQ(run.store().hearGlassesIndex, 0);
    EXPECT_EQ(run.prefs().get_int("SaveGlassesIndex"), 0);
    // Button 4 stays off after another pair is put on, because it reflects ownership and not what
    // is worn.
    EXPECT_FALSE(enabled(run, gla_buy + "4"));
}

TEST(CustomizationScript, AccessoryPreviewsFollowTheBoughtUniform) {
    ProgressRun run;
    run.start_menu(100);  // 300
    run.shop().UniformTopic();
    ASSERT_TRUE(run.tap(uni_buy + "1"));
    run.shop().AccessoriesTopic();
    ASSERT_TRUE(run.tap(acc_buy + "5"));
    // 300 - 200 for the uniform - 50 for the accessory = 50.
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 50);
    EXPECT_EQ(run.store().hearAccessoryIndex, 5);
    EXPECT_EQ(run.text("UI Root/ItemName"), "皇冠");
    EXPECT_TRUE(run.shown("Models/Skin1/Acc05"));
    // Skin0 is hidden as a whole once uniform 1 is worn, so the object's own flag is read;
    // otherwise the hidden parent would mask an accessory switched on under the wrong model.
    EXPECT_FALSE(run.at("Models/Skin0/Acc05").active_self());
    ASSERT_TRUE(run.tap(acc_try + "7"));
    EXPECT_TRUE(run.shown("Models/Skin1/Acc07"));
    EXPECT_FALSE(run.shown("Models/Skin1/Acc05"));
    EXPECT_EQ(run.store().hearAccessoryIndex, 5);  // a preview of an unowned item is not kept
}

TEST(CustomizationScript, APreviewIndexBeyondTheModelsHidesThemAll) {
    ProgressRun run;
    run.start_menu();
    run.engine.destroy(&run.at("Models/Skin0/Acc10"));
    run.engine.destroy(&run.at("Models/Skin0/Acc11"));
    // A frame runs before the tap so that the two removals have taken effect. Index 11 then points
    // past the 10 models that remain, 00 to 09.
    run.engine.frame();
    ASSERT_TRUE(run.tap(acc_try + "11"));
    // Model names have two digits, so the leading zero is put into the parent string and the
    // prefix stays empty. This works only up to a count of 10, as index 10 would ask for "Acc010".
    EXPECT_EQ(shown_row(run, "Models/Skin0/Acc0", "", 10), "0000000000");
    EXPECT_TRUE(run.log.contains_part("item 11 but 10 models"));
}

TEST(CustomizationScript, PressesThatNameNoItemAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;    // the button's object name ("" keeps it)
        int accessories;     // the ownership array's length
        const char* logged;  // part of the error line
    };
    const Case cases[] = {{"x1", 12, "is not named by an item index"},
                          {"07", 12, "is not named by an item index"},
                          {"-1", 12, "is not named by an item index"},
                          {"99999999999", 12, "is not named by an item index"},
                          {"", 5, "item 7 is beyond 12 buttons or 5 ownership entries"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        ProgressRun run;
        run.start_menu(100);
        run.store().AccBools.resize(static_cast<std::size_t>(c.accessories));
        GameObject& button = run.at(acc_buy + "7");
        if (*c.name) {
            button.set_name(c.name);
        }
        const std::string saved = run.prefs().get_string("accessoryBools");
        run.at(hud::gold_label).get_component<UILabel>()->set_text("?");
        ASSERT_TRUE(run.tap(button));
        EXPECT_TRUE(run.log.contains_part(c.logged));
        EXPECT_EQ(run.prefs().get_int("SavedCoins"), 300);
        EXPECT_EQ(run.prefs().get_string("accessoryBools"), saved);
        EXPECT_EQ(run.text(hud::gold_label), "?");
        EXPECT_EQ(cute(run, 0), 0);
    }
    // Called by name, with no button being clicked.
    ProgressRun run;
    run.start_menu(100);
    run.engine.send_message(run.at("Customization Manager"), "PressBuyAccesory");
    EXPECT_TRUE(run.log.contains_part("no wardrobe button is being clicked"));
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 300);
}

TEST(CustomizationScript, APurchaseIsSavedEvenWhenItsLaterStepsFindNothing) {
    ProgressRun run;
    run.start_menu(0);
    run.shop().UniformTopic();
    // Takes away what the steps after payment rely on: the button's script, the animators and the
    // Uniform list. The UIButton stays, so the press still arrives. The two log lines at the end
    // prove that those steps were reached and came up empty, while coins, ownership and index were
    // saved.
    run.engine.destroy(run.at(uni_buy + "2").get_component<BuyButtonScript>());
    for (int i = 0; i < 4; ++i) {
        run.engine.destroy(run.at("Models/Skin" + std::to_string(i)).get_component<Animator>());
    }
    run.shop().Uniform.clear();
    run.engine.frame();
    ASSERT_TRUE(run.tap(uni_buy + "2"));
    EXPECT_EQ(run.prefs().get_int("SavedCoins"), 0);
    EXPECT_EQ(run.prefs().get_string("uniforBools"),
              saved_bools::encode({true, false, true, false}));
    EXPECT_EQ(run.prefs().get_int("SaveUniformIndex"), 2);
    EXPECT_TRUE(run.log.contains_part("has no button 2 with a BuyButtonScript"));
    EXPECT_TRUE(
        run.log.contains_part("AnimationPlay: no active PlayerSkin model with an Animator"));
}

}  // namespace
}  // namespace viza::test

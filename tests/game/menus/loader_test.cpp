/*
 * Checks the loading screen: a progress bar that follows a background scene load, a fade two
 * seconds after the bar is full, and the switch to the new scene three seconds after that. The
 * fixture builds the loader in code, and tests adjust its fields before the first frame, when
 * loading starts. Time advances by running whole frames, and outcomes are read from the bar, the
 * active scene index and the log. Names that cannot be loaded must lead back to the main menu,
 * while a missing fade component leaves the player on the loading screen.
 */
#include <gtest/gtest.h>

#include "engine/prefs/preferences.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/widgets.h"
#include "game/menus/preload_scene_progress_bar.h"
#include "game/menus/preloader_tween.h"
#include "tests/game/menus/menus_fixture.h"

namespace viza::test {
namespace {

// A loading screen built in code: a bar, and the loader with its fade component, every fade on
// the bar's object.
class LoaderTest : public ::testing::Test {
protected:
    // Runs no frame, so a caller can still change fields before the loader first acts. Each call
    // creates a new bar and loader and points the fixture at them; earlier ones stay in the engine
    // until destroyed.
    PreloadSceneProgressBar& make_loader(bool with_tween = true) {
        GameObject& bar_object = t.engine.create_object("Bar");
        bar = &bar_object.add_component<UIProgressBar>();
        GameObject& go = t.engine.create_object("Loader");
        loader = &go.add_component<PreloadSceneProgressBar>();
        loader->_ProgressBar = &bar_object;
        loader->_LevelToLoad = "MainScene";
        loader->StartPreload = true;
        if (with_tween) {
            auto& tween = go.add_component<PreloaderTween>();
            tween.FadeBackground = tween.FadeMapText = tween.FadeProgressBar =
                tween.FadeProgressForeground = tween.FadeProgressThumb = tween.FadeProgressLabel =
                    &bar_object;
        }
        return *loader;
    }
    // Counts 60 frames to the second. Adding 0.5 rounds to the nearest frame, so a product such as
    // 1.9 * 60 landing just under 114 does not lose one.
    void run_seconds(double s) { t.engine.run_frames(static_cast<int>(s * 60 + 0.5)); }

    MenusEngine t;
    UIProgressBar* bar = nullptr;
    PreloadSceneProgressBar* loader = nullptr;
};

TEST_F(LoaderTest, WithoutStartPreloadNothingIsLoadedAndTheBarIsLeftAlone) {
    make_loader().StartPreload = false;
    bar->set_value(0.3f);
    const int before = t.scene();
    run_seconds(10);
    EXPECT_EQ(t.scene(), before);
    EXPECT_EQ(bar->value(), 0.3f);
    EXPECT_FALSE(t.log.contains("Loading Start"));
    EXPECT_FALSE(loader->Tweened);
    EXPECT_EQ(t.log.errors(), 0);
}

// The bar follows the load on every tick on which StartPreload is set, not only when it was set
// on the first frame: set later it shows the progress (0: nothing was started), and a bar given
// to the loader after its first frame fills with the load.
TEST_F(LoaderTest, TheBarFollowsWheneverStartPreloadIsSet) {
    make_loader().StartPreload = false;
    bar->set_value(0.3f);
    t.engine.frame();
    loader->StartPreload = true;
    t.engine.frame();
    // The bar drops from 0.3 to 0 because it now follows a load that was never started.
    EXPECT_EQ(bar->value(), 0.0f);
    EXPECT_FALSE(t.log.contains("Loading Start"));

    // The first loader has used up its first frame without loading, so a new one is needed to see
    // a load begin.
    t.engine.destroy(&loader->game_object());
    t.engine.frame();
    make_loader();
    // Kept so that the same bar can be handed back after the load has started without it.
    GameObject* bar_object = loader->_ProgressBar.get();
    loader->_ProgressBar = nullptr;
    bar->set_value(0.3f);
    t.engine.frame();
    EXPECT_TRUE(t.log.contains("Loading Start"));
    EXPECT_EQ(bar->value(), 0.3f);
    EXPECT_EQ(t.log.errors(), 1);  // the missing bar, once
    // More frames without a bar must not repeat the error.
    t.engine.run_frames(3);
    EXPECT_EQ(t.log.errors(), 1);
    loader->_ProgressBar = bar_object;
    t.engine.run_frames(30);
    EXPECT_EQ(bar->value(), 1.0f);
}

TEST_F(LoaderTest, LowPriorityWinsWhenBothAreSet) {
    struct Case {
        bool high, low;
        LoadPriority expected;
    };
    const Case cases[] = {{false, false, LoadPriority::below_normal},
                          {true, false, LoadPriority::high},
                          {false, true, LoadPriority::low},
                          {true, true, LoadPriority::low}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "high " << c.high << " low " << c.low);
        // Reset for each row, since the engine is shared and the row with neither flag expects the
        // priority to stay as it was.
        SceneManager::of(t.engine).set_background_priority(LoadPriority::below_normal);
        auto& l = make_loader();
        // The priority is applied on the first frame even when no load is started.
        l.StartPreload = false;
        l.PreloadHigh = c.high;
        l.PreloadLow = c.low;
        t.engine.frame();
        EXPECT_EQ(SceneManager::of(t.engine).background_priority(), c.expected);
        // Both objects go before the next row, so an old loader cannot take part in its frame.
        t.engine.destroy(&l.game_object());
        t.engine.destroy(&bar->game_object());
        t.engine.frame();
    }
}

TEST_F(LoaderTest, SwitchesFiveSecondsAfterTheBarIsFull) {
    make_loader();
    t.engine.frame();
    EXPECT_TRUE(t.log.contains("Loading Start"));
    int frames_to_full = 1;
    // Until it is full the bar may not pass 0.9, so the last step is a jump to 1. The limit of 100
    // frames keeps a stalled load from hanging the test.
    while (bar->value() < 1 && frames_to_full < 100) {
        EXPECT_LE(bar->value(), 0.9f);
        t.engine.frame();
        ++frames_to_full;
    }
    ASSERT_EQ(bar->value(), 1.0f);
    // The checks bracket both moments, counted from the full bar: no fade at 1.9 s but one at 2.1
    // s, and no switch at 4.9 s but one at 5.1 s.
    run_seconds(1.9);
    EXPECT_FALSE(loader->Tweened);
    run_seconds(0.2);
    EXPECT_TRUE(loader->Tweened);
    run_seconds(2.8);
    EXPECT_NE(t.scene(), 1);
    run_seconds(0.2);
    EXPECT_EQ(t.scene(), 1);
    EXPECT_EQ(t.log.errors(), 0);
}

TEST_F(LoaderTest, StoredLevelNameReplacesTheSceneData) {
    Preferences::of(t.engine).set_string("LoadLevel", "MainScene");
    auto& l = make_loader();
    // A different valid scene, index 2, so arriving at index 1 proves that the stored name was
    // used.
    l._LevelToLoad = "LoadingScene";
    l.UseStoredLevelName = true;
    // Leaves about one second for the load on top of the five-second wait.
    run_seconds(6);
    EXPECT_EQ(t.scene(), 1);
}

// A name outside the build list (or none) would hold the player on the loading screen for ever.
TEST(LoaderFallback, UnknownOrMissingNamesLeadBackToTheMainMenuRunning) {
    struct Case {
        const char* level;
        bool use_stored;  // "LoadLevel" never written
        const char* named;
    };
    // In the first row the stored name wins although it was never written, so the error shows an
    // empty name instead of MainScene. The last two rows show that case matters and that a path is
    // not accepted as a name.
    const Case cases[] = {{"MainScene", true, "\"\""},
                          {"", false, "\"\""},
                          {"Nowhere", false, "\"Nowhere\""},
                          {"mainscene", false, "\"mainscene\""},
                          {"scenes/MainScene.json", false, "\"scenes/MainScene.json\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        MenusEngine t;
        GameObject& go = t.engine.create_object("Loader");
        auto& l = go.add_component<PreloadSceneProgressBar>();
        go.add_component<PreloaderTween>();
        l._LevelToLoad = c.level;
        l.UseStoredLevelName = c.use_stored;
        l.StartPreload = true;
        // Starts with time stopped, to show that the way back to the menu sets the scale to 1
        // again.
        t.engine.time().set_time_scale(0);
        t.engine.frame();
        EXPECT_EQ(t.scene(), 0);
        EXPECT_EQ(t.engine.time().time_scale(), 1.0f);
        bool named = false;
        for (const LogLine& line : t.log.lines()) {
            // One and the same error line must hold both the rejected name and the scene used
            // instead.
            named |= line.level == LogLevel::error &&
                     line.text.find(c.named) != std::string::npos &&
                     line.text.find("MainMenuScene") != std::string::npos;
        }
        EXPECT_TRUE(named);
    }
}

TEST_F(LoaderTest, AFailedLoadAlsoLeadsBackToTheMainMenu) {
    // This name is in the build list, so it passes the name check and fails only while the scene
    // is loading.
    make_loader()._LevelToLoad = "Broken";
    run_seconds(1);
    EXPECT_EQ(t.scene(), 0);
    EXPECT_TRUE(t.log.contains_part("NoSuchType"));
    EXPECT_TRUE(t.log.contains_part("loading \"Broken\" failed"));
}

TEST_F(LoaderTest, WithoutTheFadeComponentTheSceneIsNeverActivated) {
    make_loader(/*with_tween=*/false);
    const int before = t.scene();
    // Well past the normal five seconds, so staying in the old scene is not just a matter of
    // waiting longer.
    run_seconds(10);
    EXPECT_EQ(bar->value(), 1.0f);
    EXPECT_EQ(t.scene(), before);
    EXPECT_TRUE(t.log.contains_part("no PreloaderTween"));
}

// The sequence takes the fade component at its start and uses it two seconds later.
TEST_F(LoaderTest, AFadeComponentRemovedDuringTheWaitIsNotUsed) {
    make_loader();
    const int before = t.scene();
    run_seconds(1);
    // One second falls inside the two-second wait, after the sequence has taken hold of the
    // component.
    t.engine.destroy(loader->game_object().get_component<PreloaderTween>());
    run_seconds(9);
    EXPECT_FALSE(loader->Tweened);
    EXPECT_EQ(t.scene(), before);
    EXPECT_TRUE(t.log.contains_part("no PreloaderTween"));
}

}  // namespace
}  // namespace viza::test

/*
 * Checks the concrete widgets and tweens: building them from a scene file by type name, buttons
 * that call listeners and named operations, bars that limit their values, and tweens on scaled or
 * real time. Tests drive a Hud with tap(), which queues a whole tap and runs one frame, or with
 * run(), which only lets frames pass. The expected tween values rest on frames of 1/60 second, so
 * 15 frames are a quarter of a second. Counter is the bindings' target and records the calls it
 * gets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/scene_manager.h"
#include "engine/standard/standard_engine.h"
#include "engine/ui/standard_ui.h"
#include "engine/ui/tween.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;

// Operations for buttons to call by name.
class Counter : public Behaviour {
public:
    // Bindings find the methods by these strings, so changing one breaks the scene text and the
    // bindings below. Add receives the binding's argument.
    static void describe(TypeInfo<Counter>& t) {
        t.operation("Hit", &Counter::Hit).operation("Add", &Counter::Add);
    }
    void Hit() { calls.push_back("Hit"); }
    void Add(int n) { calls.push_back("Add " + std::to_string(n)); }
    std::vector<std::string> calls;
};

// Down and up fall in the same frame, so press, release and click have all been delivered on
// return. The journal shows the finger as #0.
void tap(Hud& hud, Vec2 hud_point) {
    hud.ui.touch_down(0, Hud::px(hud_point));
    hud.ui.touch_up(0, Hud::px(hud_point));
    hud.frame();
}

void run(Hud& hud, int frames) {
    for (int i = 0; i < frames; ++i) {
        hud.frame();
    }
}

TEST(UiTypes, EveryTypeIsRegisteredUnderItsPlainName) {
    StandardEngine engine;  // registers the engine's types
    for (const char* name :
         {"UIRoot", "UIWidget", "UILabel", "UISprite", "UIProgressBar", "UIButton", "UIScaleTween",
          "UIAlphaTween", "UIColorTween", "Button", "Text", "Scrollbar"}) {
        const TypeInfoBase* info = TypeRegistry::global().find(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->create) << name;
    }
}

// Provides two scene files and an engine that lists them. The constructor's body runs after hud is
// built, so the files appear after the engine does, but before a test calls load_now().
class SceneFile : public ::testing::Test {
protected:
    SceneFile() {
        TypeRegistry::global().add<Counter>("UiTestCounter");
        dir.write("scenes/menu.json", R"({
  "scene": "menu",
  "objects": [
    {"name": "Counter", "components": [{"type": "UiTestCounter"}]},
    {"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
      {"name": "Title", "position": [0, 300, 0], "components": [
        {"type": "UILabel", "text": "新游戏", "size": [600, 100], "fontSize": 48, "color": [1, 1, 1]},
        {"type": "UIColorTween", "from": [1, 1, 1, 1], "to": [0, 0, 0, 1], "duration": 0.5,
         "ignoreTimeScale": false}]},
      {"name": "Play", "components": [
        {"type": "UISprite", "sprite": "button_bg", "size": [300, 120], "color": [1, 0, 0, 0.5]},
        {"type": "UIButton", "size": [300, 120], "depth": 2,
         "onClick": [{"target": "@UI Root/Title", "operation": "PlayForward"},
                     {"target": "@Counter", "operation": "Add", "arg": 3}],
         "onPress": [{"operation": "NoSuchOperation"}],
         "onRelease": [{"target": "@Counter", "operation": "Hit"}]}]},
      {"name": "Bar", "position": [0, -300, 0],
       "components": [{"type": "UIProgressBar", "size": [800, 40], "value": 1.5}]},
      {"name": "Fade", "components": [{"type": "UIWidget", "alpha": 0.5},
        {"type": "UIAlphaTween", "from": 0, "to": 1, "duration": 0.25, "playOnStart": true}]}
    ]}
  ]
})");
        dir.write("scenes/broken.json", R"({"scene": "broken", "objects": [
  {"name": "B", "components": [{"type": "UIButton", "onClick": [{"operation": 5}]}]}]})");
    }
    static EngineConfig config(const std::filesystem::path& assets) {
        EngineConfig c = Hud::config();
        c.assets_dir = assets;
        c.build_list = {"menu", "broken"};
        return c;
    }
    // Must stay above hud, whose config needs the folder's path. Members are destroyed in reverse,
    // so the engine goes before the folder.
    TempFolder dir;
    Hud hud{config(dir.path())};
};

// One tap drives the whole chain. Release comes before click, so Counter hears "Hit" and then "Add
// 3"; the click also starts the title's colour tween through "PlayForward".
TEST_F(SceneFile, BuildsAMenuWhoseButtonCallsOperationsByName) {
    ASSERT_TRUE(SceneManager::of(hud.engine).load_now("menu"));
    hud.frame();
    GameObject* title = hud.engine.find_path("UI Root/Title");
    ASSERT_NE(title, nullptr);
    auto* label = title->get_component<UILabel>();
    EXPECT_EQ(label->text(), "新游戏");
    EXPECT_EQ(label->font_size(), 48);
    // The file asks for 1.5, which the bar limits to 1.
    EXPECT_EQ(hud.engine.find_path("UI Root/Bar")->get_component<UIProgressBar>()->value(), 1);
    auto* sprite = hud.engine.find_path("UI Root/Play")->get_component<UISprite>();
    EXPECT_EQ(sprite->sprite(), "button_bg");
    EXPECT_EQ(sprite->color(), (Color{1, 0, 0, 0.5f}));

    tap(hud, {0, 0});
    // onPress names an operation nobody on the button has: logged, and the rest goes on.
    EXPECT_TRUE(hud.log.contains_part("NoSuchOperation"));
    auto* counter = hud.engine.find("Counter")->get_component<Counter>();
    EXPECT_THAT(counter->calls, ElementsAre("Hit", "Add 3"));
    // 40 frames, about 0.67 seconds, outlast the title's tween of 0.5 and Fade's of 0.25, which
    // started by itself and replaced the file's alpha of 0.5.
    run(hud, 40);
    EXPECT_EQ(label->color(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(hud.engine.find_path("UI Root/Fade")->get_component<Widget>()->alpha(), 1);
}

// The binding's operation is a number where a name belongs. The load returns false and the log
// names the field.
TEST_F(SceneFile, BadBindingFailsTheLoadNamingTheField) {
    EXPECT_FALSE(SceneManager::of(hud.engine).load_now("broken"));
    EXPECT_TRUE(hud.log.contains_part("onClick"));
}

// A throwing listener is logged and stays registered: after `second` is removed, the next tap adds
// one more "first" to the list, which is not cleared between taps.
TEST(Buttons, ListenersRunInOrderAndAThrowingOneDoesNotStopTheRest) {
    Hud hud;
    Button& b = hud.add<Button>("Yes", {0, 0}, {200, 100});
    std::vector<std::string> heard;
    b.add_listener([&] {
        heard.push_back("first");
        throw std::runtime_error("no ad");
    });
    const ListenerId second = b.add_listener([&] { heard.push_back("second"); });
    tap(hud, {0, 0});
    EXPECT_THAT(heard, ElementsAre("first", "second"));
    EXPECT_TRUE(hud.log.contains_part("no ad"));

    b.remove_listener(second);
    tap(hud, {0, 0});
    EXPECT_THAT(heard, ElementsAre("first", "second", "first"));
}

// The hit test passes over a switched-off button, so Panel takes the tap although Close lies in
// front. A touch already held is different: it stays with its button until the release.
TEST(Buttons, SwitchedOffButtonsLetTouchesThroughButStillRelease) {
    TypeRegistry::global().add<Counter>("UiTestCounter");
    Hud hud;
    hud.add("Panel", {0, 0}, {1000, 1000});
    Button& std_button = hud.add<Button>("Close", {0, 0}, {200, 100}, 1);
    int clicks = 0;
    std_button.add_listener([&] { ++clicks; });
    std_button.set_interactable(false);
    tap(hud, {0, 0});
    EXPECT_EQ(clicks, 0);
    EXPECT_THAT(hud.journal, ElementsAre("Panel press #0", "Panel release #0", "Panel click #0"));

    // Disabled while held: the release still runs its bindings, the click does not come.
    GameObject& counter_go = hud.engine.create_object("Counter");
    Counter& counter = counter_go.add_component<Counter>();
    UIButton& action = hud.add<UIButton>("Action", {300, 0}, {200, 100}, 1);
    action.release_bindings().push_back({&counter_go, "Hit", {}});
    action.click_bindings().push_back({&counter_go, "Add", 1});
    hud.journal.clear();
    hud.ui.touch_down(2, Hud::px({300, 0}));
    hud.frame();
    // Only the button is switched off; the Probe beside it stays on and records the release.
    action.set_enabled(false);
    hud.ui.touch_up(2, Hud::px({300, 0}));
    hud.frame();
    EXPECT_THAT(counter.calls, ElementsAre("Hit"));
    EXPECT_THAT(hud.journal, ElementsAre("Action press #2", "Action release #2"));
}

// The binding is made while its target lives and outlasts it, so the tap has to log the dead
// target instead of calling it.
TEST(Buttons, BindingToADestroyedTargetIsLogged) {
    TypeRegistry::global().add<Counter>("UiTestCounter");
    Hud hud;
    UIButton& b = hud.add<UIButton>("Go", {0, 0}, {200, 100});
    GameObject& gone = hud.engine.create_object("Gone");
    b.click_bindings().push_back({&gone, "Hit", {}});
    hud.engine.destroy(&gone);
    hud.frame();
    tap(hud, {0, 0});
    EXPECT_TRUE(hud.log.contains_part("missing or was destroyed"));
}

TEST(Bars, ValuesStayBetweenZeroAndOne) {
    Hud hud;
    UIProgressBar& bar = hud.add<UIProgressBar>("Bar", {0, 0}, {800, 40});
    // NaN compares false with both limits, so a plain clamp can let it through; here it has to
    // read as 0.
    const std::pair<float, float> cases[] = {{0.45f, 0.45f}, {2, 1}, {-1, 0}, {NAN, 0}};
    for (auto [set, read] : cases) {
        bar.set_value(set);
        EXPECT_EQ(bar.value(), read) << set;
    }
}

// A drag changes the value by its vertical step over the free track, 500 * (1 - 0.5) = 250. So 125
// / 250 takes 0.25 to 0.75, and the next step, 875 / 250 = 3.5, stops at 1. The sideways part is
// ignored.
TEST(Bars, ScrollbarFollowsDragsAlongItsFreeTrack) {
    Hud hud;
    Scrollbar& bar = hud.add<Scrollbar>("Scroll", {0, 0}, {20, 500});
    bar.set_handle_size(0.5f);  // 250 px of free track
    bar.set_value(0.25f);
    std::vector<float> heard;
    bar.add_listener([&](float v) { heard.push_back(v); });
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.ui.touch_move(1, Hud::px({0, 125}));    // + 0.5
    hud.ui.touch_move(1, Hud::px({50, 1000}));  // far past the top
    hud.ui.touch_up(1, Hud::px({50, 1000}));
    hud.frame();
    EXPECT_THAT(heard, ElementsAre(0.75f, 1.0f));
    EXPECT_EQ(bar.value(), 1);

    // The free track is now 0, so a drag must not divide by it.
    bar.set_handle_size(1);  // nothing left to scroll: drags change nothing
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.ui.touch_move(1, Hud::px({0, -100}));
    hud.frame();
    EXPECT_EQ(bar.value(), 1);
}

// Two tweens of 0.5 seconds on different clocks: `scaled` fades the label in game time, `real`
// grows the coin in real time. The coin has no widget, which the last test relies on.
class Tweens : public ::testing::Test {
protected:
    Tweens() {
        label = &hud.add<UILabel>("Label", {0, 0}, {100, 40});
        scaled = &label->game_object().add_component<UIAlphaTween>();
        scaled->set_ignore_time_scale(false);
        scaled->set_from(0);
        scaled->set_to(1);
        scaled->set_duration(0.5f);
        GameObject& coin = hud.engine.create_object("Coin", &hud.root->transform());
        real = &coin.add_component<UIScaleTween>();
        real->set_ignore_time_scale(true);
        real->set_from({1, 1, 1});
        real->set_to({1.5f, 1.5f, 1});
        real->set_duration(0.5f);
        label->set_alpha(0);
    }
    Vec3 coin_scale() const { return real->transform().local_scale(); }
    Hud hud;
    UILabel* label;
    UIAlphaTween* scaled;
    UIScaleTween* real;
};

TEST_F(Tweens, ScaledTimeStandsStillAtTimeScaleZeroRealTimeRunsOn) {
    hud.engine.time().set_time_scale(0);
    scaled->play_forward();
    real->play_forward();
    run(hud, 40);  // two thirds of a second
    EXPECT_EQ(label->alpha(), 0);
    EXPECT_TRUE(scaled->is_playing());
    EXPECT_EQ(coin_scale(), Vec3(1.5f, 1.5f, 1));
    EXPECT_FALSE(real->is_playing());

    hud.engine.time().set_time_scale(1);
    // 15 frames are 0.25 of 0.5 seconds, so alpha is half way. The 40 frames at time scale 0 were
    // not saved up, or the fade would be over.
    run(hud, 15);
    EXPECT_NEAR(label->alpha(), 0.5f, 1e-4);
    run(hud, 25);
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_FALSE(scaled->is_playing());
}

// play_forward() goes on from where the tween stands, and reset_to_beginning() rewinds it without
// changing whether it plays, so replaying a finished tween takes both.
TEST_F(Tweens, ResetGoesBackToTheStartAndPlayingAgainReplaysTheWholeTween) {
    real->play_forward();
    run(hud, 40);
    ASSERT_EQ(coin_scale(), Vec3(1.5f, 1.5f, 1));

    real->reset_to_beginning();  // not playing: stays at the start
    EXPECT_EQ(coin_scale(), Vec3(1, 1, 1));
    run(hud, 5);
    EXPECT_EQ(coin_scale(), Vec3(1, 1, 1));

    real->play_forward();  // the coin label's pop: play forward, then reset
    real->reset_to_beginning();
    // Half of the duration: 1 + 0.5 * 0.5 = 1.25.
    run(hud, 15);
    EXPECT_NEAR(coin_scale().x, 1.25f, 1e-4);
    run(hud, 15);
    EXPECT_EQ(coin_scale(), Vec3(1.5f, 1.5f, 1));

    real->play_forward();  // at the end already: ends at once
    hud.frame();
    EXPECT_FALSE(real->is_playing());
}

// begin() takes the duration and the target, and starts from the label's colour at the call: after
// half of one second red is 0.1 and alpha 0.5.
TEST_F(Tweens, BeginFadesFromTheCurrentColour) {
    label->set_color({0.2f, 0.4f, 0.6f, 1});
    UIColorTween& fade = UIColorTween::begin(label->game_object(), 1, {0, 0, 0, 0});
    run(hud, 30);
    EXPECT_NEAR(label->color().r, 0.1f, 1e-3);
    EXPECT_NEAR(label->color().a, 0.5f, 1e-3);
    // 61 frames in all, one more than a second, so rounding in the frame times cannot leave the
    // tween short of its end.
    run(hud, 31);
    EXPECT_EQ(label->color(), (Color{0, 0, 0, 0}));
    EXPECT_FALSE(fade.is_playing());

    // A second begin reuses the tween.
    EXPECT_EQ(&UIColorTween::begin(label->game_object(), 0, {1, 1, 1, 1}), &fade);
    // With a duration of 0 one frame is enough to reach the target.
    hud.frame();
    EXPECT_EQ(label->color(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(label->game_object().get_components<UIColorTween>().size(), 1u);
}

// The tween finds no widget to fade through 40 frames and a reset, yet logs a single error rather
// than one each time.
TEST_F(Tweens, FadeWithoutAWidgetIsReportedOnce) {
    UIAlphaTween& lost = real->game_object().add_component<UIAlphaTween>();
    lost.play_forward();
    run(hud, 40);
    lost.reset_to_beginning();
    EXPECT_EQ(hud.log.errors(), 1);
    EXPECT_TRUE(hud.log.contains_part("has no widget"));
}

}  // namespace
}  // namespace viza::test

#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario/scenario_runner.h"
#include "app/scenario/scenario_ui_steps.h"
#include "tests/support/temp_folder.h"

namespace viza::test {
namespace {

// A main menu scene made of widgets only: a title with a fade, a button that plays it, one
// that resets it, a locked button, a progress bar and a scrollbar.
constexpr const char* menu_scene = R"({
  "scene": "MainMenuScene",
  "objects": [
    {"name": "UI Root", "components": [{"type": "UIRoot"}], "children": [
      {"name": "Title", "position": [0, 300, 0], "components": [
        {"type": "UILabel", "text": "新游戏", "size": [600, 100]},
        {"type": "UIColorTween", "from": [1, 1, 1, 1], "to": [0, 0, 0, 1], "duration": 0.5}]},
      {"name": "Play", "components": [
        {"type": "UIButton", "size": [300, 120],
         "onClick": [{"target": "@UI Root/Title", "operation": "PlayForward"}]}]},
      {"name": "Reset", "position": [-500, 0, 0], "components": [
        {"type": "UIButton", "size": [200, 120],
         "onClick": [{"target": "@UI Root/Title", "operation": "ResetToBeginning"}]}]},
      {"name": "Locked", "position": [0, -150, 0],
       "components": [{"type": "Button", "size": [300, 120], "interactable": false}]},
      {"name": "Bar", "position": [0, -300, 0],
       "components": [{"type": "UIProgressBar", "size": [800, 40], "value": 0.25}]},
      {"name": "Scroll", "position": [500, 0, 0], "components": [
        {"type": "Scrollbar", "size": [20, 500], "value": 0.25, "handleSize": 0.5}]},
      {"name": "Dot", "components": [{"type": "UIWidget"}]}
    ]}
  ]
})";

struct Outcome {
    int status;
    std::string out;
};

// A step and the reason its failure gives.
struct Case {
    const char* step;
    // Only a part of the output has to match, so the wording around it may change.
    const char* reason;
};

// The folder is declared before the runner and so outlives it. The output is copied into the
// result because the stream ends with this call.
Outcome run(const std::string& text) {
    TempFolder dir;
    dir.write("scenes/MainMenuScene.json", menu_scene);
    std::ostringstream out;
    Options options;
    options.assets = dir.path();
    ScenarioRunner runner(options, out);
    add_ui_steps(runner);
    const int status = runner.run_text(text, "ui.scenario");
    return {status, out.str()};
}

// The drag starts at HUD (500, 0), the middle of the scrollbar. A handle of half the 500 unit
// track leaves 250 units of travel, so 125 up adds 0.5 to 0.25 and gives 0.75. The bare touch at
// pixel 500 is HUD -500, the Reset button; its click shows only after a frame has run, hence the
// colour check on both sides of "frames 1".
TEST(UiScenarioSteps, DriveAMenuThroughTouches) {
    // On 2000 x 1500 pixels a pixel is a HUD unit: pixel = HUD + (1000, 750).
    Outcome r = run(R"(screen 2000 1500
start
expect text "UI Root/Title" "新游戏"
expect colour "UI Root/Title" 1 1 1 1
expect enabled "UI Root/Play" true
expect enabled "UI Root/Locked" false
expect progress "UI Root/Bar" 0.25
tap "UI Root/Play"
seconds 1
expect colour "UI Root/Title" 0 0 0 1
drag 3 1500 750 1500 875 5
expect progress "UI Root/Scroll" 0.75
touch down 1 500 750
touch up 1 500 750
expect colour "UI Root/Title" 0 0 0 1
frames 1
expect colour "UI Root/Title" 1 1 1 1
)");
    EXPECT_EQ(r.status, 0) << r.out;
    // Only the nine expect lines are counted; taps, drags and waits are not.
    EXPECT_NE(r.out.find("9 passed, 0 failed"), std::string::npos) << r.out;
}

// The title's fade plays when Play is tapped: it runs, then stops, once per tap.
TEST(UiScenarioSteps, TweensShowThatTheyPlayed) {
    // Mark m is set before both taps on Play and counts 2; mark again lies between them and counts
    // 1. The tap on Reset does not count as a play. The limit of one second leaves room for the
    // half second fade.
    Outcome r = run(R"(start
expect tween "UI Root/Title" UIColorTween stopped
expect tween "UI Root/Title" UIColorTween played == 0
mark m
tap "UI Root/Play"
expect tween "UI Root/Title" UIColorTween playing
until tween "UI Root/Title" UIColorTween stopped max 1
expect colour "UI Root/Title" 0 0 0 1
mark again
tap "UI Root/Reset"
tap "UI Root/Play"
expect tween "UI Root/Title" UIColorTween played == 2 since m
expect tween "UI Root/Title" UIColorTween played == 1 since again
)");
    EXPECT_EQ(r.status, 0) << r.out;
    const Case cases[] = {
        {"expect tween \"UI Root/Title\" UIColorTween playing", "it is stopped"},
        {"expect tween \"UI Root/Title\" UIScaleTween stopped", "has no UIScaleTween"},
        {"expect tween \"UI Root/Title\" UIColorTween played >= 1", "actual 0"},
        {"expect tween \"UI Root/Title\" UIColorTween played == 0 since x", "no mark \"x\""},
        {"expect tween \"UI Root/Title\" UIColorTween", "usage"},
    };
    for (const Case& c : cases) {
        Outcome f = run(std::string("start\n") + c.step + "\n");
        EXPECT_NE(f.status, 0) << c.step;
        EXPECT_NE(f.out.find(c.reason), std::string::npos) << c.step << "\n" << f.out;
    }
}

TEST(UiScenarioSteps, MismatchesAndBadStepsFailWithAReason) {
    const Case cases[] = {
        {"expect text \"UI Root/Title\" \"旧\"", "actual \"新游戏\""},
        {"expect colour \"UI Root/Title\" 1 0 0 1", "actual (1, 1, 1, 1)"},
        {"expect enabled \"UI Root/Locked\" true", "actual false"},
        {"expect progress \"UI Root/Bar\" 0.5", "actual 0.25"},
        {"expect progress \"UI Root/Title\" 1", "no progress bar"},
        {"expect text \"UI Root/Bar\" \"x\"", "no label"},
        {"tap \"UI Root\"", "no widget"},
        {"tap \"UI Root/Dot\"", "empty rectangle"},
        {"tap \"UI Root/Locked\"", "takes no touches now"},
        {"tap \"UI Root/Nowhere\"", "no object"},
        {"touch sideways 1 0 0", "usage"},
        {"touch down one 0 0", "usage"},
        {"drag 1 0 0 10 10 0", "usage"},
    };
    for (const Case& c : cases) {
        Outcome r = run(std::string("start\n") + c.step + "\n");
        EXPECT_NE(r.status, 0) << c.step;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.step << "\n" << r.out;
    }
}

// Without a start line there is no game to receive the touch, so the step has to fail with a
// reason.
TEST(UiScenarioSteps, TouchBeforeStartIsRefused) {
    Outcome r = run("touch down 1 0 0\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("not running"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace viza::test

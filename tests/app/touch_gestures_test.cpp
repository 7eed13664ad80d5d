#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/touch/touch_gestures.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The one rule of where a tap aims, case by case: what is refused says why in one line naming the
// path, and what is taken is the centre of the first widget that takes touches.
TEST(TouchTarget, AimsAtTheCentreOfTheFirstWidgetThatTakesTouches) {
    Hud h;
    h.add("Play", {100, 50}, {200, 80});
    h.add("Hidden", {-300, 0}, {50, 50}).game_object().set_active(false);
    h.add("Dot", {0, -300}, {0, 0});
    h.add<UIButton>("Locked", {300, 300}, {60, 60}).set_enabled(false);
    Widget& covered = h.add("Under", {-500, -500}, {100, 100}, 0);
    h.add("Lid", {-500, -500}, {100, 100}, 5);
    h.engine.create_object("Empty", &h.root->transform());
    GameObject& two = h.engine.create_object("Two", &h.root->transform());
    two.add_component<Widget>().set_touchable(false);
    Widget& second = two.add_component<Widget>();
    second.set_size({40, 40});

    const TouchTarget play = touch_target(h.engine, "UI Root/Play");
    ASSERT_TRUE(play) << play.error;
    EXPECT_EQ(play.point, Hud::px({100, 50}));
    EXPECT_TRUE(play.lands());
    EXPECT_EQ(touch_target(h.engine, "UI Root/Two").widget, &second);

    const TouchTarget under = touch_target(h.engine, "UI Root/Under");
    EXPECT_EQ(under.widget, &covered) << "covered is still the target; the tap lands on the lid";
    EXPECT_FALSE(under.lands());
    EXPECT_EQ(under.lands_on->game_object().name(), "Lid");

    const struct {
        const char* path;
        const char* why;
    } refused[] = {
        {"UI Root/Nowhere", "no object at \"UI Root/Nowhere\""},
        {"UI Root/Hidden", "\"UI Root/Hidden\" is not active"},
        {"UI Root/Dot", "\"UI Root/Dot\" has an empty rectangle"},
        {"UI Root/Locked", "\"UI Root/Locked\" takes no touches now"},
        {"UI Root/Empty", "\"UI Root/Empty\" has no widget to tap"},
    };
    for (const auto& c : refused) {
        const TouchTarget t = touch_target(h.engine, c.path);
        EXPECT_FALSE(t) << c.path;
        EXPECT_THAT(t.error, HasSubstr(c.why));
        EXPECT_EQ(t.error.find('\n'), std::string::npos);
    }
}

// Each gesture's events, each delivered in the step that follows it (the observer sees them as
// the frame delivers them): a tap is down, step, up, step; a drag moves along the line, holds,
// lifts where it ended; a refused tap touches nothing.
TEST(TouchGestures, EachGestureFeedsItsEventsWithAStepBetween) {
    Hud h;
    h.add("Play", {0, 0}, {200, 80});
    h.add("Lid", {400, 0}, {100, 100}, 5);
    h.add("Under", {400, 0}, {100, 100});
    std::vector<std::string> seen;
    h.ui.set_delivery_observer([&](const TouchEvent& e) {
        const char* phase = e.phase == TouchPhase::down   ? "down"
                            : e.phase == TouchPhase::move ? "move"
                                                          : "up";
        seen.push_back(std::string(phase) + " " + std::to_string(e.id) + " " +
                       std::to_string(static_cast<int>(e.position.x)) + "," +
                       std::to_string(static_cast<int>(e.position.y)));
    });
    TouchGestures touches(h.engine, [&] {
        seen.push_back("step");
        h.frame();
    });

    EXPECT_EQ(touches.tap("UI Root/Play", 3), "");
    EXPECT_THAT(seen, ElementsAre("step", "down 3 1000,750", "step", "up 3 1000,750"));
    EXPECT_THAT(h.journal, ElementsAre("Play press #3", "Play release #3", "Play click #3"));

    seen.clear();
    touches.drag(1, {100, 100}, {30, -60}, 3, 2);
    EXPECT_THAT(seen, ElementsAre("step", "down 1 100,100", "step", "move 1 110,80", "step",
                                  "move 1 120,60", "step", "move 1 130,40", "step", "step", "step",
                                  "up 1 130,40"));

    seen.clear();
    touches.hold(2, {5, 5}, 2);
    EXPECT_THAT(seen, ElementsAre("step", "down 2 5,5", "step", "step", "up 2 5,5"));

    seen.clear();
    h.journal.clear();
    EXPECT_THAT(touches.tap("UI Root/Nowhere"), HasSubstr("no object"));
    EXPECT_THAT(touches.tap("UI Root/Under", 0, TouchGestures::Landing::on_target),
                HasSubstr("would land on \"UI Root/Lid\""));
    EXPECT_TRUE(seen.empty());
    // Anywhere: the finger lands where the player's would, on the lid in front.
    EXPECT_EQ(touches.tap("UI Root/Under"), "");
    EXPECT_THAT(h.journal, ElementsAre("Lid press #0", "Lid release #0", "Lid click #0"));
}

}  // namespace
}  // namespace viza::test

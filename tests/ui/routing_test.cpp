#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "tests/ui/ui_fixture.h"

namespace viza::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The HUD's origin is the screen's centre and its height is 1500 units at any resolution, so one
// factor, 1500 / height, serves both axes: at 1920 x 1080 the left edge is 960 * 1500 / 1080 =
// 1333.333 units out.
TEST(HudMapping, PixelsToHudUnits) {
    struct Case {
        Vec2 pixels;
        int w, h;
        Vec2 hud;
    };
    const Case cases[] = {
        {{960, 540}, 1920, 1080, {0, 0}},              // centre
        {{960, 640}, 1920, 1080, {0, 138.8889f}},      // 100 px above: 100 * 1500 / 1080
        {{0, 0}, 1920, 1080, {-1333.333f, -750}},      // bottom-left corner
        {{1920, 1080}, 1920, 1080, {1333.333f, 750}},  // top-right corner
        {{360, 1280}, 720, 1280, {0, 750}},            // portrait: height still 1500 units
        {{500, 500}, 1920, 0, {0, 0}},                 // no screen height: the origin
    };
    for (const Case& c : cases) {
        const Vec2 hud = screen_to_hud(c.pixels, c.w, c.h);
        EXPECT_NEAR(hud.x, c.hud.x, 1e-2) << c.pixels.x << "," << c.pixels.y;
        EXPECT_NEAR(hud.y, c.hud.y, 1e-2) << c.pixels.x << "," << c.pixels.y;
        // With no height, {500, 500} became the origin, and the pixel cannot be found again from
        // that.
        if (c.h > 0) {
            const Vec2 back = hud_to_screen(hud, c.w, c.h);
            EXPECT_NEAR(back.x, c.pixels.x, 1e-2);
            EXPECT_NEAR(back.y, c.pixels.y, 1e-2);
        }
    }
}

// The highest depth wins among widgets that take touches; at equal depth the later one in the
// hierarchy does. Caption reaches 500 units each way, so it covers the tested points except {600,
// 600} and has to be passed over.
TEST(Routing, TopmostWidgetTakesTheTouch) {
    Hud hud;
    hud.add("Back", {0, 0}, {400, 400});
    hud.add("Front", {0, 0}, {200, 200}, 1);
    hud.add("Later", {150, 0}, {200, 200});  // same depth as Back, later in hierarchy order
    hud.add<UILabel>("Caption", {0, 0}, {1000, 1000}, 5);  // in front, but takes no touches
    hud.add<UIButton>("Off", {-150, 150}, {100, 100}, 9).set_enabled(false);
    GameObject& hidden = hud.add("Hidden", {-150, -150}, {100, 100}, 9).game_object();
    hidden.set_active(false);

    EXPECT_EQ(hud.hit({0, 0}), "Front");
    // Front ends at x = 100, while Back reaches 200 and Later starts at 50, so this point decides
    // between equal depths.
    EXPECT_EQ(hud.hit({150, 0}), "Later");
    EXPECT_EQ(hud.hit({-150, 0}), "Back");
    EXPECT_EQ(hud.hit({-150, 150}), "Back");   // through the disabled button
    EXPECT_EQ(hud.hit({-150, -150}), "Back");  // through the inactive widget
    EXPECT_EQ(hud.hit({600, 600}), "(nothing)");

    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.ui.touch_up(1, Hud::px({0, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("Front press #1", "Front release #1", "Front click #1"));
}

// The touch calls only queue. The hooks run inside frame(), one for each queued event, so the two
// moves are not merged.
TEST(Routing, TouchesWaitForTheNextFrameAndArriveInOrder) {
    Hud hud;
    hud.add("Pad", {0, 0}, {400, 400});
    hud.ui.touch_down(4, Hud::px({0, 0}));
    hud.ui.touch_move(4, Hud::px({10, 5}));
    hud.ui.touch_move(4, Hud::px({30, 5}));
    hud.ui.touch_up(4, Hud::px({30, 5}));
    EXPECT_THAT(hud.journal, IsEmpty());
    EXPECT_EQ(hud.ui.current_touch(), nullptr);
    hud.frame();
    // A drag reports the step since the previous position, not the distance from the press: {10,
    // 5} to {30, 5} gives 20,0.
    EXPECT_THAT(hud.journal, ElementsAre("Pad press #4", "Pad drag 10,5 #4", "Pad drag 20,0 #4",
                                         "Pad release #4", "Pad click #4"));
    EXPECT_EQ(hud.ui.queued(), 0u);
    EXPECT_EQ(hud.ui.touch_count(), 0);
}

// While a hook runs, UiSystem names the touch and widget being served. Peek copies them out, since
// the widget is null again after the frame.
TEST(Routing, HandlersSeeTheCurrentTouchAndWidget) {
    Hud hud;
    Widget& pad = hud.add("Pad", {0, 0}, {400, 400});
    struct Seen {
        int id = -1;
        Vec2 position{0, 0};
        Widget* widget = nullptr;
    } seen;
    class Peek : public Behaviour, public UiEventHandler {
    public:
        Seen* seen = nullptr;

    protected:
        void on_press(bool) override {
            UiSystem& ui = UiSystem::of(engine());
            seen->id = ui.current_touch()->id;
            seen->position = ui.current_touch()->position;
            seen->widget = ui.current_widget();
        }
    };
    pad.game_object().add_component<Peek>().seen = &seen;
    // Raw pixels, equal to HUD {10, 10}: handlers see the position in pixels, unconverted.
    hud.ui.touch_down(7, {1010, 760});
    hud.frame();
    EXPECT_EQ(seen.id, 7);
    EXPECT_EQ(seen.position, Vec2(1010, 760));
    EXPECT_EQ(seen.widget, &pad);
    EXPECT_EQ(hud.ui.current_widget(), nullptr);
}

// The pressed widget keeps its touch until the touch ends, even when a parent is switched off, so
// a held stick still learns of the release. The click is missing because a hidden widget is no
// longer hit, although {10, 0} lies within its area.
TEST(Routing, PressingWidgetHearsDragAndReleaseAfterItWasHidden) {
    Hud hud;
    GameObject& group = hud.engine.create_object("Controls", &hud.root->transform());
    hud.add("Stick", {0, 0}, {400, 400}, 0, &group);
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.frame();
    group.set_active(false);  // the HUD is hidden while the stick is held
    hud.ui.touch_move(1, Hud::px({10, 0}));
    hud.ui.touch_up(1, Hud::px({10, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal,
                ElementsAre("Stick press #1", "Stick drag 10,0 #1", "Stick release #1"));
}

// Each touch id stays with the widget it went down on. Stick covers x from -700 to -300, so finger
// 2 ends over it, yet its drag and release go to Camera.
TEST(Routing, EachFingerKeepsItsOwnWidget) {
    Hud hud;
    hud.add("Stick", {-500, 0}, {400, 400});
    hud.add("Camera", {500, 0}, {400, 400});
    hud.ui.touch_down(1, Hud::px({-500, 0}));
    hud.ui.touch_down(2, Hud::px({500, 0}));
    hud.ui.touch_move(2, Hud::px({-500, 0}));  // finger 2 slides over the stick
    hud.ui.touch_move(1, Hud::px({-490, 0}));
    // One widget can hold several touches: finger 3 gets its own press, release and click while
    // finger 1 still holds the stick.
    hud.ui.touch_down(3, Hud::px({-500, 10}));  // a third finger on the stick itself
    hud.ui.touch_up(3, Hud::px({-500, 10}));
    hud.ui.touch_up(2, Hud::px({-500, 0}));  // released over the stick: no click anywhere
    hud.ui.touch_up(1, Hud::px({-490, 0}));
    hud.frame();
    EXPECT_THAT(
        hud.journal,
        ElementsAre("Stick press #1", "Camera press #2", "Camera drag -1000,0 #2",
                    "Stick drag 10,0 #1", "Stick press #3", "Stick release #3", "Stick click #3",
                    "Camera release #2", "Stick release #1", "Stick click #1"));
}

// A click needs the down and the up over the same widget. A reaches 100 units each way, so {90,
// 90} is still on it. An up at a new position causes no drag, only a move does.
TEST(Routing, ClickOnlyWhenTheTouchGoesUpOverThePressedWidget) {
    struct Case {
        const char* name;
        Vec2 down, up;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"up in place", {0, 0}, {0, 0}, {"A press #1", "A release #1", "A click #1"}},
        {"slid but still over it", {0, 0}, {90, 90}, {"A press #1", "A release #1", "A click #1"}},
        {"up outside", {0, 0}, {0, 400}, {"A press #1", "A release #1"}},
        {"up over another widget", {0, 0}, {300, 0}, {"A press #1", "A release #1"}},
        {"down on nothing, up over it", {0, 600}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        Hud hud;
        hud.add("A", {0, 0}, {200, 200});
        hud.add("B", {300, 0}, {200, 200});
        hud.ui.touch_down(1, Hud::px(c.down));
        hud.frame();
        hud.ui.touch_up(1, Hud::px(c.up));
        hud.frame();
        EXPECT_EQ(hud.journal, c.heard) << c.name;
    }
}

// The click is decided after the release hooks have run. The same tap on a widget that stays
// visible does click, as the "up in place" case shows.
TEST(Routing, WidgetHiddenByItsOwnReleaseGetsNoClick) {
    Hud hud;
    Widget& a = hud.add("A", {0, 0}, {200, 200});
    class HideOnRelease : public Behaviour, public UiEventHandler {
    protected:
        void on_press(bool pressed) override {
            if (!pressed) {
                game_object().set_active(false);
            }
        }
    };
    a.game_object().add_component<HideOnRelease>();
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.ui.touch_up(1, Hud::px({0, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("A press #1", "A release #1"));
}

// A widget without area is not hit even at a point lying on it. The three are at depth 10, in
// front of Back, so a wrong hit would show.
TEST(Routing, ZeroSizeWidgetsAreNeverHit) {
    Hud hud;
    hud.add("Back", {0, 0}, {400, 400});
    Widget& dot = hud.add("Dot", {0, 0}, {0, 0}, 10);
    Widget& line = hud.add("Line", {0, 0}, {300, 0}, 10);
    Widget& negative = hud.add("Negative", {0, 0}, {-50, 80}, 10);
    for (Vec2 p : {Vec2(0, 0), Vec2(-0.5f, 0), Vec2(100, 0)}) {
        EXPECT_EQ(hud.hit(p), "Back") << p.x;
    }
    for (Widget* w : {&dot, &line, &negative}) {
        const UiRect r = w->screen_rect();
        EXPECT_TRUE(r.empty());
        EXPECT_TRUE(std::isfinite(r.min.x) && std::isfinite(r.max.y));
    }
    // The two axes are limited separately: the width of -50 reads as 0 and the height of 80 is
    // kept.
    EXPECT_EQ(negative.size(), Vec2(0, 80));

    // A zero-size parent scales its children to nothing; they cannot be hit either.
    GameObject& squashed = hud.engine.create_object("Squashed", &hud.root->transform());
    squashed.transform().set_local_scale({0, 0, 1});
    hud.add("Inside", {0, 0}, {100, 100}, 20, &squashed);
    EXPECT_EQ(hud.hit({0, 0}), "Back");
}

// For a height of 0 screen_to_hud gives the origin, which is this pad's centre, so the missing
// screen must be noticed separately or the touch would land on Pad.
TEST(Routing, NoScreenMeansNoHits) {
    EngineConfig c = Hud::config();
    c.screen_height = 0;
    Hud hud(std::move(c));
    hud.add("Pad", {0, 0}, {4000, 4000});
    hud.ui.touch_down(1, {0, 0});
    hud.ui.touch_up(1, {0, 0});
    hud.frame();
    EXPECT_THAT(hud.journal, IsEmpty());
}

// A move or up whose id is not down causes no hook and, unlike the malformed input of the next
// test, no error.
TEST(Routing, MovesAndReleasesOfUnknownTouchesAreIgnored) {
    Hud hud;
    hud.add("Pad", {0, 0}, {400, 400});
    hud.ui.touch_move(9, Hud::px({0, 0}));
    hud.ui.touch_up(9, Hud::px({0, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, IsEmpty());
    // A touch that is over is unknown again.
    hud.ui.touch_down(9, Hud::px({0, 0}));
    hud.ui.touch_up(9, Hud::px({0, 0}));
    hud.ui.touch_up(9, Hud::px({0, 0}));
    hud.ui.touch_move(9, Hud::px({5, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("Pad press #9", "Pad release #9", "Pad click #9"));
    EXPECT_EQ(hud.log.errors(), 0);
}

// Negative ids and non-finite positions are refused at the call, before the queue, with one error
// each: two ids, one down and two moves make five.
TEST(Routing, TouchesThatAreNoTouchesAreDroppedWithAnErrorEach) {
    Hud hud;
    hud.add("Pad", {0, 0}, {400, 400});
    const float nan = std::nanf("");
    const float inf = INFINITY;
    hud.ui.touch_down(-1, Hud::px({0, 0}));  // the joystick's "no touch"
    hud.ui.touch_up(-7, Hud::px({0, 0}));
    hud.ui.touch_down(2, {nan, 700});
    hud.ui.touch_down(3, Hud::px({0, 0}));
    hud.ui.touch_move(3, {1000, inf});  // a finger that is down keeps its last good position
    hud.ui.touch_move(3, {-inf, nan});
    hud.ui.touch_move(3, Hud::px({10, 0}));
    hud.ui.touch_up(3, Hud::px({10, 0}));
    // Finger 3's down, its one good move and its up.
    EXPECT_EQ(hud.ui.queued(), 3u);
    EXPECT_EQ(hud.log.errors(), 5);
    EXPECT_TRUE(hud.log.contains_part("finger id -1 refused"));
    EXPECT_TRUE(hud.log.contains_part("touch move of finger 3 dropped"));
    hud.frame();
    EXPECT_THAT(hud.journal,
                ElementsAre("Pad press #3", "Pad drag 10,0 #3", "Pad release #3", "Pad click #3"));
    EXPECT_EQ(hud.log.errors(), 5);
}

// Id 1 goes down twice with no up between. A gets its release before B gets its press, so A is not
// left held.
TEST(Routing, SecondDownOfTheSameIdEndsTheFirstWithoutAClick) {
    Hud hud;
    hud.add("A", {0, 0}, {200, 200});
    hud.add("B", {300, 0}, {200, 200});
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.ui.touch_down(1, Hud::px({300, 0}));
    hud.ui.touch_up(1, Hud::px({300, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("A press #1", "A release #1", "B press #1", "B release #1",
                                         "B click #1"));
}

// `a` must not be used after destroy(). The touch outlives its widget: nobody hears its up, but
// that up still has to end it.
TEST(Routing, DestroyedWidgetHearsNothingMore) {
    Hud hud;
    Widget& a = hud.add("A", {0, 0}, {200, 200});
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.frame();
    hud.engine.destroy(&a.game_object());
    hud.frame();
    hud.ui.touch_move(1, Hud::px({5, 0}));
    hud.ui.touch_up(1, Hud::px({5, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("A press #1"));
    EXPECT_EQ(hud.ui.touch_count(), 0);
}

// An exception from one handler is logged with its text and the next handler still runs. Probe
// writes its entry before throwing, so A is in the journal too.
TEST(Routing, ThrowingHandlerIsLoggedAndTheOthersStillHear) {
    Hud hud;
    Widget& a = hud.add("A", {0, 0}, {200, 200});
    a.game_object().get_component<Probe>()->throw_on_press = true;
    // add() sets up only the Probe it creates; without a journal this one would write through a
    // null pointer.
    Probe& second = a.game_object().add_component<Probe>();
    second.label = "A2";
    second.journal = &hud.journal;
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, ElementsAre("A press #1", "A2 press #1"));
    EXPECT_TRUE(hud.log.contains_part("pad jammed"));
}

// The Probe is switched off, not the widget, so the hit test still finds A and the touch belongs
// to it.
TEST(Routing, DisabledBehaviourHearsNothing) {
    Hud hud;
    Widget& a = hud.add("A", {0, 0}, {200, 200});
    a.game_object().get_component<Probe>()->set_enabled(false);
    hud.ui.touch_down(1, Hud::px({0, 0}));
    hud.frame();
    EXPECT_THAT(hud.journal, IsEmpty());
    EXPECT_EQ(hud.ui.pressed_by(1), &a);  // the touch still landed there
}

// The pivot {0, 0} makes the position Corner's lower-left corner: x = 300 + 2 * 50 = 400. The
// scale turns 100 x 60 into 200 x 120, giving x 400 to 600 and y 0 to 120. No frame is needed
// after a change, as rectangles follow the transforms at once.
TEST(Rectangles, ParentsMoveScaleAndRotateWidgets) {
    Hud hud;
    GameObject& panel = hud.engine.create_object("Panel", &hud.root->transform());
    panel.transform().set_local_position({300, 0, 0});
    panel.transform().set_local_scale({2, 2, 1});
    Widget& corner = hud.add("Corner", {50, 0}, {100, 60}, 0, &panel);
    corner.set_pivot({0, 0});
    const UiRect r = corner.hud_rect();
    EXPECT_NEAR(r.min.x, 400, 1e-3);
    EXPECT_NEAR(r.min.y, 0, 1e-3);
    EXPECT_NEAR(r.max.x, 600, 1e-3);
    EXPECT_NEAR(r.max.y, 120, 1e-3);
    EXPECT_EQ(hud.hit({590, 110}), "Corner");
    EXPECT_EQ(hud.hit({610, 110}), "(nothing)");

    // The root's own transform does not move the HUD; a quarter turn swaps the extents.
    hud.root->transform().set_local_position({5000, 5000, 0});
    panel.transform().set_local_euler_angles({0, 0, 90});
    const UiRect turned = corner.hud_rect();
    EXPECT_NEAR(turned.size().x, 120, 1e-3);
    EXPECT_NEAR(turned.size().y, 200, 1e-3);
    EXPECT_EQ(hud.hit(turned.center()), "Corner");

    // Screen rectangles follow the screen: on 1000 x 750 pixels a HUD unit is half a pixel.
    Application::of(hud.engine).set_screen_size(1000, 750);
    const UiRect s = corner.screen_rect();
    EXPECT_NEAR(s.size().x, 60, 1e-3);
    EXPECT_NEAR(s.center().x, 500 + turned.center().x / 2, 1e-3);
}

// A widget's alpha is multiplied by its parent's: 0.8 * 0.5 = 0.4. Having no size does not stop
// Group from passing on its alpha or from being in the draw list.
TEST(Rectangles, AlphaMultipliesDownTheTreeForTheRenderer) {
    Hud hud;
    Widget& group = hud.add("Group", {0, 0}, {0, 0});
    group.set_alpha(0.5f);
    Widget& icon = hud.add<UISprite>("Icon", {0, 0}, {10, 10}, 3, &group.game_object());
    icon.set_color({1, 0, 0, 0.8f});
    hud.add<UISprite>("Under", {0, 0}, {10, 10}, 1);
    EXPECT_NEAR(icon.final_color().a, 0.4f, 1e-6);

    std::vector<std::string> order;
    // The list runs from back to front by depth: 0, 1, 3. Hierarchy order would put Icon, a child
    // of Group, before Under.
    for (const UiDrawItem& item : hud.ui.draw_list()) {
        order.push_back(item.widget->game_object().name());
        if (item.widget == &icon) {
            EXPECT_NEAR(item.color.a, 0.4f, 1e-6);
            EXPECT_NEAR(item.screen_rect.center().x, 1000, 1e-3);
        }
    }
    EXPECT_THAT(order, ElementsAre("Group", "Under", "Icon"));
}

}  // namespace
}  // namespace viza::test

namespace viza::test {
namespace {

// A dialog over a HUD: while it is shown, a touch anywhere reaches the dialog or its own
// buttons and nothing beneath, even what is drawn in front of it or lies outside its box.
TEST(Routing, ABlockingPanelTakesEveryTouchButLetsItsOwnButtonsWork) {
    Hud hud;
    hud.add("Stick", {-500, 0}, {1000, 1500}, 1);
    hud.add("Privacy", {800, 600}, {200, 100}, 50);  // drawn in front of the dialog
    Widget& dialog = hud.add<UISprite>("Dialog", {0, 0}, {400, 300}, 10);
    dialog.set_blocking(true);
    GameObject& box = hud.engine.create_object("Box", &dialog.transform());
    hud.add("Yes", {100, -100}, {100, 60}, 11, &box);

    EXPECT_EQ(hud.hit({-500, 0}), "Dialog");
    EXPECT_EQ(hud.hit({800, 600}), "Dialog");
    EXPECT_EQ(hud.hit({0, 0}), "Dialog");
    EXPECT_EQ(hud.hit({100, -100}), "Yes");
    hud.ui.touch_down(1, Hud::px({-500, 0}));
    hud.ui.touch_move(1, Hud::px({-400, 0}));
    hud.ui.touch_up(1, Hud::px({-400, 0}));
    hud.ui.touch_down(2, Hud::px({100, -100}));
    hud.ui.touch_up(2, Hud::px({100, -100}));
    hud.frame();
    // The stick's touch went to the dialog: the stick heard nothing.
    EXPECT_THAT(hud.journal,
                ElementsAre("Dialog press #1", "Dialog drag 100,0 #1", "Dialog release #1",
                            "Dialog click #1", "Yes press #2", "Yes release #2", "Yes click #2"));

    // A second dialog in front blocks the first one's buttons too; hiding both frees the HUD.
    Widget& front = hud.add<UISprite>("Front", {0, 300}, {300, 200}, 20);
    front.set_blocking(true);
    EXPECT_EQ(hud.ui.blocking_widget(), &front);
    EXPECT_EQ(hud.hit({100, -100}), "Front");
    front.game_object().set_active(false);
    EXPECT_EQ(hud.hit({100, -100}), "Yes");
    dialog.game_object().set_active(false);
    EXPECT_EQ(hud.ui.blocking_widget(), nullptr);
    EXPECT_EQ(hud.hit({-500, 0}), "Stick");
    EXPECT_EQ(hud.hit({800, 600}), "Privacy");
}

}  // namespace
}  // namespace viza::test

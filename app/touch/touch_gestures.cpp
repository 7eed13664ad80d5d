#include "app/touch/touch_gestures.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/field_traits.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

namespace viza {

TouchTarget touch_target(Engine& engine, std::string_view path) {
    TouchTarget t;
    const std::string quoted = "\"" + std::string(path) + "\"";
    GameObject* go = engine.find_path(path);
    if (!go) {
        t.error = "no object at " + quoted;
        return t;
    }
    if (!go->active_in_hierarchy()) {
        t.error = quoted + " is not active";
        return t;
    }
    Widget* widget = nullptr;
    for (Widget* w : go->get_components<Widget>()) {
        if (w->accepts_touches()) {
            widget = w;
            break;
        }
    }
    if (!widget) {
        t.error =
            go->get_component<Widget>()
                ? quoted + " takes no touches now (a disabled button or an untouchable widget)"
                : quoted + " has no widget to tap";
        return t;
    }
    if (!widget->is_visible()) {
        t.error = quoted + " is not visible";
        return t;
    }
    const UiRect rect = widget->screen_rect();
    if (rect.empty()) {
        t.error = quoted + " has an empty rectangle: nothing to tap";
        return t;
    }
    t.widget = widget;
    t.point = rect.center();
    t.lands_on = UiSystem::of(engine).widget_at(t.point);
    return t;
}

TouchGestures::TouchGestures(Engine& engine, std::function<void()> step)
    : engine_(engine), step_(std::move(step)) {}

void TouchGestures::down(int finger, Vec2 at) {
    UiSystem::of(engine_).touch_down(finger, at);
}

void TouchGestures::move(int finger, Vec2 to) {
    UiSystem::of(engine_).touch_move(finger, to);
}

void TouchGestures::up(int finger, Vec2 at) {
    UiSystem::of(engine_).touch_up(finger, at);
}

void TouchGestures::touch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::down:
            down(event.id, event.position);
            break;
        case TouchPhase::move:
            move(event.id, event.position);
            break;
        case TouchPhase::up:
            up(event.id, event.position);
            break;
    }
}

void TouchGestures::step() {
    if (step_) {
        step_();
    }
}

std::string TouchGestures::tap(std::string_view path, int finger, Landing landing) {
    const TouchTarget target = touch_target(engine_, path);
    if (!target) {
        return target.error;
    }
    if (landing == Landing::on_target && !target.lands()) {
        const std::string quoted = "\"" + std::string(path) + "\"";
        return target.lands_on
                   ? "a tap on " + quoted + " would land on \"" +
                         object_path(target.lands_on->game_object()) + "\" in front of it"
                   : "a tap on " + quoted + " would reach nothing";
    }
    tap_at(target.point, finger);
    return "";
}

void TouchGestures::tap_at(Vec2 at, int finger) {
    down(finger, at);
    step();
    up(finger, at);
    step();
}

void TouchGestures::drag(int finger, Vec2 from, Vec2 by, int moves, int hold) {
    moves = std::max(moves, 1);
    down(finger, from);
    step();
    for (int i = 1; i <= moves; ++i) {
        move(finger, from + by * (static_cast<float>(i) / static_cast<float>(moves)));
        step();
    }
    for (int i = 0; i < hold; ++i) {
        step();
    }
    up(finger, from + by);
    step();
}

void TouchGestures::hold(int finger, Vec2 at, int steps) {
    down(finger, at);
    for (int i = 0; i < steps; ++i) {
        step();
    }
    up(finger, at);
    step();
}

}  // namespace viza

#include "game/player/joystick.h"

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"
#include "game/common/hud_paths.h"

namespace viza {

void Joystick::describe(TypeInfo<Joystick>& t) {
    t.field("joystickImage", &Joystick::joystickImage)
        .field("joystickBG", &Joystick::joystickBG)
        .operation("Reset", &Joystick::Reset);
}

void Joystick::awake() {
    minHeight = 1500;
    joystickImage = engine().find(hud::stick_knob.name());
    joystickBG = engine().find(hud::stick_ring.name());
    maxDist = 231.8889f;
    for (const HudPath& part : {hud::stick_knob, hud::stick_ring}) {
        if (!engine().find(part.name())) {
            engine().log().error(std::string("Joystick on \"") + game_object().name() +
                                 "\": the scene has no active object named \"" +
                                 std::string(part.name()) + "\"");
        }
    }
}

const UiTouch* Joystick::current_touch() const {
    const UiTouch* touch = UiSystem::of(engine()).current_touch();
    if (!touch) {
        engine().log().error("Joystick: an event arrived without a touch being delivered");
    }
    return touch;
}

bool Joystick::to_hud(const UiTouch& touch, Vec3& hud) const {
    const Application& app = Application::of(engine());
    const float w = static_cast<float>(app.screen_width());
    const float h = static_cast<float>(app.screen_height());
    if (!(w > 0 && h > 0)) {
        engine().log().error("Joystick: the screen has no size; touch ignored");
        return false;
    }
    // Only the height sets the scale: on a screen 750 high the factor is 2, so a touch 100 pixels
    // right of the centre lands at x = 200.
    const Vec2 q = (touch.position - Vec2{w / 2, h / 2}) * (minHeight / h);
    hud = {q.x, q.y, 0};
    return true;
}

void Joystick::on_press(bool value) {
    const UiTouch* touch = current_touch();
    if (!touch || !follows(touch->id)) {
        return;
    }
    Vec3 q{0, 0, 0};
    // Placed before any state changes, so a press that cannot be placed does not claim the finger.
    if (value && !to_hud(*touch, q)) {
        return;
    }
    isPressed = value;
    if (!value) {
        touchIndex = NO_TOUCH;
        joystickImage->transform().set_local_position(initialPos);
        return;
    }
    touchIndex = touch->id;
    initialPos = q;
    joystickImage->transform().set_local_position(q);
    joystickBG->transform().set_local_position(q);
}

void Joystick::on_drag(Vec2 /*delta*/) {
    const UiTouch* touch = current_touch();
    Vec3 q{0, 0, 0};
    if (!touch || !follows(touch->id) || !isPressed || !to_hud(*touch, q)) {
        return;
    }
    // The vector runs from thumb to origin. A thumb 400 units to the right gives -400, cut to
    // -231.8889, and subtracting it puts the knob 231.8889 to the right; GetDirection then returns
    // (-1, 0).
    const Vec3 v = math::clamp_magnitude(initialPos - q, maxDist);
    joystickImage->transform().set_local_position(initialPos - v);
}

Vec2 Joystick::GetDirection() const {
    if (!isPressed) {
        return {0, 0};
    }
    const Vec3 knob = joystickImage->transform().local_position();
    const Vec3 v =
        math::clamp_magnitude({initialPos.x - knob.x, initialPos.y - knob.y, 0}, maxDist);
    return Vec2{v.x, v.y} / maxDist;
}

void Joystick::Reset() {
    // A finger still down after this has no effect by dragging, since on_drag needs `isPressed`;
    // it takes a new press to start the stick again.
    isPressed = false;
    touchIndex = NO_TOUCH;
    joystickImage->transform().set_local_position(initialPos);
}

}  // namespace viza

#include "app/window/input_mapper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/widget.h"

namespace viza {

namespace {
constexpr float stick_dead_zone = 0.2f;

// SDL's axis runs from -32768 to 32767, so the lowest value would come out just below -1 without
// the clamp. The dead zone applies to each axis alone and the rest isn't rescaled: raw 6553 gives
// 0, raw 6554 gives about 0.2.
float axis_value(Sint16 raw) {
    const float v = std::max(static_cast<float>(raw) / 32767.0f, -1.0f);
    return std::abs(v) < stick_dead_zone ? 0.0f : v;
}
}  // namespace

InputMapper::InputMapper(Engine& engine, TouchTargets targets)
    : engine_(engine), touches_(engine), targets_(std::move(targets)) {
    // Touches arrive as finger events; the mouse events SDL would make of them are not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// Needs SDL's controller subsystem still running, so the mapper must be destroyed before that is
// shut down.
InputMapper::~InputMapper() {
    for (auto& [id, controller] : controllers_) {
        SDL_GameControllerClose(controller);
    }
}

void InputMapper::set_sizes(int window_width, int window_height, int pixel_width,
                            int pixel_height) {
    window_w_ = window_width;
    window_h_ = window_height;
    pixel_w_ = pixel_width;
    pixel_h_ = pixel_height;
}

// Scales to drawable pixels and flips y, as SDL counts from the top. With a 1280x720 window and
// 2560x1440 pixels, (100, 20) becomes (200, 1400). A zero window size scales by 1 instead of
// dividing by zero.
Vec2 InputMapper::window_to_pixels(float x, float y) const {
    const float sx = window_w_ > 0 ? static_cast<float>(pixel_w_) / window_w_ : 1.0f;
    const float sy = window_h_ > 0 ? static_cast<float>(pixel_h_) / window_h_ : 1.0f;
    return {x * sx, static_cast<float>(pixel_h_) - y * sy};
}

std::optional<Vec2> InputMapper::target_point(const std::string& path) {
    const TouchTarget target = touch_target(engine_, path);
    return target ? std::optional<Vec2>(target.point) : std::nullopt;
}

// A thumb on a phone goes down where the stick's ring rests; the pad must take touches for it to
// count at all.
std::optional<Vec2> InputMapper::stick_press() {
    const std::optional<Vec2> pad = target_point(targets_.stick_area);
    if (!pad) {
        return std::nullopt;
    }
    GameObject* ring = engine_.find_path(targets_.stick_rest);
    Widget* w = ring ? ring->get_component<Widget>() : nullptr;
    if (w && w->is_visible() && !w->screen_rect().empty()) {
        return w->screen_rect().center();
    }
    return pad;
}

void InputMapper::tap(int finger, const std::string& target, bool down) {
    if (down) {
        if (taps_.count(finger)) {
            return;
        }
        if (auto at = target_point(target)) {
            taps_[finger] = *at;
            touches_.down(finger, *at);
        }
        return;
    }
    if (auto it = taps_.find(finger); it != taps_.end()) {
        touches_.up(finger, it->second);
        taps_.erase(it);
    }
}

void InputMapper::key(SDL_Keycode key, bool down) {
    switch (key) {
        case SDLK_w:
        case SDLK_UP:
            up_ = down;
            break;
        case SDLK_s:
        case SDLK_DOWN:
            down_ = down;
            break;
        case SDLK_a:
        case SDLK_LEFT:
            left_ = down;
            break;
        case SDLK_d:
        case SDLK_RIGHT:
            right_ = down;
            break;
        case SDLK_SPACE:
            tap(attack_finger, targets_.attack, down);
            break;
        case SDLK_e:
            tap(action_finger, targets_.action, down);
            break;
        case SDLK_ESCAPE:
            tap(pause_finger, targets_.pause, down);
            break;
        default:
            break;
    }
}

int InputMapper::finger_id(SDL_FingerID id, bool allocate) {
    if (auto it = fingers_.find(id); it != fingers_.end()) {
        return it->second;
    }
    if (!allocate) {
        return -1;
    }
    // Counting starts at 1 because 0 is the mouse. With 1 and 2 down, lifting 1 makes 1 the next
    // id given out.
    int next = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(),
                       [&](const auto& f) { return f.second == next; })) {
        ++next;
    }
    fingers_[id] = next;
    return next;
}

void InputMapper::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouse_button(e.button, e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_MOUSEMOTION:
            mouse_motion(e.motion);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e.tfinger, e.type);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) {
                key(e.key.keysym.sym, e.type == SDL_KEYDOWN);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            controller_added(e.cdevice);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            controller_removed(e.cdevice);
            break;
        case SDL_CONTROLLERAXISMOTION:
            controller_axis(e.caxis);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            controller_button(e.cbutton, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
    }
}

void InputMapper::mouse_button(const SDL_MouseButtonEvent& e, bool down) {
    if (e.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    const Vec2 at = window_to_pixels(static_cast<float>(e.x), static_cast<float>(e.y));
    if (e.button == SDL_BUTTON_LEFT) {
        down ? touches_.down(mouse_finger, at) : touches_.up(mouse_finger, at);
    } else if (e.button == SDL_BUTTON_RIGHT) {
        if (down && !camera_down_) {
            if (auto centre = target_point(targets_.camera_area)) {
                camera_down_ = true;
                camera_by_mouse_ = true;
                camera_at_ = *centre;
                touches_.down(camera_finger, camera_at_);
            }
        } else if (!down && camera_down_ && camera_by_mouse_) {
            camera_down_ = camera_by_mouse_ = false;
            touches_.up(camera_finger, camera_at_);
        }
    }
}

void InputMapper::mouse_motion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) {
        return;
    }
    if (e.state & SDL_BUTTON_LMASK) {
        touches_.move(mouse_finger,
                      window_to_pixels(static_cast<float>(e.x), static_cast<float>(e.y)));
    }
    if (camera_down_ && camera_by_mouse_) {
        const Vec2 scale = window_w_ > 0 && window_h_ > 0
                               ? Vec2(static_cast<float>(pixel_w_) / window_w_,
                                      static_cast<float>(pixel_h_) / window_h_)
                               : Vec2(1, 1);
        camera_at_ += Vec2(e.xrel * scale.x, -e.yrel * scale.y);
        touches_.move(camera_finger, camera_at_);
    }
}

void InputMapper::finger(const SDL_TouchFingerEvent& e, Uint32 type) {
    const Vec2 at(e.x * pixel_w_, (1.0f - e.y) * pixel_h_);
    const int id = finger_id(e.fingerId, type == SDL_FINGERDOWN);
    if (id < 0) {
        return;  // a finger that went down before the window saw it
    }
    if (type == SDL_FINGERDOWN) {
        touches_.down(id, at);
    } else if (type == SDL_FINGERMOTION) {
        touches_.move(id, at);
    } else {
        touches_.up(id, at);
        fingers_.erase(e.fingerId);
    }
}

void InputMapper::controller_added(const SDL_ControllerDeviceEvent& e) {
    if (SDL_GameController* c = SDL_GameControllerOpen(e.which)) {
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
    }
}

void InputMapper::controller_removed(const SDL_ControllerDeviceEvent& e) {
    if (auto it = controllers_.find(e.which); it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
        left_stick_ = right_stick_ = {0, 0};
    }
}

void InputMapper::controller_axis(const SDL_ControllerAxisEvent& e) {
    const float v = axis_value(e.value);
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            left_stick_.x = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            left_stick_.y = -v;  // SDL's stick y grows downward
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            right_stick_.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            right_stick_.y = -v;
            break;
        default:
            break;
    }
}

void InputMapper::controller_button(const SDL_ControllerButtonEvent& e, bool down) {
    switch (e.button) {
        case SDL_CONTROLLER_BUTTON_A:
            tap(attack_finger, targets_.attack, down);
            break;
        case SDL_CONTROLLER_BUTTON_X:
            tap(action_finger, targets_.action, down);
            break;
        case SDL_CONTROLLER_BUTTON_START:
            tap(pause_finger, targets_.pause, down);
            break;
        default:
            break;
    }
}

Vec2 InputMapper::stick_direction() const {
    Vec2 keys(static_cast<float>(right_) - static_cast<float>(left_),
              static_cast<float>(up_) - static_cast<float>(down_));
    // Keys win over the stick. Opposite keys cancel to zero, which lets the stick count again.
    Vec2 d = keys != Vec2(0, 0) ? keys : left_stick_;
    const float len = glm::length(d);
    // Both axes at full push have length 1.41, so (1, 1) becomes about (0.71, 0.71). Shorter
    // pushes keep their length, so a gentle stick push stays gentle.
    return len > 1.0f ? d / len : d;
}

void InputMapper::update(double real_seconds) {
    move_stick_finger();
    move_camera_finger(real_seconds);
}

void InputMapper::move_stick_finger() {
    const Vec2 dir = stick_direction();
    if (dir != Vec2(0, 0)) {
        if (!stick_down_) {
            if (auto anchor = stick_press()) {
                stick_down_ = true;
                stick_anchor_ = stick_at_ = *anchor;
                touches_.down(stick_finger, stick_anchor_);
            }
        } else {
            const Vec2 target = stick_anchor_ + dir * (static_cast<float>(pixel_h_) / 10.0f);
            if (target != stick_at_) {
                stick_at_ = target;
                touches_.move(stick_finger, stick_at_);
            }
        }
    } else if (stick_down_) {
        stick_down_ = false;
        touches_.up(stick_finger, stick_at_);
    }
}

void InputMapper::move_camera_finger(double real_seconds) {
    if (right_stick_ != Vec2(0, 0)) {
        if (!camera_down_) {
            if (auto centre = target_point(targets_.camera_area)) {
                camera_down_ = true;
                camera_by_mouse_ = false;
                camera_at_ = *centre;
                touches_.down(camera_finger, camera_at_);
            }
        } else if (!camera_by_mouse_) {
            camera_at_ += right_stick_ * static_cast<float>(pixel_w_ * 0.5 * real_seconds);
            touches_.move(camera_finger, camera_at_);
        }
    } else if (camera_down_ && !camera_by_mouse_) {
        camera_down_ = false;
        touches_.up(camera_finger, camera_at_);
    }
}

}  // namespace viza

/*
 * Translates mouse, touch, keyboard and controller events into touches on the engine's UiSystem.
 * Mouse and finger events become touches at once in handle, and so do taps from keys and buttons.
 * Direction keys and sticks just change stored state there, and update turns that state into
 * finger movement once a frame. Widget positions are looked up at the moment a virtual finger goes
 * down, and the finger then works from the stored point. The camera finger is shared by the right
 * mouse button and the right stick, and camera_by_mouse_ records which of them holds it.
 */
#include "app/window/input_mapper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_system.h"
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
    : engine_(engine), targets_(std::move(targets)) {
    // Touches arrive as finger events; the mouse events SDL would make of them are not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // The other direction is off too, or a click could also arrive as a finger event and touch
    // twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

// Needs SDL's controller subsystem still running, so the mapper must be destroyed before that is
// shut down.
InputMapper::~InputMapper() {
    for (auto& [id, controller] : controllers_) {
        SDL_GameControllerClose(controller);
    }
}

UiSystem& InputMapper::ui() {
    return UiSystem::of(engine_);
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

// Empty when the object is missing, has no widget, is not visible or has an empty rectangle;
// callers then put no finger down.
std::optional<Vec2> InputMapper::centre_of(const std::string& path) {
    GameObject* go = engine_.find(path);
    Widget* w = go ? go->get_component<Widget>() : nullptr;
    if (!w || !w->is_visible()) {
        return std::nullopt;
    }
    const UiRect r = w->screen_rect();
    if (r.empty()) {
        return std::nullopt;
    }
    return r.center();
}

void InputMapper::tap(int finger, const std::string& target, bool down) {
    if (down) {
        // A key and a controller button can share a finger. While one holds it, a second press is
        // dropped, and the first release of either lifts it.
        if (taps_.count(finger)) {
            return;
        }
        if (auto at = centre_of(target)) {
            taps_[finger] = *at;
            ui().touch_down(finger, *at);
        }
        return;
    }
    // The finger lifts where it went down, even if the target has moved or vanished since. A press
    // that found no target left no entry, so its release does nothing.
    if (auto it = taps_.find(finger); it != taps_.end()) {
        ui().touch_up(finger, it->second);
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
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 at =
                window_to_pixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) {
                down ? ui().touch_down(mouse_finger, at) : ui().touch_up(mouse_finger, at);
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                // Ignored while the right stick holds the camera finger; the matching release is
                // then ignored as well, since camera_by_mouse_ is false.
                if (down && !camera_down_) {
                    if (auto centre = centre_of(targets_.camera_area)) {
                        camera_down_ = true;
                        camera_by_mouse_ = true;
                        camera_at_ = *centre;
                        ui().touch_down(camera_finger, camera_at_);
                    }
                } else if (!down && camera_down_ && camera_by_mouse_) {
                    camera_down_ = camera_by_mouse_ = false;
                    ui().touch_up(camera_finger, camera_at_);
                }
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) {
                break;
            }
            if (e.motion.state & SDL_BUTTON_LMASK) {
                ui().touch_move(mouse_finger, window_to_pixels(static_cast<float>(e.motion.x),
                                                               static_cast<float>(e.motion.y)));
            }
            if (camera_down_ && camera_by_mouse_) {
                const Vec2 scale = window_w_ > 0 && window_h_ > 0
                                       ? Vec2(static_cast<float>(pixel_w_) / window_w_,
                                              static_cast<float>(pixel_h_) / window_h_)
                                       : Vec2(1, 1);
                // Relative motion needs the same scale and y flip as a position, but no offset: on
                // a 2x screen a motion of (5, 3) moves the finger by (10, -6).
                camera_at_ += Vec2(e.motion.xrel * scale.x, -e.motion.yrel * scale.y);
                ui().touch_move(camera_finger, camera_at_);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they scale straight to
            // pixels: (0.25, 0.25) on 2560x1440 is (640, 1080).
            const Vec2 at(e.tfinger.x * pixel_w_, (1.0f - e.tfinger.y) * pixel_h_);
            const int id = finger_id(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) {
                break;  // a finger that went down before the window saw it
            }
            if (e.type == SDL_FINGERDOWN) {
                ui().touch_down(id, at);
            } else if (e.type == SDL_FINGERMOTION) {
                ui().touch_move(id, at);
            } else {
                ui().touch_up(id, at);
                // Frees the id for the next finger. The engine has been sent the touch up by then.
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) {
                key(e.key.keysym.sym, e.type == SDL_KEYDOWN);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // `which` is a device index when a controller is added but an instance id when it is
            // removed, so the map is keyed by instance id.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
                // An unplugged controller can't report its sticks returning to centre, and a held
                // push would go on without this. The stick state is shared by all open
                // controllers.
                left_stick_ = right_stick_ = {0, 0};
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float v = axis_value(e.caxis.value);
            switch (e.caxis.axis) {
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
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            switch (e.cbutton.button) {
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
            break;
        }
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
    const Vec2 dir = stick_direction();
    if (dir != Vec2(0, 0)) {
        // The touch first lands on the anchor, and the push is applied from the next update on, so
        // the UI sees a press and then a drag. If neither target is on screen, the next update
        // tries again.
        if (!stick_down_) {
            auto anchor = centre_of(targets_.stick_rest);
            if (!anchor) {
                anchor = centre_of(targets_.stick_area);
            }
            if (anchor) {
                stick_down_ = true;
                stick_anchor_ = stick_at_ = *anchor;
                ui().touch_down(stick_finger, stick_anchor_);
            }
        } else {
            // Measured from the anchor, not from the last position, so holding a direction keeps
            // the finger still. At 720 pixels high, a full push is 72 pixels. An unchanged target
            // sends no move.
            const Vec2 target = stick_anchor_ + dir * (static_cast<float>(pixel_h_) / 10.0f);
            if (target != stick_at_) {
                stick_at_ = target;
                ui().touch_move(stick_finger, stick_at_);
            }
        }
    } else if (stick_down_) {
        stick_down_ = false;
        // Lifts at the last point sent, so the release adds no movement of its own.
        ui().touch_up(stick_finger, stick_at_);
    }

    if (right_stick_ != Vec2(0, 0)) {
        // If the mouse holds the finger, the stick waits; once the mouse lets go, the next update
        // puts the finger down for a stick that is still pushed.
        if (!camera_down_) {
            if (auto centre = centre_of(targets_.camera_area)) {
                camera_down_ = true;
                camera_by_mouse_ = false;
                camera_at_ = *centre;
                ui().touch_down(camera_finger, camera_at_);
            }
        } else if (!camera_by_mouse_) {
            // Unlike the left stick, this adds up over time, scaled by elapsed seconds so the
            // speed doesn't depend on the frame rate. At 1280 pixels wide, a full push for 0.016 s
            // moves 10.24 pixels.
            camera_at_ += right_stick_ * static_cast<float>(pixel_w_ * 0.5 * real_seconds);
            ui().touch_move(camera_finger, camera_at_);
        }
    } else if (camera_down_ && !camera_by_mouse_) {
        camera_down_ = false;
        ui().touch_up(camera_finger, camera_at_);
    }
}

}  // namespace viza

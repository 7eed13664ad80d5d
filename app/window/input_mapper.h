#pragma once

#include <SDL2/SDL.h>

#include <map>
#include <optional>
#include <string>

#include "app/touch/touch_gestures.h"
#include "engine/math/math.h"
#include "game/common/hud_paths.h"

namespace viza {

class Engine;

// Where the school's HUD takes its touches, by object path (the HUD table's). A key or stick
// whose target cannot be tapped now (another scene, a hidden HUD, a disabled button: see
// touch_target) does nothing.
struct TouchTargets {
    std::string stick_area{hud::stick};
    std::string stick_rest{hud::stick_ring};  // where a virtual thumb lands, when shown
    std::string camera_area{hud::view_area};
    std::string attack{hud::attack_button};
    std::string action{hud::action_button};
    std::string pause{hud::pause_button};
};

// Turns the window's SDL events into the engine's touch events and nothing else, so the game
// sees what a phone would give it. Pixels are the drawable's, origin bottom-left, y up.
// - Mouse: the left button is finger 0.
// - Touch screen: every finger, each SDL finger id mapped to the smallest free id from 1 while
//   it is down (SDL's mouse events synthesised from touches are ignored).
// - WASD or the arrow keys, and a game controller's left stick: a virtual finger goes down on
//   the stick's rest spot and is moved towards the pushed direction (a tenth of the screen
//   height at full push); it lifts when nothing is pushed.
// - Right mouse button: a virtual finger on the camera area's centre, moved with the mouse.
//   The controller's right stick drags the same finger (half the screen width per second).
// - Space and the controller's A: a tap on the attack button (down with the key, up with it);
//   E (and the controller's X): the action button; Escape (and Start): the pause button.
// Key repeats are ignored. Controllers are opened as they are plugged in.
class InputMapper {
public:
    static constexpr int mouse_finger = 0;
    static constexpr int stick_finger = 20;
    static constexpr int camera_finger = 21;
    static constexpr int attack_finger = 22;
    static constexpr int action_finger = 23;
    static constexpr int pause_finger = 24;

    explicit InputMapper(Engine& engine, TouchTargets targets = {});
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // The window's size in SDL window units and its drawable size in pixels (they differ on
    // high-density screens).
    void set_sizes(int window_width, int window_height, int pixel_width, int pixel_height);
    void handle(const SDL_Event& event);
    // Once a frame, before the engine's frame: moves the virtual fingers of held keys and sticks
    // by `real_seconds` of motion.
    void update(double real_seconds);

    // The direction the keys and the left stick push now (length 0 to 1, y up).
    Vec2 stick_direction() const;
    int open_controllers() const { return static_cast<int>(controllers_.size()); }

private:
    Vec2 window_to_pixels(float x, float y) const;
    std::optional<Vec2> target_point(const std::string& path);
    std::optional<Vec2> stick_press();
    void tap(int finger, const std::string& target, bool down);
    void key(SDL_Keycode key, bool down);
    int finger_id(SDL_FingerID id, bool allocate);
    // handle's stages, one a kind of event.
    void mouse_button(const SDL_MouseButtonEvent& e, bool down);
    void mouse_motion(const SDL_MouseMotionEvent& e);
    void finger(const SDL_TouchFingerEvent& e, Uint32 type);
    void controller_added(const SDL_ControllerDeviceEvent& e);
    void controller_removed(const SDL_ControllerDeviceEvent& e);
    void controller_axis(const SDL_ControllerAxisEvent& e);
    void controller_button(const SDL_ControllerButtonEvent& e, bool down);
    void move_stick_finger();
    void move_camera_finger(double real_seconds);

    Engine& engine_;
    TouchGestures touches_;  // no steps: events reach the game at its next frame
    TouchTargets targets_;
    int window_w_ = 0, window_h_ = 0, pixel_w_ = 0, pixel_h_ = 0;
    bool left_ = false, right_ = false, up_ = false, down_ = false;
    Vec2 left_stick_{0, 0}, right_stick_{0, 0};
    bool stick_down_ = false;
    Vec2 stick_anchor_{0, 0};
    Vec2 stick_at_{0, 0};
    bool camera_down_ = false;
    bool camera_by_mouse_ = false;
    Vec2 camera_at_{0, 0};
    std::map<int, Vec2> taps_;  // finger -> where it went down
    std::map<SDL_FingerID, int> fingers_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace viza

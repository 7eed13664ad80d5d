#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/math/math.h"

namespace viza {

class Engine;
class Widget;
struct TouchEvent;

// Where a finger aims when it taps the object at `path`. The one rule, for the bot, the scenario
// steps, the window's keys and the tests alike:
// - the object at `path` (Engine::find_path: a full path from a scene root), active in the
//   hierarchy;
// - its first widget that takes touches now (Widget::accepts_touches: touchable, and enabled for
//   a button);
// - visible, with a rectangle on the screen that is not empty;
// - the point is that rectangle's centre, in screen pixels (origin bottom-left).
// When one of them fails there is no target, and `error` says which, in one line naming the path.
// Where the finger then lands is the UI system's routing, as for a player: a widget in front of
// the target, or a dialog that blocks it, takes the touch instead. `lands_on` says which widget
// that is now (UiSystem::widget_at), for callers that must reach the target itself.
struct TouchTarget {
    Widget* widget = nullptr;
    Vec2 point{0, 0};
    Widget* lands_on = nullptr;
    std::string error;
    explicit operator bool() const { return widget != nullptr; }
    bool lands() const { return widget && lands_on == widget; }
};
TouchTarget touch_target(Engine& engine, std::string_view path);

// Touch gestures as a finger makes them, fed to the engine's UiSystem: how the bot, the scenario
// steps, replays, the window's input and the game's tests make touches (the UI system's own
// tests feed it directly, to pin its routing).
//
// `step` runs between the events of a gesture, so each event is delivered before the next one is
// fed: a frame of the game for the bot and the scenarios, or just the delivery of the queued
// events (UiSystem::deliver_queued) for a test that keeps time still. An empty `step` feeds a
// gesture's events all at once (they are delivered in order at the next frame). A step may throw
// (the bot stops when the game quits); the gesture then ends where it was, its finger left down.
//
// Fingers: any id of 0 or more; a gesture's finger should not be down already (a second down
// for a finger ends its first touch, see UiSystem).
class TouchGestures {
public:
    explicit TouchGestures(Engine& engine, std::function<void()> step = {});

    // Single events, for a finger that stays down across frames (a held stick) and for input that
    // comes event by event (the window's keys, a scenario's `touch` step).
    void down(int finger, Vec2 at);
    void move(int finger, Vec2 to);
    void up(int finger, Vec2 at);
    // One event as a recording or a scenario's `touch` step holds it.
    void touch(const TouchEvent& event);
    // Runs `step` once (nothing when there is none).
    void step();

    // Where a tap may land: wherever the UI routes it (a dialog in front takes it, as a player's
    // finger would find), or only on the target itself.
    enum class Landing { anywhere, on_target };
    // Taps the object at `path` where touch_target aims: down, a step, up, a step. Returns "" or,
    // touching nothing, the target's error (with `on_target`, also when the tap would land on
    // another widget: one line naming both).
    std::string tap(std::string_view path, int finger = 0, Landing landing = Landing::anywhere);
    // The same at a point.
    void tap_at(Vec2 at, int finger = 0);
    // Down at `from`, a step; `moves` moves along the straight line to `from + by` (the i-th at
    // `from + by * i / moves`), a step after each; `hold` more steps there; up there, a step.
    // `moves` below 1 counts as 1.
    void drag(int finger, Vec2 from, Vec2 by, int moves, int hold = 0);
    // Down at `at`, `steps` steps, up, a step.
    void hold(int finger, Vec2 at, int steps);

private:
    Engine& engine_;
    std::function<void()> step_;
};

}  // namespace viza

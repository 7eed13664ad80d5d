#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/service.h"
#include "engine/math/math.h"
#include "engine/ui/widget.h"

namespace viza {

class Engine;

enum class TouchPhase { down, move, up };

// One touch event as a front end (window, test, autoplay bot) reports it. `id` tells fingers
// apart and is 0 or more (-1 is the usual "no touch" of a caller, never a finger); `position` is
// in screen pixels (origin bottom-left, y up, see widget.h) and must be finite.
struct TouchEvent {
    int id = 0;
    TouchPhase phase = TouchPhase::down;
    Vec2 position{0, 0};
};

// The touch being delivered, for handlers that need more than the hook's arguments.
struct UiTouch {
    int id = 0;
    TouchPhase phase = TouchPhase::down;
    Vec2 position{0, 0};  // pixels, now
    Vec2 delta{0, 0};     // pixels moved since the touch's last event (0 on down and up)
};

// One widget for the renderer: what to draw where, in drawing order (back to front).
struct UiDrawItem {
    Widget* widget = nullptr;
    UiRect screen_rect;  // pixels
    Color color;         // the widget's colour with its final alpha
};

// Touch routing for the HUD and menus. One per engine, added on first use by UiSystem::of.
//
// Queueing: touch events fed at any time wait in order and are delivered at the start of the
// next frame (Service::frame_start, before fixed steps and updates); events fed while a frame's
// events are being delivered wait for the frame after. deliver_queued() delivers at once.
//
// Routing, per finger, every finger on its own:
// - down: the touch lands on the topmost widget under it that accepts touches (highest depth;
//   at equal depth the later in hierarchy order) among the widgets of every loaded scene whose
//   objects are active in the hierarchy. Widgets with an empty rectangle are never hit. The
//   widget's object hears on_press(true). A touch over no such widget lands nowhere, and its
//   moves and release reach nobody. A down for an id that is already down first ends the old
//   touch (on_press(false), no click).
//   While a blocking widget is visible (the frontmost one, by the drawing order, when there are
//   several), only the widgets of its object and of the objects below it can be hit, and a
//   touch that hits none of them lands on the blocking widget itself, wherever on the screen it
//   is: nothing beneath a dialog reacts, its own buttons do.
// - move: the pressed widget's object hears on_drag(delta in pixels), on every move, wherever the
//   touch is and even if the widget was hidden meanwhile.
// - up: the pressed widget's object hears on_press(false), even if the widget was hidden, then
//   on_click() when the topmost widget under the release point is the one that was pressed.
// - move and up for an id that is not down are ignored. A pressed widget that was destroyed
//   hears nothing more.
// See UiEventHandler for who on the object hears the hooks.
//
// Bad events never get in: an event with a negative id or a non-finite position is dropped when
// it is fed, with one error line each, so a broken front end cannot turn into NaN drags and
// rotations further on.
//
// Not thread-safe: feed touches on the main thread, between or inside frames.
class UiSystem : public Service {
public:
    explicit UiSystem(Engine& engine);
    // The engine's UiSystem; std::logic_error when the engine was built without one.
    static UiSystem& of(Engine& engine);

    void feed(const TouchEvent& event);
    void touch_down(int id, Vec2 pixels) { feed({id, TouchPhase::down, pixels}); }
    void touch_move(int id, Vec2 pixels) { feed({id, TouchPhase::move, pixels}); }
    void touch_up(int id, Vec2 pixels) { feed({id, TouchPhase::up, pixels}); }
    std::size_t queued() const { return queue_.size(); }
    // Delivers every queued event now, in order (the frame calls it).
    void deliver_queued();
    // Sees every event as it is taken from the queue for delivery (a run recorder writes them
    // down). One observer; an empty function removes it.
    void set_delivery_observer(std::function<void(const TouchEvent&)> fn) {
        observer_ = std::move(fn);
    }

    // While an event is delivered: the touch, and the widget it pressed. nullptr otherwise.
    const UiTouch* current_touch() const { return delivering_touch_ ? &current_ : nullptr; }
    Widget* current_widget() const { return current_widget_.get(); }

    // The widget a touch going down at `pixels` would land on, or nullptr.
    Widget* widget_at(Vec2 pixels);
    // The frontmost visible blocking widget, or nullptr when none is shown.
    Widget* blocking_widget();

    // The safe area: insets in pixels from each screen edge that anchored widgets keep out of (a
    // phone's notch or rounded corners). Zero unless set; the desktop leaves it so.
    const UiInsets& safe_area() const { return safe_area_; }
    void set_safe_area(const UiInsets& insets) { safe_area_ = insets; }
    // The widget touch `id` pressed (nullptr when it is not down, landed nowhere, or its widget
    // was destroyed).
    Widget* pressed_by(int id) const;
    // Fingers down now (delivered downs without their up).
    int touch_count() const { return static_cast<int>(touches_.size()); }

    // Every visible widget of the loaded scenes in drawing order (back to front: depth, then
    // hierarchy order) with its screen rectangle and colour.
    std::vector<UiDrawItem> draw_list();

    void frame_start() override { deliver_queued(); }

private:
    enum class Kind { other, widget, root };
    // Visits the widgets under `go` (objects active in the hierarchy only) in hierarchy order,
    // with the matrix from each widget's units to HUD units, its rectangle in its own units and
    // its final alpha. Carrying the matrix and the layout down the tree keeps a pass linear in
    // the size of the scene.
    template <class F>
    void visit(GameObject& go, const glm::mat4& parent, const UiLayout& layout, float parent_alpha,
               F& fn);
    template <class F>
    void visit_all(F&& fn);
    Kind kind_of(const Component& c);

    struct TouchState {
        Ref<Widget> pressed;
        Vec2 position{0, 0};
    };
    void handle(const TouchEvent& e);
    void release(int id, TouchState& state, Vec2 position, bool may_click);
    template <class Hook>
    void deliver(Widget& widget, const UiTouch& touch, const char* hook_name, Hook&& hook);

    Engine& engine_;
    std::vector<TouchEvent> queue_;
    std::function<void(const TouchEvent&)> observer_;
    std::unordered_map<int, TouchState> touches_;
    bool delivering_queue_ = false;
    bool delivering_touch_ = false;
    UiTouch current_;
    Ref<Widget> current_widget_;
    UiInsets safe_area_;
    std::vector<Widget*> hits_;  // widget_at's scratch list, kept for its storage
    std::unordered_map<const TypeInfoBase*, Kind> kinds_;
    const TypeInfoBase* last_info_ = nullptr;  // neighbours in a HUD are mostly of one type
    Kind last_kind_ = Kind::other;
};

}  // namespace viza

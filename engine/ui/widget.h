#pragma once

#include <glm/mat4x4.hpp>

#include "engine/core/component.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

// --- coordinates ------------------------------------------------------------------------------
//
// Screen pixels: origin at the bottom-left corner of the screen, x to the right, y up. A front
// end whose window counts rows from the top flips y before feeding touches (y = height - row).
//
// HUD units: the local space of a UIRoot. Origin at the screen centre, x to the right, y up, and
// `hud_height` units to the full screen height whatever the screen's pixel size (the width in
// units follows the aspect ratio). A widget's position is its transform's local position (x, y)
// in its parent's units; scale and rotation of the objects between the widget and its UIRoot
// apply. A widget with no UIRoot above it is placed as if its scene root carried one.

inline constexpr float hud_height = 1500.0f;

// An axis-aligned rectangle, `min` the lower-left corner. Empty when either extent is not
// positive; an empty rectangle contains no point. The lower and left edges are inside, the upper
// and right ones outside, so rectangles that tile the screen never both claim a point.
struct UiRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool empty() const { return !(max.x > min.x && max.y > min.y); }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
    }
};

// (p - screen / 2) * hud_height / screen height. A screen without height (or width) maps every
// point to the origin, and hud_to_screen maps everything to (0, 0).
Vec2 screen_to_hud(Vec2 pixels, int screen_width, int screen_height);
Vec2 hud_to_screen(Vec2 hud, int screen_width, int screen_height);
UiRect hud_to_screen(const UiRect& hud, int screen_width, int screen_height);

// --- touch events -----------------------------------------------------------------------------

// What a widget's object hears from the touch that pressed on it (see UiSystem for the rules).
// A component gets these by deriving from it beside its own base:
//
//   class Joystick : public Behaviour, public UiEventHandler {
//       void on_press(bool pressed) override;
//       void on_drag(Vec2 delta) override;
//   };
//
// Every component on the pressed widget's object that derives from UiEventHandler hears the
// events, in component order; behaviours only while enabled. During a hook,
// UiSystem::of(engine()).current_touch() gives the touch's id and screen position, and
// current_widget() the widget it pressed. An exception escaping a hook is logged with the object
// and the hook, and delivery goes on.
class UiEventHandler {
public:
    virtual ~UiEventHandler() = default;

protected:
    friend class UiSystem;
    // true when the touch went down on the widget, false when it went up (wherever it is).
    virtual void on_press(bool pressed) { (void)pressed; }
    // Every move of the pressing touch: how far it moved since its last event, in pixels.
    virtual void on_drag(Vec2 delta) { (void)delta; }
    // The touch went up over the widget it went down on (after on_press(false)).
    virtual void on_click() {}
};

// --- widgets ----------------------------------------------------------------------------------

// A rectangle of the HUD. The object's transform places the widget's pivot; `size` extends
// around it: pivot (0, 0) puts the rectangle's lower-left corner at the position, (0.5, 0.5) (the
// default) its centre. Widgets carry what a renderer needs (rectangle, depth, colour, alpha,
// visibility) and draw nothing themselves.
//
// Depth orders widgets: a higher depth is in front; at equal depth the one later in hierarchy
// order is in front. A widget is shown and can be touched only while its object is active in the
// hierarchy; it has no switch of its own. Registered as "UIWidget": a plain rectangle, for touch
// areas (a joystick pad, a camera drag area) and for groups that fade their children.
//
// Scene-data fields: "size" [w, h] (HUD units, negative extents count as 0), "pivot" [x, y],
// "depth" (int), "color" [r, g, b(, a)], "alpha" (0 to 1, multiplies the alpha of this widget and
// every widget below its object), "touchable" (bool).
class Widget : public Component {
public:
    static void describe(TypeInfo<Widget>& t) { describe_widget(t); }

    Vec2 size() const;
    void set_size(Vec2 size) { size_ = size; }
    Vec2 pivot() const { return pivot_; }
    void set_pivot(Vec2 pivot) { pivot_ = pivot; }
    int depth() const { return depth_; }
    void set_depth(int depth) { depth_ = depth; }
    Color color() const { return color_; }
    void set_color(Color color) { color_ = color; }
    // Clamped to 0..1; a value that is not a number counts as 0.
    float alpha() const;
    void set_alpha(float alpha) { alpha_ = alpha; }
    bool is_touchable() const { return touchable_; }
    void set_touchable(bool on) { touchable_ = on; }
    // Whether a touch going down may land on it. Plain widgets: touchable. Buttons also need
    // their enabled (interactable) flag.
    virtual bool accepts_touches() const { return touchable_; }

    // The transform's local (x, y), in the parent's HUD units.
    Vec2 position() const;
    void set_position(Vec2 hud);

    // The rectangle in the widget's own units, pivot at the origin.
    UiRect local_rect() const;
    // In the HUD units of the UIRoot above (the bounding box if something between rotates it).
    UiRect hud_rect() const;
    // In pixels of the engine's current screen (Application::screen_width/height).
    UiRect screen_rect() const;
    // This widget's alpha times that of every widget on the objects above it.
    float final_alpha() const;
    // `color` with its alpha multiplied by final_alpha(): what the renderer draws.
    Color final_color() const;
    // Active in the hierarchy and not being destroyed.
    bool is_visible() const;

    // The local matrix of a transform (translation, rotation, scale).
    static glm::mat4 local_matrix(const Transform& t);
    // From this widget's units to its UIRoot's (HUD) units.
    glm::mat4 hud_matrix() const;
    // The bounding box of local_rect() carried by `m`.
    UiRect rect_through(const glm::mat4& m) const;

protected:
    template <class T>
    static void describe_widget(TypeInfo<T>& t) {
        t.field("size", &Widget::size_)
            .field("pivot", &Widget::pivot_)
            .field("depth", &Widget::depth_)
            .field("color", &Widget::color_)
            .field("alpha", &Widget::alpha_)
            .field("touchable", &Widget::touchable_);
    }
    // Visual widgets (labels, sprites, bars) start untouchable, so they never swallow a touch
    // meant for what lies beneath; buttons and plain widgets start touchable.
    bool touchable_ = true;

private:
    Vec2 size_{0, 0};
    Vec2 pivot_{0.5f, 0.5f};
    int depth_ = 0;
    Color color_;
    float alpha_ = 1.0f;
};

// Marks the top of a HUD: its object's local space is HUD units (see above), whatever its own
// transform says. Registered as "UIRoot"; no fields.
class UIRoot : public Component {
public:
    // A screen point of the engine's current screen in HUD units.
    Vec2 screen_to_hud(Vec2 pixels) const;
    Vec2 hud_to_screen(Vec2 hud) const;
};

}  // namespace viza

#pragma once

#include <cstddef>
#include <glm/mat4x4.hpp>
#include <span>

#include "engine/core/component.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/ui/anchor.h"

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

// An object's layout for the objects below it (see Widget, "Layout"): its layout rectangle in
// its own units, and the same less the safe area (they differ only for the screen and groups
// that pass the screen on).
struct UiLayout {
    UiRect rect;
    UiRect safe;
    UiRect screen;  // the whole screen in the object's units, for "screen" anchors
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
// every widget below its object), "touchable" (bool), "anchor" (see UiAnchor), "safeArea"
// (bool, default true), "blocking" (bool).
//
// Layout. With an anchor, the widget's object is placed in its parent's layout rectangle rather
// than at its parent's origin (place_widget in anchor.h is the arithmetic), and a stretching
// anchor sizes the widget too. An object's layout rectangle, for the objects below it:
// - a UIRoot's (and a scene root's without one): the screen in HUD units; widgets anchored
//   directly to it keep out of the safe-area insets (UiSystem::set_safe_area) unless their
//   "safeArea" is false (backgrounds, dimmers and touch areas that must reach the screen's edge);
// - an object with a widget of non-empty size: that widget's rectangle (the first such widget);
// - any other object (a group): its parent's rectangle, moved and scaled into the group's units
//   (a group that rotates passes it on through its translation and scale only).
// The object's anchor is that of its first widget with one set. Positions stay offsets: code that
// moves a widget sets its transform's local position as before, counted from the anchor.
//
// Blocking: a visible blocking widget (a dialog, a game-over panel) takes every touch on the
// screen while it is shown; only the widgets of its own object and the objects below it can be
// touched meanwhile (see UiSystem).
class Widget : public Component {
public:
    static void describe(TypeInfo<Widget>& t) { describe_widget(t); }

    // The size laid out: the "size" field, or for an axis that the anchor stretches, the anchor
    // span plus that field (see UiAnchor).
    Vec2 size() const;
    void set_size(Vec2 size) { size_ = size; }
    const UiAnchor& anchor() const { return anchor_; }
    void set_anchor(const UiAnchor& anchor) { anchor_ = anchor; }
    bool keeps_safe_area() const { return safe_area_; }
    void set_keeps_safe_area(bool on) { safe_area_ = on; }
    bool is_blocking() const { return blocking_; }
    void set_blocking(bool on) { blocking_ = on; }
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

    // The local matrix of a transform (translation, rotation, scale), anchors not applied.
    static glm::mat4 local_matrix(const Transform& t);
    // From this widget's units to its UIRoot's (HUD) units, anchors applied.
    glm::mat4 hud_matrix() const;
    // The bounding box of local_rect() carried by `m`.
    UiRect rect_through(const glm::mat4& m) const;
    // The same for a local rectangle already known (a layout pass that resolved it).
    static UiRect rect_through(const glm::mat4& m, const UiRect& local);
    // The rectangle in the widget's own units when its parent's layout is `parent`.
    UiRect local_rect_in(const UiLayout& parent) const;

protected:
    template <class T>
    static void describe_widget(TypeInfo<T>& t) {
        t.field("size", &Widget::size_)
            .field("pivot", &Widget::pivot_)
            .field("depth", &Widget::depth_)
            .field("color", &Widget::color_)
            .field("alpha", &Widget::alpha_)
            .field("touchable", &Widget::touchable_)
            .field("anchor", &Widget::anchor_)
            .field("safeArea", &Widget::safe_area_)
            .field("blocking", &Widget::blocking_);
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
    UiAnchor anchor_;
    bool safe_area_ = true;
    bool blocking_ = false;
};

// The screen's layout for the engine's current screen and safe area.
UiLayout screen_layout(Engine& engine);

// One object's step down a HUD: the local matrix of `go` with its anchor resolved in `parent`
// (its parent's layout), and, in `own`, the layout it gives the objects below it (left as it
// was for an object without children).
glm::mat4 layout_object(const GameObject& go, const UiLayout& parent, UiLayout& own);
// The same for an object's widgets already known, in component order (a pass over the HUD that
// told them apart once per type). Widgets past max_widgets_per_object on one object are not
// looked at for its layout.
inline constexpr std::size_t max_widgets_per_object = 8;
glm::mat4 layout_widgets(const Transform& t, std::span<const Widget* const> widgets,
                         const UiLayout& parent, UiLayout& own);
// A group's layout: `parent` moved by -translation and divided by `scale` (a scale of 0 leaves an
// empty layout).
UiLayout carry_layout(const UiLayout& parent, Vec2 translation, Vec2 scale);

// Marks the top of a HUD: its object's local space is HUD units (see above), whatever its own
// transform says. Registered as "UIRoot"; no fields.
class UIRoot : public Component {
public:
    // A screen point of the engine's current screen in HUD units.
    Vec2 screen_to_hud(Vec2 pixels) const;
    Vec2 hud_to_screen(Vec2 hud) const;
};

}  // namespace viza

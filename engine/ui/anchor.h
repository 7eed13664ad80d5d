#pragma once

#include <string>
#include <string_view>

#include "engine/core/field_traits.h"
#include "engine/math/math.h"

namespace viza {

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

// Where a widget hangs in its parent's layout rectangle (see Widget for which rectangle that is).
// `min` and `max` are points of that rectangle in shares of its size: (0, 0) its lower-left
// corner, (1, 1) its upper-right one. Equal on an axis, the widget keeps its own size there and
// its position counts from that point; apart, the widget stretches between them and its size on
// that axis is the distance between the two points plus the size field (so a size of -40 leaves
// 20 units free at either side).
//
// Unset (the default), a widget is placed as before anchors existed: its position counts from
// its parent's origin and its size is its own. Under a UIRoot that origin is the screen centre,
// so "center" and unset agree there.
//
// Scene data, field "anchor": a name, a point [x, y], or a pair [[x0, y0], [x1, y1]]:
//
//   name               min        max        name               min        max
//   "center"           (.5, .5)   (.5, .5)   "stretch"          (0, 0)     (1, 1)
//   "top"              (.5, 1)    (.5, 1)    "stretch_top"      (0, 1)     (1, 1)
//   "bottom"           (.5, 0)    (.5, 0)    "stretch_bottom"   (0, 0)     (1, 0)
//   "left"             (0, .5)    (0, .5)    "stretch_left"     (0, 0)     (0, 1)
//   "right"            (1, .5)    (1, .5)    "stretch_right"    (1, 0)     (1, 1)
//   "top_left"         (0, 1)     (0, 1)     "stretch_middle"   (0, .5)    (1, .5)
//   "top_right"        (1, 1)     (1, 1)     "left_half"        (0, 0)     (.5, 1)
//   "bottom_left"      (0, 0)     (0, 0)     "right_half"       (.5, 0)    (1, 1)
//   "bottom_right"     (1, 0)     (1, 0)     "screen"           (0, 0)     (1, 1)
//
// "screen" stretches over the whole screen whatever the parent (a dimmer behind a dialog that
// hangs below the dialog's box): its shares count in the screen's rectangle, carried into the
// parent's units, instead of the parent's layout rectangle.
//
// Shares outside 0..1 are allowed (a point beyond an edge); a max below its min on an axis, or a
// share that is not finite, is refused when the scene is read.
struct UiAnchor {
    bool set = false;
    Vec2 min{0.5f, 0.5f};
    Vec2 max{0.5f, 0.5f};
    bool to_screen = false;  // shares of the screen, not of the parent

    bool stretches_x() const { return set && max.x != min.x; }
    bool stretches_y() const { return set && max.y != min.y; }

    // The named anchor, or an unset one when `name` is none of the table's.
    static UiAnchor named(std::string_view name);
    // An anchor at one point of the parent.
    static UiAnchor at(Vec2 share) { return {true, share, share, false}; }
    static UiAnchor between(Vec2 min, Vec2 max) { return {true, min, max, false}; }
};

// A widget's place in its parent's units once its anchor is resolved: where its pivot goes (x, y
// of its transform's translation) and its size.
struct UiPlacement {
    Vec2 pivot_at{0, 0};
    Vec2 size{0, 0};
};

// The anchor arithmetic, for one widget. `parent` is the parent's layout rectangle in the
// parent's units, `size` and `pivot` the widget's fields, `position` its transform's local x, y.
// Unset anchor: the pivot goes to `position` and the size is `size`. Set: per axis, the anchor
// span runs from parent.min + min x parent.size to parent.min + max x parent.size; the pivot goes
// to the point of that span at the pivot's share, plus `position`; the size is `size` on an
// axis that does not stretch and span + `size` on one that does. A stretched size below 0 reads
// as 0 (as any negative size does).
UiPlacement place_widget(const UiAnchor& anchor, const UiRect& parent, Vec2 size, Vec2 pivot,
                         Vec2 position);

// A phone's notch and rounded corners, in screen pixels from each edge. Widgets anchored to a
// UIRoot keep out of them unless they ask for the whole screen (Widget's "safeArea": false).
struct UiInsets {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;

    bool operator==(const UiInsets&) const = default;
};

// The screen in HUD units (origin at its centre, hud_height units high), less `insets` (pixels)
// when they are given. Insets that are negative or not finite count as 0; insets that meet
// leave an empty rectangle at the point where they meet. A screen without a size gives an empty
// rectangle at the origin.
UiRect screen_layout_rect(int screen_width, int screen_height, const UiInsets& insets = {});

template <>
struct FieldTraits<UiAnchor> {
    static constexpr const char* kind = "anchor";
    static void read(const Json& j, UiAnchor& v, GameObject& owner, RefResolver& refs);
    static Json write(const UiAnchor& v);
    static void copy(const UiAnchor& s, UiAnchor& d, const CloneMap&) { d = s; }
};

}  // namespace viza

#include "engine/ui/anchor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ui/widget.h"

namespace viza {

namespace {

struct NamedAnchor {
    const char* name;
    Vec2 min;
    Vec2 max;
};

constexpr NamedAnchor named_anchors[] = {
    {"center", {0.5f, 0.5f}, {0.5f, 0.5f}},
    {"top", {0.5f, 1}, {0.5f, 1}},
    {"bottom", {0.5f, 0}, {0.5f, 0}},
    {"left", {0, 0.5f}, {0, 0.5f}},
    {"right", {1, 0.5f}, {1, 0.5f}},
    {"top_left", {0, 1}, {0, 1}},
    {"top_right", {1, 1}, {1, 1}},
    {"bottom_left", {0, 0}, {0, 0}},
    {"bottom_right", {1, 0}, {1, 0}},
    {"stretch", {0, 0}, {1, 1}},
    {"stretch_top", {0, 1}, {1, 1}},
    {"stretch_bottom", {0, 0}, {1, 0}},
    {"stretch_left", {0, 0}, {0, 1}},
    {"stretch_right", {1, 0}, {1, 1}},
    {"stretch_middle", {0, 0.5f}, {1, 0.5f}},
    {"left_half", {0, 0}, {0.5f, 1}},
    {"right_half", {0.5f, 0}, {1, 1}},
};

float placed(float anchor_min, float anchor_max, float parent_min, float parent_size, float size,
             float pivot, float position, float& out_size) {
    const float lo = parent_min + anchor_min * parent_size;
    const float hi = parent_min + anchor_max * parent_size;
    out_size = anchor_max != anchor_min ? std::max(0.0f, hi - lo + size) : size;
    return lo + (hi - lo) * pivot + position;
}

float inset(float px) {
    return std::isfinite(px) && px > 0 ? px : 0.0f;
}

Vec2 share_pair(const Json& j) {
    Vec2 v;
    field_detail::read_floats<2>(j, &v.x, "an anchor point [x, y]");
    return v;
}

}  // namespace

UiAnchor UiAnchor::named(std::string_view name) {
    if (name == "screen") {
        return {true, {0, 0}, {1, 1}, true};
    }
    for (const NamedAnchor& a : named_anchors) {
        if (name == a.name) {
            return between(a.min, a.max);
        }
    }
    return {};
}

UiPlacement place_widget(const UiAnchor& anchor, const UiRect& parent, Vec2 size, Vec2 pivot,
                         Vec2 position) {
    if (!anchor.set) {
        return {position, size};
    }
    UiPlacement p;
    const Vec2 extent = parent.size();
    p.pivot_at.x = placed(anchor.min.x, anchor.max.x, parent.min.x, extent.x, size.x, pivot.x,
                          position.x, p.size.x);
    p.pivot_at.y = placed(anchor.min.y, anchor.max.y, parent.min.y, extent.y, size.y, pivot.y,
                          position.y, p.size.y);
    return p;
}

UiRect screen_layout_rect(int screen_width, int screen_height, const UiInsets& insets) {
    if (screen_width <= 0 || screen_height <= 0) {
        return {};
    }
    const float units = hud_height / static_cast<float>(screen_height);
    const Vec2 half(0.5f * hud_height * static_cast<float>(screen_width) / screen_height,
                    0.5f * hud_height);
    UiRect r{-half, half};
    r.min += Vec2(inset(insets.left), inset(insets.bottom)) * units;
    r.max -= Vec2(inset(insets.right), inset(insets.top)) * units;
    // Insets that cross leave the point where they meet, not a rectangle turned inside out.
    if (r.min.x > r.max.x) {
        r.min.x = r.max.x = 0.5f * (r.min.x + r.max.x);
    }
    if (r.min.y > r.max.y) {
        r.min.y = r.max.y = 0.5f * (r.min.y + r.max.y);
    }
    return r;
}

void FieldTraits<UiAnchor>::read(const Json& j, UiAnchor& v, GameObject&, RefResolver&) {
    UiAnchor a;
    if (j.is_null()) {
        v = a;  // unset, as written back for a widget without an anchor
        return;
    }
    if (j.is_string()) {
        a = UiAnchor::named(j.get<std::string>());
        if (!a.set) {
            std::string names = "screen";
            for (const NamedAnchor& n : named_anchors) {
                names += ", ";
                names += n.name;
            }
            throw FieldError("unknown anchor " + j.dump() + " (known: " + names + ")");
        }
    } else if (j.is_array() && j.size() == 2 && j[0].is_array()) {
        a = UiAnchor::between(share_pair(j[0]), share_pair(j[1]));
    } else if (j.is_array()) {
        a = UiAnchor::at(share_pair(j));
    } else {
        throw FieldError("expected an anchor: a name, [x, y] or [[x0, y0], [x1, y1]], got " +
                         j.dump());
    }
    if (a.max.x < a.min.x || a.max.y < a.min.y) {
        throw FieldError("anchor " + j.dump() + " has a max below its min");
    }
    v = a;
}

Json FieldTraits<UiAnchor>::write(const UiAnchor& v) {
    if (!v.set) {
        return nullptr;
    }
    if (v.to_screen) {
        return "screen";
    }
    for (const NamedAnchor& n : named_anchors) {
        if (n.min == v.min && n.max == v.max) {
            return n.name;
        }
    }
    if (v.min == v.max) {
        return Json::array({v.min.x, v.min.y});
    }
    return Json::array({Json::array({v.min.x, v.min.y}), Json::array({v.max.x, v.max.y})});
}

}  // namespace viza

/*
 * Computes where a widget lies and how opaque it is. A rectangle starts in the widget's own units,
 * is carried by a matrix into HUD units and is then scaled to pixels. hud_rect and final_alpha
 * climb the parents on every call, while UiSystem carries the same values down the tree and shares
 * local_matrix and rect_through.
 */
#include "engine/ui/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/application.h"

namespace viza {

namespace {
bool usable_screen(int w, int h) {
    return w > 0 && h > 0;
}
}  // namespace

// Both axes use the height's scale, so shapes keep their proportions. On a 1000 x 500 screen the
// factor is 3, and the top-right corner (1000, 500) becomes (1500, 750).
Vec2 screen_to_hud(Vec2 pixels, int screen_width, int screen_height) {
    if (!usable_screen(screen_width, screen_height)) {
        return {0, 0};
    }
    const Vec2 half(screen_width * 0.5f, screen_height * 0.5f);
    return (pixels - half) * (hud_height / static_cast<float>(screen_height));
}

Vec2 hud_to_screen(Vec2 hud, int screen_width, int screen_height) {
    if (!usable_screen(screen_width, screen_height)) {
        return {0, 0};
    }
    const Vec2 half(screen_width * 0.5f, screen_height * 0.5f);
    return hud * (static_cast<float>(screen_height) / hud_height) + half;
}

UiRect hud_to_screen(const UiRect& hud, int screen_width, int screen_height) {
    return {hud_to_screen(hud.min, screen_width, screen_height),
            hud_to_screen(hud.max, screen_width, screen_height)};
}

Vec2 Widget::size() const {
    // std::max(0, NaN) keeps the 0, so a size that is not a number is empty too.
    return {std::max(0.0f, size_.x), std::max(0.0f, size_.y)};
}

float Widget::alpha() const {
    // std::clamp would pass NaN through, and one NaN would spoil the product for every widget
    // below.
    return std::isnan(alpha_) ? 0.0f : std::clamp(alpha_, 0.0f, 1.0f);
}

Vec2 Widget::position() const {
    Vec3 p = transform().local_position();
    return {p.x, p.y};
}

void Widget::set_position(Vec2 hud) {
    Vec3 p = transform().local_position();
    // Keeps the transform's z, which a 2D position does not carry.
    transform().set_local_position({hud.x, hud.y, p.z});
}

UiRect Widget::local_rect() const {
    const Vec2 s = size();
    // Size (200, 100) with pivot (0.5, 0.5) gives (-100, -50) to (100, 50).
    const Vec2 lo = -pivot_ * s;
    return {lo, lo + s};
}

glm::mat4 Widget::local_matrix(const Transform& t) {
    // T * R * S written out: scaling R's columns and setting the translation column directly is
    // what a pass over a large HUD spends its time on.
    glm::mat4 m = glm::mat4_cast(t.local_rotation());
    const Vec3 s = t.local_scale();
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(t.local_position(), 1.0f);
    return m;
}

glm::mat4 Widget::hud_matrix() const {
    glm::mat4 m(1.0f);
    for (const Transform* t = &transform(); t; t = t->parent()) {
        if (t->game_object().get_component<UIRoot>()) {
            // Stops before multiplying, so the root's own transform never counts. Without a UIRoot
            // the climb multiplies in every ancestor up to the top.
            break;
        }
        // The climb goes from child to parent, so each parent's matrix belongs on the left.
        m = local_matrix(*t) * m;
    }
    return m;
}

UiRect Widget::rect_through(const glm::mat4& m) const {
    const UiRect r = local_rect();
    if (r.empty()) {
        // Nothing to carry: an empty rectangle at the pivot keeps it empty under any matrix.
        const glm::vec4 p = m * glm::vec4(0, 0, 0, 1);
        return {{p.x, p.y}, {p.x, p.y}};
    }
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    // Starts inverted so the first corner sets both bounds. All four corners are needed under
    // rotation: a centred 100 x 20 rectangle turned by 90 degrees becomes 20 x 100.
    UiRect out{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Vec2& c : corners) {
        const glm::vec4 p = m * glm::vec4(c.x, c.y, 0, 1);
        out.min = glm::min(out.min, Vec2(p.x, p.y));
        out.max = glm::max(out.max, Vec2(p.x, p.y));
    }
    return out;
}

UiRect Widget::hud_rect() const {
    return rect_through(hud_matrix());
}

UiRect Widget::screen_rect() const {
    const Application& app = Application::of(engine());
    return hud_to_screen(hud_rect(), app.screen_width(), app.screen_height());
}

float Widget::final_alpha() const {
    float a = alpha();
    // Starts at the parent, so other widgets on this object do not count, and does not stop at a
    // UIRoot; UiSystem::visit follows the same rules.
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        for (const auto& c : t->game_object().components()) {
            if (const auto* w = dynamic_cast<const Widget*>(c.get())) {
                a *= w->alpha();
            }
        }
    }
    return a;
}

Color Widget::final_color() const {
    Color c = color_;
    c.a *= final_alpha();
    return c;
}

bool Widget::is_visible() const {
    const GameObject& go = game_object();
    return go.active_in_hierarchy() && !go.is_destroying();
}

Vec2 UIRoot::screen_to_hud(Vec2 pixels) const {
    const Application& app = Application::of(engine());
    return viza::screen_to_hud(pixels, app.screen_width(), app.screen_height());
}

Vec2 UIRoot::hud_to_screen(Vec2 hud) const {
    const Application& app = Application::of(engine());
    return viza::hud_to_screen(hud, app.screen_width(), app.screen_height());
}

}  // namespace viza

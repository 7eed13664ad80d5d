#include "engine/ui/widget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"

namespace viza {

namespace {
bool usable_screen(int w, int h) {
    return w > 0 && h > 0;
}

bool is_root(const GameObject& go) {
    return go.get_component<UIRoot>() != nullptr;
}

// A group's parent rectangle in the group's own units: undo its translation and scale.
UiRect carried(const UiRect& r, Vec2 translation, Vec2 scale) {
    if (!(std::abs(scale.x) > 1e-12f) || !(std::abs(scale.y) > 1e-12f)) {
        return {};
    }
    const Vec2 a = (r.min - translation) / scale;
    const Vec2 b = (r.max - translation) / scale;
    return {glm::min(a, b), glm::max(a, b)};
}

// The rectangle `w`'s anchor counts in.
const UiRect& anchor_rect(const Widget& w, const UiLayout& parent) {
    if (w.anchor().to_screen) {
        return parent.screen;
    }
    return w.keeps_safe_area() ? parent.safe : parent.rect;
}

// The layout of the object above `t` (the screen when `t` hangs from a UIRoot or is a scene
// root), and the matrix from that object's units to HUD units.
void layout_above(const Transform& t, Engine& engine, glm::mat4& m, UiLayout& layout) {
    const GameObject* chain[64];
    int n = 0;
    bool deep = false;
    if (!is_root(t.game_object())) {
        for (const Transform* p = t.parent(); p && !is_root(p->game_object()); p = p->parent()) {
            if (n == 64) {
                deep = true;
                break;
            }
            chain[n++] = &p->game_object();
        }
    }
    m = glm::mat4(1.0f);
    layout = screen_layout(engine);
    if (deep) {
        // A HUD is a few levels deep; past 64 the objects above are taken as the screen.
        engine.log().error("Widget: \"" + object_path(t.game_object()) +
                           "\" lies more than 64 objects below its UIRoot; laid out against "
                           "the screen");
    }
    for (int i = n - 1; i >= 0; --i) {
        UiLayout own;
        m = m * layout_object(*chain[i], layout, own);
        layout = own;
    }
}
}  // namespace

UiLayout screen_layout(Engine& engine) {
    const Application& app = Application::of(engine);
    const int w = app.screen_width();
    const int h = app.screen_height();
    UiInsets insets;
    if (const UiSystem* ui = engine.service<UiSystem>()) {
        insets = ui->safe_area();
    }
    const UiRect screen = screen_layout_rect(w, h);
    return {screen, screen_layout_rect(w, h, insets), screen};
}

glm::mat4 layout_object(const GameObject& go, const UiLayout& parent, UiLayout& own) {
    const Widget* widgets[max_widgets_per_object];
    std::size_t n = 0;
    for (const auto& c : go.components()) {
        if (const auto* w = dynamic_cast<const Widget*>(c.get()); w && n < max_widgets_per_object) {
            widgets[n++] = w;
        }
    }
    return layout_widgets(go.transform(), {widgets, n}, parent, own);
}

glm::mat4 layout_widgets(const Transform& t, std::span<const Widget* const> widgets,
                         const UiLayout& parent, UiLayout& own) {
    glm::mat4 m = Widget::local_matrix(t);
    for (const Widget* w : widgets) {
        if (w->anchor().set) {
            const Vec3 p = t.local_position();
            const UiPlacement placed =
                place_widget(w->anchor(), anchor_rect(*w, parent), {0, 0}, w->pivot(), {p.x, p.y});
            m[3] = glm::vec4(placed.pivot_at.x, placed.pivot_at.y, p.z, 1.0f);
            break;
        }
    }
    if (t.children().empty()) {
        return m;  // nothing below it asks for its layout
    }
    own = carry_layout(parent, {m[3].x, m[3].y}, {t.local_scale().x, t.local_scale().y});
    for (const Widget* w : widgets) {
        const UiRect r = w->local_rect_in(parent);
        if (!r.empty()) {
            own.rect = own.safe = r;
            break;
        }
    }
    return m;
}

UiLayout carry_layout(const UiLayout& parent, Vec2 translation, Vec2 scale) {
    return {carried(parent.rect, translation, scale), carried(parent.safe, translation, scale),
            carried(parent.screen, translation, scale)};
}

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
    Vec2 s = size_;
    if (anchor_.stretches_x() || anchor_.stretches_y()) {
        glm::mat4 m;
        UiLayout parent;
        layout_above(transform(), engine(), m, parent);
        s = place_widget(anchor_, anchor_rect(*this, parent), size_, pivot_, {0, 0}).size;
    }
    // std::max(0, NaN) keeps the 0, so a size that is not a number is empty too.
    return {std::max(0.0f, s.x), std::max(0.0f, s.y)};
}

UiRect Widget::local_rect_in(const UiLayout& parent) const {
    Vec2 s = size_;
    if (anchor_.stretches_x() || anchor_.stretches_y()) {
        s = place_widget(anchor_, anchor_rect(*this, parent), size_, pivot_, {0, 0}).size;
    }
    s = {std::max(0.0f, s.x), std::max(0.0f, s.y)};
    const Vec2 lo = -pivot_ * s;
    return {lo, lo + s};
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
    if (is_root(game_object())) {
        return glm::mat4(1.0f);
    }
    glm::mat4 m;
    UiLayout parent;
    layout_above(transform(), engine(), m, parent);
    UiLayout own;
    return m * layout_object(game_object(), parent, own);
}

UiRect Widget::rect_through(const glm::mat4& m) const {
    return rect_through(m, local_rect());
}

UiRect Widget::rect_through(const glm::mat4& m, const UiRect& r) {
    if (r.empty()) {
        // Nothing to carry: an empty rectangle at the pivot keeps it empty under any matrix.
        const glm::vec4 p = m * glm::vec4(0, 0, 0, 1);
        return {{p.x, p.y}, {p.x, p.y}};
    }
    const Vec2 corners[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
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

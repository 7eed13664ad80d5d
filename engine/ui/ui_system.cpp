#include "engine/ui/ui_system.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/application.h"

namespace viza {

namespace {
const char* phase_name(TouchPhase p) {
    switch (p) {
        case TouchPhase::down:
            return "down";
        case TouchPhase::move:
            return "move";
        case TouchPhase::up:
            return "up";
    }
    // Reached only by a value outside the enum, since the three named cases return.
    return "?";
}
}  // namespace

void UiSystem::feed(const TouchEvent& event) {
    if (event.id < 0) {
        engine_.log().error("UiSystem: touch " + std::string(phase_name(event.phase)) +
                            " with finger id " + std::to_string(event.id) +
                            " refused (finger ids are 0 or more)");
        return;
    }
    if (!std::isfinite(event.position.x) || !std::isfinite(event.position.y)) {
        engine_.log().error("UiSystem: touch " + std::string(phase_name(event.phase)) +
                            " of finger " + std::to_string(event.id) +
                            " dropped: its position is not a finite number");
        return;
    }
    queue_.push_back(event);
}

UiSystem::Kind UiSystem::kind_of(const Component& c) {
    // dynamic_cast dominates a pass over a large HUD; the registered type answers once per type
    // and a pointer lookup after that. Unregistered types take the slow road every time.
    const TypeInfoBase* info = c.type_info();
    // The null test matters: last_info_ starts null, so an unregistered type would otherwise match
    // it and be answered with a stale kind.
    if (info && info == last_info_) {
        return last_kind_;
    }
    if (info) {
        if (auto it = kinds_.find(info); it != kinds_.end()) {
            last_info_ = info;
            last_kind_ = it->second;
            return it->second;
        }
    }
    Kind k = dynamic_cast<const Widget*>(&c)   ? Kind::widget
             : dynamic_cast<const UIRoot*>(&c) ? Kind::root
                                               : Kind::other;
    if (info) {
        kinds_.emplace(info, k);
    }
    return k;
}

template <class F>
void UiSystem::visit(GameObject& go, const glm::mat4& parent, const UiLayout& layout,
                     float parent_alpha, F& fn) {
    if (!go.active_in_hierarchy() || go.is_destroying()) {
        return;
    }
    const auto& components = go.components();
    bool is_root = false;
    const Widget* widgets[max_widgets_per_object];
    std::size_t widget_count = 0;
    bool has_widget = false;
    for (const auto& c : components) {
        const Kind k = kind_of(*c);
        is_root = is_root || k == Kind::root;
        if (k == Kind::widget) {
            has_widget = true;
            if (widget_count < max_widgets_per_object) {
                // kind_of saw a Widget here, and Widget has no virtual bases: static_cast is
                // exact.
                widgets[widget_count++] = static_cast<const Widget*>(c.get());
            }
        }
    }
    // A leaf without widgets (most objects of a level) needs no matrix.
    if (!has_widget && go.transform().children().empty()) {
        return;
    }
    UiLayout own;
    glm::mat4 m(1.0f);
    if (is_root) {
        own = screen_layout(engine_);
    } else if (has_widget) {
        m = parent * layout_widgets(go.transform(), {widgets, widget_count}, layout, own);
    } else {
        // A group without widgets: no anchor, and the parent's layout passed on.
        m = parent * Widget::local_matrix(go.transform());
        const Vec3 t = go.transform().local_position();
        const Vec3 s = go.transform().local_scale();
        own = t.x == 0 && t.y == 0 && s.x == 1 && s.y == 1
                  ? layout
                  : carry_layout(layout, {t.x, t.y}, {s.x, s.y});
    }
    float group = parent_alpha;
    for (const auto& c : components) {
        if (kind_of(*c) == Kind::widget) {
            // kind_of saw a Widget here, and Widget has no virtual bases: static_cast is exact.
            auto& w = static_cast<Widget&>(*c);
            const UiRect local = is_root ? w.local_rect_in(own) : w.local_rect_in(layout);
            fn(w, m, local, parent_alpha * w.alpha());
            group *= w.alpha();
        }
    }
    for (Transform* child : go.transform().children()) {
        visit(child->game_object(), m, own, group, fn);
    }
}

template <class F>
void UiSystem::visit_all(F&& fn) {
    const UiLayout screen = screen_layout(engine_);
    for (Scene* scene : {&engine_.active_scene(), &engine_.persistent_scene()}) {
        for (GameObject* root : scene->roots) {
            visit(*root, glm::mat4(1.0f), screen, 1.0f, fn);
        }
    }
}

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}

UiSystem& UiSystem::of(Engine& engine) {
    return engine.required_service<UiSystem>("UiSystem");
}

void UiSystem::deliver_queued() {
    // A handler may call this again. Letting it through would deliver events fed during the batch
    // ahead of those still waiting in it.
    if (delivering_queue_) {
        return;
    }
    delivering_queue_ = true;
    std::vector<TouchEvent> batch;
    // Swapping leaves queue_ empty for handlers to feed into; a push_back on the vector being
    // iterated could reallocate it under the loop.
    batch.swap(queue_);
    for (const TouchEvent& e : batch) {
        if (observer_) {
            observer_(e);
        }
        handle(e);
    }
    delivering_queue_ = false;
}

Widget* UiSystem::blocking_widget() {
    Widget* front = nullptr;
    visit_all([&](Widget& w, const glm::mat4&, const UiRect&, float) {
        // `>=`: at equal depth the later widget in hierarchy order is in front.
        if (w.is_blocking() && (!front || w.depth() >= front->depth())) {
            front = &w;
        }
    });
    return front;
}

Widget* UiSystem::widget_at(Vec2 pixels) {
    const Application& app = Application::of(engine_);
    if (app.screen_width() <= 0 || app.screen_height() <= 0) {
        return nullptr;
    }
    const Vec2 hud = screen_to_hud(pixels, app.screen_width(), app.screen_height());
    // One pass finds both the frontmost blocker and every widget under the point; the few hits
    // are then judged against the blocker.
    Widget* blocker = nullptr;
    hits_.clear();
    visit_all([&](Widget& w, const glm::mat4& m, const UiRect& local, float) {
        // `>=`: at equal depth the later widget in hierarchy order is in front.
        if (w.is_blocking() && (!blocker || w.depth() >= blocker->depth())) {
            blocker = &w;
        }
        if (w.accepts_touches() && Widget::rect_through(m, local).contains(hud)) {
            hits_.push_back(&w);
        }
    });
    Widget* best = nullptr;
    for (Widget* w : hits_) {
        if (blocker && &w->transform() != &blocker->transform() &&
            !w->transform().is_child_of(blocker->transform())) {
            continue;
        }
        if (!best || w->depth() >= best->depth()) {
            best = w;
        }
    }
    hits_.clear();
    return best ? best : blocker;
}

Widget* UiSystem::pressed_by(int id) const {
    auto it = touches_.find(id);
    return it == touches_.end() ? nullptr : it->second.pressed.get();
}

std::vector<UiDrawItem> UiSystem::draw_list() {
    const Application& app = Application::of(engine_);
    std::vector<UiDrawItem> items;
    visit_all([&](Widget& w, const glm::mat4& m, const UiRect& local, float alpha) {
        Color c = w.color();
        c.a *= alpha;
        items.push_back(
            {&w,
             hud_to_screen(Widget::rect_through(m, local), app.screen_width(), app.screen_height()),
             c});
    });
    std::stable_sort(items.begin(), items.end(), [](const UiDrawItem& a, const UiDrawItem& b) {
        return a.widget->depth() < b.widget->depth();
    });
    return items;
}

template <class Hook>
void UiSystem::deliver(Widget& widget, const UiTouch& touch, const char* hook_name, Hook&& hook) {
    GameObject& go = widget.game_object();
    // Only destruction silences the object. Whether it is active is not checked, which is how a
    // widget hidden while pressed still hears its drags and release.
    if (go.is_destroying()) {
        return;
    }
    // Handlers may add or destroy components; only those present now hear this event.
    std::vector<Ref<Component>> targets;
    for (const auto& c : go.components()) {
        if (dynamic_cast<UiEventHandler*>(c.get())) {
            targets.emplace_back(c.get());
        }
    }
    const bool outer_touch = delivering_touch_;
    const UiTouch outer = current_;
    const Ref<Widget> outer_widget = current_widget_;
    delivering_touch_ = true;
    current_ = touch;
    current_widget_ = &widget;
    for (const Ref<Component>& ref : targets) {
        Component* c = ref.get();
        if (!c) {
            continue;
        }
        // Checked just before the call and not while collecting, so a handler that disables a
        // later behaviour keeps the event from it.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->enabled()) {
            continue;
        }
        auto* handler = dynamic_cast<UiEventHandler*>(c);
        engine_.guarded(*c, hook_name, [&] { hook(*handler); });
    }
    delivering_touch_ = outer_touch;
    current_ = outer;
    // With no outer delivery the widget is cleared, so current_widget() returns nullptr again
    // along with current_touch().
    current_widget_ = outer_touch ? outer_widget : Ref<Widget>();
}

void UiSystem::handle(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::down: {
            if (auto it = touches_.find(e.id); it != touches_.end()) {
                // Taken out of the map before the handlers run, so during this release
                // pressed_by(id) is already nullptr. The old touch ends at its last known
                // position, not at the new one.
                TouchState old = std::move(it->second);
                touches_.erase(it);
                release(e.id, old, old.position, false);
            }
            Widget* w = widget_at(e.position);
            // Stored before on_press is delivered, so handlers can already find the touch. It is
            // stored even when no widget was hit, which keeps touch_count right and lets the
            // matching up clear it.
            touches_[e.id] = TouchState{w, e.position};
            if (w) {
                deliver(*w, {e.id, TouchPhase::down, e.position, {0, 0}}, "on_press",
                        [](UiEventHandler& h) { h.on_press(true); });
            }
            break;
        }
        case TouchPhase::move: {
            auto it = touches_.find(e.id);
            if (it == touches_.end()) {
                return;
            }
            const Vec2 delta = e.position - it->second.position;
            // Updated even when the touch pressed nothing, so each delta spans one event: a down
            // at x 100 and moves to 110 and 115 give 10, then 5.
            it->second.position = e.position;
            const Ref<Widget> pressed = it->second.pressed;
            if (Widget* w = pressed.get()) {
                deliver(*w, {e.id, TouchPhase::move, e.position, delta}, "on_drag",
                        [delta](UiEventHandler& h) { h.on_drag(delta); });
            }
            break;
        }
        case TouchPhase::up: {
            auto it = touches_.find(e.id);
            if (it == touches_.end()) {
                return;
            }
            TouchState state = std::move(it->second);
            touches_.erase(it);
            release(e.id, state, e.position, true);
            break;
        }
    }
}

void UiSystem::release(int id, TouchState& state, Vec2 position, bool may_click) {
    Widget* w = state.pressed.get();
    if (!w) {
        return;
    }
    const UiTouch touch{id, TouchPhase::up, position, {0, 0}};
    deliver(*w, touch, "on_press", [](UiEventHandler& h) { h.on_press(false); });
    // The release handlers may have hidden or destroyed the widget; the hit test sees that.
    w = state.pressed.get();
    // The test of w is needed because widget_at also returns nullptr over empty space, which would
    // equal the null left by a destroyed widget.
    if (may_click && w && widget_at(position) == w) {
        deliver(*w, touch, "on_click", [](UiEventHandler& h) { h.on_click(); });
    }
}

}  // namespace viza

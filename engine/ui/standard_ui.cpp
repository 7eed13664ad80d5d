#include "engine/ui/standard_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace viza {

namespace {
float unit(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

float Scrollbar::value() const {
    return unit(value_);
}

float Scrollbar::handle_size() const {
    return unit(handle_size_);
}

void Scrollbar::set_value(float value) {
    const float before = this->value();
    value_ = value;
    const float after = this->value();
    if (after == before) {
        return;
    }
    const auto snapshot = listeners_;
    for (const auto& listener : snapshot) {
        engine().guarded(*this, "scrollbar listener", [&] { listener.second(after); });
    }
}

ListenerId Scrollbar::add_listener(std::function<void(float)> listener) {
    const ListenerId id = next_listener_++;
    if (listener) {
        listeners_.emplace_back(id, std::move(listener));
    }
    return id;
}

void Scrollbar::on_drag(Vec2 delta) {
    const UiRect r = screen_rect();
    const float track = vertical_ ? r.size().y : r.size().x;
    const float free_length = track * (1.0f - handle_size());
    if (!(free_length > 0.0f)) {
        return;
    }
    set_value(value() + (vertical_ ? delta.y : delta.x) / free_length);
}

}  // namespace viza

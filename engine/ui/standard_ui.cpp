/*
 * Turns drags into a scrollbar value and that value into a text offset. A drag on a Text goes
 * through the linked Scrollbar's set_value, so its listeners hear it as well, while reported
 * content heights set the handle size.
 */
#include "engine/ui/standard_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace viza {

namespace {
float unit(float v) {
    // NaN is tested first because clamp's comparisons are false for it and would let it through.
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
    // Compares clamped readings: going from 1 to 1.5 stores 1.5 but calls no listener.
    const float before = this->value();
    value_ = value;
    const float after = this->value();
    if (after == before) {
        return;
    }
    // Looping over a copy lets a listener add or clear listeners while it runs.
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
    // Written as a negation so that a NaN length also returns.
    if (!(free_length > 0.0f)) {
        return;
    }
    // On a 200-pixel track with handle size 0.2 the free length is 160, so a 40-pixel drag adds
    // 0.25.
    set_value(value() + (vertical_ ? delta.y : delta.x) / free_length);
}

float scroll_offset(float value, float content, float box) {
    const float overflow = content - box;
    if (!std::isfinite(overflow) || !(overflow > 0.0f)) {
        return 0.0f;
    }
    // Content 300 in a box of 100 at value 0.25 moves up by 0.75 x 200 = 150.
    return (1.0f - unit(value)) * overflow;
}

float scroll_handle_size(float content, float box) {
    if (!std::isfinite(content) || !(content > box)) {
        return 1.0f;
    }
    return unit(box / content);
}

float Text::scroll_offset() const {
    const Scrollbar* bar = scrollbar_.get();
    const std::optional<float> content = content_height();
    if (!bar || !content) {
        return 0.0f;
    }
    return viza::scroll_offset(bar->value(), *content, size().y);
}

void Text::report_content_height(float units) {
    set_content_height(units);
    if (Scrollbar* bar = scrollbar_.get()) {
        bar->set_handle_size(scroll_handle_size(units, size().y));
    }
}

void Text::on_drag(Vec2 delta) {
    Scrollbar* bar = scrollbar_.get();
    const std::optional<float> content = content_height();
    const float pixels = screen_rect().size().y;
    if (!bar || !content || !(pixels > 0.0f)) {
        return;
    }
    // The overflow in pixels of the screen: a finger moving up by that much goes from the top
    // of the text to its bottom.
    const float overflow = (*content - size().y) * pixels / size().y;
    if (!std::isfinite(overflow) || !(overflow > 0.0f)) {
        return;
    }
    // Subtracted because value 1 is the top: with an overflow of 400 pixels, a 100-pixel upward
    // drag lowers the value by 0.25.
    bar->set_value(bar->value() - delta.y / overflow);
}

}  // namespace viza

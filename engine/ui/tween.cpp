/*
 * Advances a factor from 0 to 1 in update and lets each kind of tween turn it into a scale, alpha
 * or colour through apply. The begin functions take the object's current value as the start and
 * hand it to begin_on, which reuses a tween of that kind already there, so starting again midway
 * continues without a jump.
 */
#include "engine/ui/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/ui/widget.h"

namespace viza {

void UITween::play_forward() {
    playing_ = true;
    ++plays_;
}

void UITween::reset_to_beginning() {
    factor_ = 0;
    apply(0);
}

void UITween::start() {
    if (play_on_start_) {
        reset_to_beginning();
        play_forward();
    }
}

void UITween::update() {
    if (!playing_) {
        return;
    }
    const Time& time = engine().time();
    float dt = ignore_time_scale_ ? time.unscaled_delta_time() : time.delta_time();
    if (!std::isfinite(dt) || dt < 0) {
        dt = 0;
    }
    // The negated test makes a NaN duration end at once, like 0.
    if (!(duration_ > 0)) {
        factor_ = 1;
    } else if (dt > 0) {
        // With duration 0.5 a 0.1 s frame adds 0.2; min keeps the last frame from overshooting.
        factor_ = std::min(1.0f, factor_ + dt / duration_);
    } else if (factor_ < 1) {
        // A factor already at 1 does not return here, so playing a finished tween ends even while
        // time stands still.
        return;  // a paused scaled tween: nothing moves
    }
    apply(factor_);
    if (factor_ >= 1) {
        playing_ = false;
    }
}

Widget* UITween::target_widget() {
    Widget* w = game_object().get_component<Widget>();
    if (!w && !reported_missing_) {
        reported_missing_ = true;
        engine().log().error(std::string(type_name()) + " on \"" + object_path(game_object()) +
                             "\" has no widget to act on");
    }
    return w;
}

UIScaleTween& UIScaleTween::begin(GameObject& go, float duration, Vec3 to) {
    return begin_on<UIScaleTween>(go, duration, go.transform().local_scale(), to);
}

void UIScaleTween::apply(float t) {
    transform().set_local_scale(from_ + (to_ - from_) * t);
}

UIAlphaTween& UIAlphaTween::begin(GameObject& go, float duration, float to) {
    // Without a widget the tween still starts, from 1, and plays to its end; apply then changes
    // nothing.
    const Widget* w = go.get_component<Widget>();
    return begin_on<UIAlphaTween>(go, duration, w ? w->alpha() : 1.0f, to);
}

void UIAlphaTween::apply(float t) {
    if (Widget* w = target_widget()) {
        w->set_alpha(from_ + (to_ - from_) * t);
    }
}

UIColorTween& UIColorTween::begin(GameObject& go, float duration, Color to) {
    const Widget* w = go.get_component<Widget>();
    return begin_on<UIColorTween>(go, duration, w ? w->color() : Color{}, to);
}

void UIColorTween::apply(float t) {
    if (Widget* w = target_widget()) {
        auto mix = [t](float a, float b) { return a + (b - a) * t; };
        w->set_color(
            {mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b), mix(from_.a, to_.a)});
    }
}

}  // namespace viza

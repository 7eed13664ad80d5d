#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class Widget;

// A tween moves one value of its object from `from` to `to` in a straight line over `duration`
// seconds, once. Its progress, the factor, runs from 0 (from) to 1 (to):
//
//   play_forward()        plays from the current factor towards 1; at 1 the tween applies `to`
//                         and stops (playing again at 1 ends at once).
//   reset_to_beginning()  factor 0, applies `from` now; a tween that is playing goes on from
//                         there, so play_forward() then reset_to_beginning() replays it whole.
//
// The factor advances in the tween's update by the frame's delta time, or by the real
// (unscaled) frame time when it ignores the time scale, so a real-time tween runs on while the
// time scale is 0 and a scaled one stands still. A duration of 0 or less ends on the first
// update. Like every behaviour it advances only while its object is active and it is enabled,
// from the frame after it was added.
//
// Scene-data fields: "duration" (seconds, default 1), "ignoreTimeScale" (default true: HUD
// effects keep running in a paused game), "playOnStart" (default false: reset and play on its
// first frame), and "from"/"to" of the kind's type. Operations by name: "PlayForward",
// "ResetToBeginning".
class UITween : public Behaviour {
public:
    void play_forward();
    void reset_to_beginning();
    bool is_playing() const { return playing_; }
    float factor() const { return factor_; }
    // How many times it was told to play (play_forward, begin, playOnStart), for checks.
    std::uint64_t plays() const { return plays_; }

    float duration() const { return duration_; }
    void set_duration(float seconds) { duration_ = seconds; }
    bool ignores_time_scale() const { return ignore_time_scale_; }
    void set_ignore_time_scale(bool on) { ignore_time_scale_ = on; }
    bool plays_on_start() const { return play_on_start_; }
    void set_play_on_start(bool on) { play_on_start_ = on; }

protected:
    void start() override;
    void update() override;
    // Puts the value at factor t (0 to 1) on the object.
    virtual void apply(float t) = 0;
    // The widget the tween acts on (the first on its object); logs once when there is none.
    Widget* target_widget();

    template <class T>
    static void describe_tween(TypeInfo<T>& t) {
        t.field("duration", &UITween::duration_)
            .field("ignoreTimeScale", &UITween::ignore_time_scale_)
            .field("playOnStart", &UITween::play_on_start_)
            .operation("PlayForward", &UITween::play_forward)
            .operation("ResetToBeginning", &UITween::reset_to_beginning);
    }
    // A tween of kind T on `go` (the existing one, or a new one) set to run from `from` to `to`
    // over `duration` from factor 0, playing. For begin() below.
    template <class T, class V>
    static T& begin_on(GameObject& go, float duration, V from, V to) {
        T* tween = go.get_component<T>();
        if (!tween) {
            tween = &go.add_component<T>();
        }
        tween->from_ = from;
        tween->to_ = to;
        tween->duration_ = duration;
        tween->factor_ = 0;
        tween->playing_ = true;
        ++tween->plays_;
        return *tween;
    }

private:
    float duration_ = 1.0f;
    bool ignore_time_scale_ = true;
    bool play_on_start_ = false;
    float factor_ = 0;
    bool playing_ = false;
    std::uint64_t plays_ = 0;
    bool reported_missing_ = false;
};

// Tweens the object's local scale ("UIScaleTween"): "from", "to" as [x, y, z], default 1s.
class UIScaleTween final : public UITween {
public:
    static void describe(TypeInfo<UIScaleTween>& t) {
        describe_tween(t);
        t.field("from", &UIScaleTween::from_).field("to", &UIScaleTween::to_);
    }
    // Plays a scale tween on `go` from its current scale to `to` (see begin_on).
    static UIScaleTween& begin(GameObject& go, float duration, Vec3 to);

    Vec3 from() const { return from_; }
    void set_from(Vec3 v) { from_ = v; }
    Vec3 to() const { return to_; }
    void set_to(Vec3 v) { to_ = v; }

protected:
    void apply(float t) override;

private:
    friend class UITween;
    Vec3 from_{1, 1, 1};
    Vec3 to_{1, 1, 1};
};

// Tweens the alpha of the object's widget ("UIAlphaTween"), which fades the widgets below it too:
// "from", "to" as numbers 0 to 1, default 1.
class UIAlphaTween final : public UITween {
public:
    static void describe(TypeInfo<UIAlphaTween>& t) {
        describe_tween(t);
        t.field("from", &UIAlphaTween::from_).field("to", &UIAlphaTween::to_);
    }
    // Plays an alpha tween on `go` from its widget's current alpha to `to`.
    static UIAlphaTween& begin(GameObject& go, float duration, float to);

    float from() const { return from_; }
    void set_from(float v) { from_ = v; }
    float to() const { return to_; }
    void set_to(float v) { to_ = v; }

protected:
    void apply(float t) override;

private:
    friend class UITween;
    float from_ = 1;
    float to_ = 1;
};

// Tweens the colour of the object's widget, every channel alpha included ("UIColorTween"):
// "from", "to" as [r, g, b(, a)], default white.
class UIColorTween final : public UITween {
public:
    static void describe(TypeInfo<UIColorTween>& t) {
        describe_tween(t);
        t.field("from", &UIColorTween::from_).field("to", &UIColorTween::to_);
    }
    // Plays a colour tween on `go` from its widget's current colour to `to`: the loading
    // screen's fade to transparent black is begin(go, 1, {0, 0, 0, 0}).
    static UIColorTween& begin(GameObject& go, float duration, Color to);

    Color from() const { return from_; }
    void set_from(Color v) { from_ = v; }
    Color to() const { return to_; }
    void set_to(Color v) { to_ = v; }

protected:
    void apply(float t) override;

private:
    friend class UITween;
    Color from_;
    Color to_;
};

}  // namespace viza

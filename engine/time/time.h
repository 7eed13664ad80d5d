#pragma once

#include <cstdint>

namespace viza {

// The frame's clock readings. Game time is scaled by the time scale (and stands still at 0);
// real time always runs. The engine advances it; the game reads it and sets the time scale.
class Time {
public:
    static constexpr float fixed_delta = 0.02f;      // seconds of game time per physics step
    static constexpr float max_delta = 1.0f / 3.0f;  // a longer frame counts as this long
    // The fastest game time may run: a frame then advances at most max_delta * max_time_scale
    // (33 s) of game time.
    static constexpr float max_time_scale = 100.0f;
    // Physics steps one frame may run to catch up with game time; the rest are dropped (game
    // time runs on, the physics skips them) and counted, so that a slow frame at a high time
    // scale does not make the next one slower still. Far above the 17 a longest frame needs at
    // a time scale of 1.
    static constexpr int max_fixed_steps_per_frame = 64;

    // Scaled frame time; inside fixed_update it reads the fixed step (0.02 s).
    float delta_time() const { return in_fixed_step_ ? fixed_delta : delta_; }
    float unscaled_delta_time() const { return unscaled_delta_; }
    double time() const { return in_fixed_step_ ? fixed_time_ : time_; }
    double real_time() const { return real_time_; }
    double fixed_time() const { return fixed_time_; }
    std::int64_t frame_count() const { return frame_count_; }
    std::int64_t fixed_step_count() const { return fixed_steps_; }
    // Physics steps dropped since the start because a frame needed more than
    // max_fixed_steps_per_frame.
    std::int64_t dropped_fixed_steps() const { return dropped_fixed_steps_; }
    bool in_fixed_step() const { return in_fixed_step_; }

    float time_scale() const { return time_scale_; }
    // Negative or non-finite scales are refused (the scale stays); returns whether it was taken.
    // A scale above max_time_scale is taken as max_time_scale.
    bool set_time_scale(float scale);

private:
    friend class Engine;
    friend class RoutineScheduler;  // game-second waits count from the frame's time
    float time_scale_ = 1.0f;
    float delta_ = 0;
    float unscaled_delta_ = 0;
    double time_ = 0;
    double real_time_ = 0;
    double fixed_time_ = 0;
    std::int64_t frame_count_ = 0;
    std::int64_t fixed_steps_ = 0;
    std::int64_t dropped_fixed_steps_ = 0;
    bool in_fixed_step_ = false;
};

}  // namespace viza

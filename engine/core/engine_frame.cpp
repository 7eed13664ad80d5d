// The frame loop: fixed steps, starts, the frame callbacks of behaviours and the services' phases.
#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>

namespace viza {

// --- frame ------------------------------------------------------------------------------

void Engine::frame() {
    const auto frame_start =
        profile_ ? FrameProfile::Clock::now() : FrameProfile::Clock::time_point{};
    double real = clock_->tick();
    if (!(real >= 0) || real > 1e6) {
        real = 0;
    }
    ++time_.frame_count_;
    time_.unscaled_delta_ = static_cast<float>(real);
    time_.real_time_ += real;
    time_.delta_ = std::min(static_cast<float>(real), Time::max_delta) * time_.time_scale_;
    time_.time_ += time_.delta_;

    each_service("frame_start", &Service::frame_start);
    // Fixed steps catch up with scaled game time; none while the time scale is 0. A frame that
    // is behind by more than the bound drops the rest, so the physics never falls ever further
    // behind.
    int steps = 0;
    while (time_.fixed_time_ + Time::fixed_delta <= time_.time_ + 1e-9) {
        if (steps == Time::max_fixed_steps_per_frame) {
            const double behind = std::floor((time_.time_ + 1e-9 - time_.fixed_time_) /
                                             static_cast<double>(Time::fixed_delta));
            time_.fixed_time_ += behind * Time::fixed_delta;
            time_.dropped_fixed_steps_ += static_cast<std::int64_t>(behind);
            break;
        }
        fixed_step();
        ++steps;
    }
    timed_phase("behaviours.start", [this] { run_starts(); });
    timed_phase("behaviours.update",
                [this] { dispatch<&Behaviour::update, dispatch_skip_update>("update"); });
    timed_phase("routines.update", [this] { routines_.run_update(); });
    each_service("update_phase", &Service::update_phase, time_.delta_);
    timed_phase("behaviours.late_update",
                [this] { dispatch<&Behaviour::late_update, dispatch_skip_late>("late_update"); });
    each_service("render", &Service::render);
    timed_phase("routines.end_of_frame", [this] { routines_.run_end_of_frame(); });
    timed_phase("destroys", [this] { flush_destroys(); });
    each_service("frame_end", &Service::frame_end);
    compact_behaviours();
    if (profile_) {
        profile_->add_frame(FrameProfile::Clock::now() - frame_start);
    }
}

void Engine::run_frames(int count) {
    for (int i = 0; i < count && !quit_requested_; ++i) {
        frame();
    }
}

void Engine::fixed_step() {
    time_.fixed_time_ += Time::fixed_delta;
    ++time_.fixed_steps_;
    time_.in_fixed_step_ = true;
    timed_phase("behaviours.fixed_update", [this] {
        dispatch<&Behaviour::fixed_update, dispatch_skip_fixed>("fixed_update");
    });
    each_service("fixed_step", &Service::fixed_step, Time::fixed_delta);
    timed_phase("routines.fixed_step", [this] { routines_.run_fixed_step(); });
    time_.in_fixed_step_ = false;
}

void Engine::run_starts() {
    // Starts may enable or create behaviours that queue more starts; those run too.
    for (std::size_t i = 0; i < start_queue_.size(); ++i) {
        Behaviour* b = start_queue_[i].get();
        if (!b) {
            continue;
        }
        b->start_queued_ = false;
        GameObject& go = b->game_object();
        if (b->started_ || !b->enabled_ || !go.active_in_hierarchy_ || go.destroying_) {
            continue;
        }
        b->started_ = true;
        refresh_dispatch(*b);
        guarded(*b, "start", [b] { b->start(); });
    }
    start_queue_.clear();
}

namespace {
constexpr std::size_t dispatch_prefetch = 8;  // behaviours fetched ahead of the one called
}  // namespace

template <void (Behaviour::*Hook)(), std::uint8_t Skip>
void Engine::dispatch(const char* hook_name) {
    static_assert(Skip == dispatch_skip_fixed || Skip == dispatch_skip_update ||
                  Skip == dispatch_skip_late);
    if (hook_lists_stale_) {
        rebuild_hook_lists();
    }
    // Behaviours added during the pass wait for the next frame (they have not started anyway),
    // and the list is not rebuilt before the next pass. The flags live apart from the behaviours
    // so that a pass reads one byte for each behaviour it skips.
    const std::vector<DispatchEntry>& list = hook_lists_[Skip / 4];
    const std::size_t n = list.size();
    // Entries point into behaviours_ and dispatch_flags_ by index: no compaction until the pass
    // is over (a scene replaced from inside a callback leaves its gaps for the frame's end).
    in_dispatch_ = true;
    for (std::size_t i = 0; i < n; ++i) {
        // Behaviours lie wherever their objects were allocated: fetching a few ahead overlaps
        // their cache misses instead of waiting for each in turn.
        if (i + dispatch_prefetch < n) {
            __builtin_prefetch(list[i + dispatch_prefetch].behaviour);
        }
        if ((dispatch_flags_[list[i].index] & (dispatch_runs | Skip)) != dispatch_runs) {
            continue;
        }
        Behaviour* b = list[i].behaviour;
        try {
            (b->*Hook)();
        } catch (const std::exception& e) {
            report_exception(*b, hook_name, e.what());
        } catch (...) {
            report_exception(*b, hook_name, "unknown exception");
        }
    }
    in_dispatch_ = false;
}

void Engine::rebuild_hook_lists() {
    const std::uint8_t skips[3] = {dispatch_skip_fixed, dispatch_skip_update, dispatch_skip_late};
    for (int h = 0; h < 3; ++h) {
        std::vector<DispatchEntry>& list = hook_lists_[h];
        list.clear();
        for (std::size_t i = 0; i < behaviours_.size(); ++i) {
            if (behaviours_[i] && !(dispatch_flags_[i] & skips[h])) {
                list.push_back({behaviours_[i], i});
            }
        }
    }
    hook_lists_stale_ = false;
}

void Engine::refresh_dispatch(Behaviour& b) {
    if (b.dispatch_index_ == SIZE_MAX) {
        return;
    }
    const GameObject& go = *b.game_object_;
    std::uint8_t& flags = dispatch_flags_[b.dispatch_index_];
    if (b.started_ && b.enabled_ && !b.destroyed_ && go.active_in_hierarchy_ && !go.destroying_) {
        flags |= dispatch_runs;
    } else {
        flags &= static_cast<std::uint8_t>(~dispatch_runs);
    }
}

void Engine::refresh_dispatch(GameObject& go) {
    for (auto& c : go.components_) {
        if (auto* b = as_behaviour(c.get())) {
            refresh_dispatch(*b);
        }
    }
}

void Engine::hook_left_to_base(Behaviour& b, std::uint8_t skip) {
    if (b.dispatch_index_ != SIZE_MAX) {
        dispatch_flags_[b.dispatch_index_] |= skip;
        hook_lists_stale_ = true;
    }
}

void Engine::compact_behaviours() {
    if (!behaviours_dirty_ || in_dispatch_) {
        return;
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < behaviours_.size(); ++i) {
        if (Behaviour* b = behaviours_[i]) {
            b->dispatch_index_ = out;
            dispatch_flags_[out] = dispatch_flags_[i];
            behaviours_[out++] = b;
        }
    }
    behaviours_.resize(out);
    dispatch_flags_.resize(out);
    behaviours_dirty_ = false;
    hook_lists_stale_ = true;
}

}  // namespace viza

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
                [this] { dispatch<&FrameHookRunners::update, dispatch_skip_update>("update"); });
    timed_phase("routines.update", [this] { routines_.run_update(); });
    each_service("update_phase", &Service::update_phase, time_.delta_);
    timed_phase("behaviours.late_update", [this] {
        dispatch<&FrameHookRunners::late_update, dispatch_skip_late>("late_update");
    });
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
        dispatch<&FrameHookRunners::fixed_update, dispatch_skip_fixed>("fixed_update");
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

template <HookRunner FrameHookRunners::*Hook, std::uint8_t Skip>
void Engine::dispatch(const char* hook_name) {
    // Groups and behaviours added during the pass wait for the next frame (they have not started
    // anyway). Slots stay where they are until the pass is over: compaction waits (a scene
    // replaced from inside a callback leaves its gaps for the frame's end).
    const bool outer = !in_dispatch_;
    in_dispatch_ = true;
    const std::size_t n = groups_.size();
    for (std::size_t g = 0; g < n; ++g) {
        DispatchGroup& group = *groups_[g];
        const HookRunner run = group.runners->*Hook;
        if (run && !(group.skips & Skip) && !group.members.empty()) {
            run(group, group.members.size(), hook_name);
        }
    }
    if (outer) {
        in_dispatch_ = false;
    }
}

void Engine::refresh_dispatch(Behaviour& b) {
    if (b.dispatch_group_ == Behaviour::no_group) {
        return;
    }
    const GameObject& go = *b.game_object_;
    groups_[b.dispatch_group_]->set_runs(
        b.dispatch_slot_,
        b.started_ && b.enabled_ && !b.destroyed_ && go.active_in_hierarchy_ && !go.destroying_);
}

void Engine::refresh_dispatch(GameObject& go) {
    for (auto& c : go.components_) {
        if (auto* b = as_behaviour(c.get())) {
            refresh_dispatch(*b);
        }
    }
}

void Engine::hook_left_to_base(Behaviour& b, std::uint8_t skip) {
    if (b.dispatch_group_ != Behaviour::no_group) {
        groups_[b.dispatch_group_]->skips |= skip;
    }
}

void Engine::leave_dispatch(Behaviour& b) {
    if (b.dispatch_group_ == Behaviour::no_group) {
        return;
    }
    DispatchGroup& group = *groups_[b.dispatch_group_];
    group.members[b.dispatch_slot_] = nullptr;
    group.set_runs(b.dispatch_slot_, false);
    ++group.changes;
    group.has_gaps = true;
    groups_have_gaps_ = true;
    b.dispatch_group_ = Behaviour::no_group;
}

void Engine::compact_behaviours() {
    if (!groups_have_gaps_ || in_dispatch_) {
        return;
    }
    for (auto& owned : groups_) {
        DispatchGroup& group = *owned;
        if (!group.has_gaps) {
            continue;
        }
        std::size_t out = 0;
        std::uint32_t idle = 0;
        for (std::size_t i = 0; i < group.members.size(); ++i) {
            if (Behaviour* b = group.members[i]) {
                b->dispatch_slot_ = static_cast<std::uint32_t>(out);
                group.runs[out] = group.runs[i];
                idle += group.runs[out] == 0;
                group.joined[out] = group.joined[i];
                group.members[out++] = b;
            }
        }
        group.members.resize(out);
        group.runs.resize(out);
        group.joined.resize(out);
        group.idle = idle;
        ++group.changes;
        group.has_gaps = false;
    }
    groups_have_gaps_ = false;
}

namespace dispatch_detail {
void report_exception(const Behaviour& b, const char* hook, const char* what) {
    b.engine().report_exception(b, hook, what);
}
}  // namespace dispatch_detail

}  // namespace viza

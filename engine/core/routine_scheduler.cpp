/*
 * Keeps started coroutines in a list and resumes each when its wait is over. Both start and the
 * run phases go through resume, which runs one step, reports an escaped exception and stamps the
 * new wait with the current frame, step and pass counts, for the phases to compare later. Stopping
 * goes through kill, which marks the entry dead and frees its coroutine. compact drops dead
 * entries only while depth_ is zero, because loops further up the call stack still index the list.
 */
#include "engine/core/routine_scheduler.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace viza {

RoutineScheduler::~RoutineScheduler() {
    // Freeing a routine lowers a count in its game object, so those objects must still exist at
    // this point.
    stop_all();
}

RoutineId RoutineScheduler::start(Behaviour& owner, Routine routine) {
    if (!routine.valid() || routine.done()) {
        return 0;
    }
    auto entry = std::make_unique<Entry>();
    entry->id = next_id_++;
    entry->handle = routine.release();
    entry->owner = &owner;
    entry->object = &owner.game_object();
    // The entry sits behind a unique_ptr, so this reference stays good when the first step starts
    // further routines and the vector grows.
    Entry& e = *entry;
    entries_.push_back(std::move(entry));
    ++e.object->routine_count_;
    const RoutineId id = e.id;
    // Keeps a stop made during the first step from erasing the entry while e is in use. An entry
    // that finishes here stays in the list, dead, until the next compact.
    ++depth_;
    resume(e);
    --depth_;
    return e.dead ? 0 : id;
}

void RoutineScheduler::uncount(Entry& e) {
    if (e.counted) {
        e.counted = false;
        --waiting_[static_cast<int>(e.wait)];
    }
}

void RoutineScheduler::resume(Entry& e) {
    // Must come before e.wait changes, since that field selects the counter to lower.
    uncount(e);
    Routine::promise_type& p = e.handle.promise();
    // Cleared so that a step which sets no wait is not taken to repeat its previous one.
    p.wait = WaitKind::none;
    e.running = true;
    e.handle.resume();
    e.running = false;
    if (auto error = std::exchange(p.error, nullptr)) {
        std::string what = "unknown exception";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
        // The step may have destroyed its own behaviour; the handle then reads as null and the
        // error is logged without an owner.
        if (Behaviour* b = e.owner.get()) {
            engine_.report_exception(*b, "routine", what.c_str());
        } else {
            engine_.log().error("Error in a routine: " + what);
        }
    }
    // If the step stopped itself, kill has already marked the entry but left the coroutine. With
    // running now false, this second call frees it.
    if (e.dead || e.handle.done()) {
        kill(e);
        return;
    }
    const Time& t = engine_.time();
    e.wait = p.wait;
    e.frame = t.frame_count();
    e.step = t.fixed_step_count();
    e.eof_pass = eof_passes_;
    if (e.wait == WaitKind::seconds) {
        // From the frame's game time even inside a physics step, whose clock lags behind it.
        e.until = t.time_ + p.wait_seconds;
    } else if (e.wait == WaitKind::real_seconds) {
        e.until = t.real_time() + p.wait_seconds;
    } else if (e.wait == WaitKind::none) {
        // co_await of something that is not a wait: treat as the next frame.
        e.wait = WaitKind::next_frame;
    }
    e.counted = true;
    ++waiting_[static_cast<int>(e.wait)];
}

// Can run twice for one entry, so the handle test guards the freeing. routine_count_ falls only
// when the coroutine is freed, not when the entry is marked dead.
void RoutineScheduler::kill(Entry& e) {
    e.dead = true;
    uncount(e);
    if (e.running) {
        return;  // destroyed right after its current step returns
    }
    if (e.handle) {
        e.handle.destroy();
        e.handle = {};
        --e.object->routine_count_;
    }
}

void RoutineScheduler::stop(RoutineId id) {
    for (auto& e : entries_) {
        if (e->id == id && !e->dead) {
            kill(*e);
        }
    }
    compact();
}

void RoutineScheduler::stop_owned_by(const Behaviour& owner) {
    for (auto& e : entries_) {
        if (!e->dead && e->owner.get() == &owner) {
            kill(*e);
        }
    }
    compact();
}

void RoutineScheduler::stop_on(const GameObject& go) {
    // The count spares objects without routines a walk over the whole list.
    if (go.routine_count_ == 0) {
        return;
    }
    for (auto& e : entries_) {
        if (!e->dead && e->object == &go) {
            kill(*e);
        }
    }
    compact();
}

void RoutineScheduler::stop_all() {
    for (auto& e : entries_) {
        if (!e->dead) {
            kill(*e);
        }
    }
    compact();
}

void RoutineScheduler::compact() {
    if (depth_ > 0) {
        return;
    }
    // A dead entry that still holds a handle has a coroutine to free, so it is kept.
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead && !e->handle; });
}

std::size_t RoutineScheduler::running() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

template <class Ready>
void RoutineScheduler::run_phase(Ready&& ready) {
    ++depth_;
    // Routines started during this pass are not visited: their first step already ran.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        // An entry stopped by an earlier routine of this pass keeps its slot, so the indexes hold
        // and it is skipped here.
        if (!e.dead && ready(e)) {
            resume(e);
        }
    }
    --depth_;
    compact();
}

void RoutineScheduler::run_fixed_step() {
    if (waiting_[static_cast<int>(WaitKind::fixed_step)] == 0) {
        return;
    }
    const std::int64_t step = engine_.time().fixed_step_count();
    // A wait begun at step count 3 resumes once the count is 4. A routine that waits again during
    // this pass is stamped with the current count and stays put.
    run_phase([&](const Entry& e) { return e.wait == WaitKind::fixed_step && e.step < step; });
}

void RoutineScheduler::run_update() {
    if (waiting_[static_cast<int>(WaitKind::next_frame)] +
            waiting_[static_cast<int>(WaitKind::seconds)] +
            waiting_[static_cast<int>(WaitKind::real_seconds)] ==
        0) {
        return;
    }
    const Time& t = engine_.time();
    const std::int64_t frame = t.frame_count();
    // A tolerance keeps 0.1 s from needing a seventh frame of 1/60 s because of rounding.
    constexpr double slack = 1e-7;
    run_phase([&](const Entry& e) {
        // Holds even a wait of 0 seconds until a later frame.
        if (e.frame >= frame) {
            return false;
        }
        switch (e.wait) {
            case WaitKind::next_frame:
                return true;
            case WaitKind::seconds:
                return t.time() + slack >= e.until;
            case WaitKind::real_seconds:
                return t.real_time() + slack >= e.until;
            default:
                return false;
        }
    });
}

void RoutineScheduler::run_end_of_frame() {
    // With eof_passes_ at 5, this pass is 5 and the counter becomes 6. Waits stamped 5 or less
    // resume; one begun during the pass is stamped 6 and is left for the next.
    const std::uint64_t pass = eof_passes_++;
    if (waiting_[static_cast<int>(WaitKind::end_of_frame)] == 0) {
        return;
    }
    run_phase(
        [&](const Entry& e) { return e.wait == WaitKind::end_of_frame && e.eof_pass <= pass; });
}

}  // namespace viza

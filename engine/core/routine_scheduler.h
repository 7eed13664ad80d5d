#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/time/routine.h"

namespace viza {

class Behaviour;
class Engine;
class GameObject;

// Runs the timed sequences started on behaviours. Each routine stands at one wait; the engine
// calls the run_* phases at their places in the frame, and a routine resumes in the first phase
// of its wait's kind that comes after the moment the wait began (never in the resume that set
// it). Stopped routines are destroyed at once, or right after their current step when a routine
// stops itself.
class RoutineScheduler {
public:
    explicit RoutineScheduler(Engine& engine) : engine_(engine) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Takes `routine` and advances it once (up to its first wait). Returns its id, or 0 when it
    // finished in that first advance or is empty.
    RoutineId start(Behaviour& owner, Routine routine);
    void stop(RoutineId id);
    void stop_owned_by(const Behaviour& owner);
    void stop_on(const GameObject& go);
    void stop_all();

    void run_fixed_step();    // after a physics step: physics-tick waits
    void run_update();        // after update: next-frame, game-second and real-second waits
    void run_end_of_frame();  // after render: end-of-frame waits

    std::size_t running() const;

private:
    struct Entry {
        RoutineId id;
        Routine::Handle handle;
        Ref<Behaviour> owner;
        GameObject* object;
        WaitKind wait = WaitKind::none;
        double until = 0;            // seconds waits: game or real time to reach
        std::int64_t frame = 0;      // frame the wait began in
        std::int64_t step = 0;       // physics steps done when the wait began
        std::uint64_t eof_pass = 0;  // end-of-frame passes done when the wait began
        bool running = false;
        bool dead = false;
        bool counted = false;  // included in waiting_[wait]
    };
    void resume(Entry& e);
    void uncount(Entry& e);
    void kill(Entry& e);
    void compact();
    template <class Ready>
    void run_phase(Ready&& ready);

    Engine& engine_;
    std::vector<std::unique_ptr<Entry>> entries_;
    RoutineId next_id_ = 1;
    std::uint64_t eof_passes_ = 0;
    int depth_ = 0;  // phases under way; compaction waits until none is
    // Live routines standing at each WaitKind, so that a phase nobody waits for costs nothing.
    std::size_t waiting_[6] = {};
};

}  // namespace viza

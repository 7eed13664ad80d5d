#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace viza {

class Service;

// Where the frames' time goes, for benchmarks and for finding a slow phase: while an engine has
// one (Engine::set_frame_profile), every phase of its frame loop (the behaviours' hooks, the
// routines, the deferred destroys) and every service's hook is timed with the steady clock and
// summed here. Timing costs some tens of nanoseconds a phase, so profile in a run of its own,
// never in the one whose total you report. Not thread-safe, like the engine.
class FrameProfile {
public:
    struct Entry {
        std::string name;  // "behaviours.update", "PhysicsWorld.fixed_step", ...
        double seconds = 0;
        std::uint64_t calls = 0;
    };
    using Clock = std::chrono::steady_clock;

    // In the order each was first timed.
    const std::vector<Entry>& entries() const { return entries_; }
    // Whole frames timed (Engine::frame from start to end), and their summed time.
    std::uint64_t frames() const { return frames_; }
    double frame_seconds() const { return frame_seconds_; }
    // Forgets every sum (after warm-up frames, say).
    void reset();

    // For the engine: adds a span to the engine's own phase `phase`, or to `service`'s hook.
    // Both names must be string literals (they are told apart by address).
    void add(const char* phase, Clock::duration spent);
    void add(const Service& service, const char* hook, Clock::duration spent);
    void add_frame(Clock::duration spent);

private:
    struct Key {
        const void* who;  // the service, or nullptr for the engine's own phases
        const char* what;
    };
    // The entry of `key`, made with the name `name()` gives when it is new.
    template <class Name>
    Entry& entry(Key key, Name&& name);
    std::vector<Key> keys_;
    std::vector<Entry> entries_;
    std::uint64_t frames_ = 0;
    double frame_seconds_ = 0;
};

}  // namespace viza

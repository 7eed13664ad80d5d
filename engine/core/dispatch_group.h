#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <typeindex>
#include <vector>

namespace viza {

class Behaviour;
struct FrameHookRunners;

// The behaviours of one type in the frame, in the order they joined it. The engine keeps one per
// behaviour type and walks them type by type for each frame hook: a pass over one group is a
// tight loop over a contiguous list whose calls all go to the same function.
struct DispatchGroup {
    std::type_index type;
    const FrameHookRunners* runners;
    std::vector<Behaviour*> members;  // nullptr where one left, until the frame's end
    std::vector<std::uint8_t> runs;   // beside members: 1 while it gets frame callbacks
    // Beside members: when each joined the frame, which orders the calls that go to every
    // behaviour whatever its type (on_scene_loaded). Kept out of the behaviours, which stay small.
    std::vector<std::uint64_t> joined;
    // Slots whose `runs` is 0 (not started, off, inactive, or left). While there are none, a
    // pass reads no flag at all.
    std::uint32_t idle = 0;
    // Grows at every change to the lists or to a flag: a pass sees by it that a callback added,
    // removed, enabled or disabled a behaviour of the group (an addition may have moved the
    // lists).
    std::uint32_t changes = 0;
    std::uint8_t skips = 0;  // hooks the type leaves to the base (Engine::dispatch_skip_*)
    bool has_gaps = false;

    void set_runs(std::size_t slot, bool on) {
        if (runs[slot] != on) {
            runs[slot] = on;
            on ? --idle : ++idle;
            ++changes;
        }
    }
};

// Runs one frame hook on those of the first `count` members of `group` that run, in order, each
// call guarded: an exception is logged naming the object, the type and `hook` (a string literal),
// and the loop goes on with the next behaviour.
using HookRunner = void (*)(DispatchGroup& group, std::size_t count, const char* hook);

// How a behaviour type's frame hooks are run; nullptr where the type leaves a hook to the base,
// which then costs nothing.
struct FrameHookRunners {
    HookRunner fixed_update = nullptr;
    HookRunner update = nullptr;
    HookRunner late_update = nullptr;
};

namespace dispatch_detail {

// Writes the error line of an exception that escaped `hook` of `b` (Engine::report_exception).
void report_exception(const Behaviour& b, const char* hook, const char* what);

template <void (*Call)(Behaviour&)>
void call_guarded(Behaviour& b, const char* hook) {
    try {
        Call(b);
    } catch (const std::exception& e) {
        report_exception(b, hook, e.what());
    } catch (...) {
        report_exception(b, hook, "unknown exception");
    }
}

template <void (*Call)(Behaviour&)>
void run(DispatchGroup& group, std::size_t count, const char* hook) {
    // The lists' addresses are kept in registers: read from the group before every behaviour,
    // they would put two dependent loads ahead of its own (an update's write might, for all the
    // compiler knows, change the group). The change count tells when a callback changed the
    // group: an addition may have moved the lists, whose addresses are then taken again. The
    // count of members taken before the pass leaves newcomers, which have not started anyway,
    // to the next frame.
    const std::uint8_t* runs = group.runs.data();
    Behaviour* const* members = group.members.data();
    std::uint32_t seen = group.changes;
    std::size_t i = 0;
    // Every member runs (a crowd's usual frame): no flag to read, until a callback changes that.
    if (group.idle == 0) {
        while (i < count) {
            call_guarded<Call>(*members[i++], hook);
            if (group.changes != seen) [[unlikely]] {
                break;
            }
        }
    }
    for (; i < count; ++i) {
        if (group.changes != seen) [[unlikely]] {
            runs = group.runs.data();
            members = group.members.data();
            seen = group.changes;
        }
        if (runs[i]) {
            call_guarded<Call>(*members[i], hook);
        }
    }
}

}  // namespace dispatch_detail

}  // namespace viza

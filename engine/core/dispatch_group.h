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
    // Counts the behaviours that ever joined: a pass over the group sees by it that a callback
    // added one, which may have moved the vectors above.
    std::uint32_t joins = 0;
    std::uint8_t skips = 0;  // hooks the type leaves to the base (Engine::dispatch_skip_*)
    bool has_gaps = false;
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
void run(DispatchGroup& group, std::size_t count, const char* hook) {
    // The lists' addresses are kept in registers: read from the group after every call, they
    // would put two dependent loads before each behaviour's own (an update's write might, for
    // all the compiler knows, change the group). A callback may add behaviours to this very
    // group, which may move the lists: the join count tells, and the addresses are taken again.
    // The count taken before the pass leaves the newcomers, which have not started anyway, to
    // the next frame.
    const std::uint8_t* runs = group.runs.data();
    Behaviour* const* members = group.members.data();
    std::uint32_t joins = group.joins;
    for (std::size_t i = 0; i < count; ++i) {
        if (!runs[i]) {
            continue;
        }
        Behaviour& b = *members[i];
        try {
            Call(b);
        } catch (const std::exception& e) {
            report_exception(b, hook, e.what());
        } catch (...) {
            report_exception(b, hook, "unknown exception");
        }
        if (group.joins != joins) [[unlikely]] {
            runs = group.runs.data();
            members = group.members.data();
            joins = group.joins;
        }
    }
}

}  // namespace dispatch_detail

}  // namespace viza

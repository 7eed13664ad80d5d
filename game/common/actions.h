#pragma once

#include <cstdint>
#include <functional>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/time/routine.h"

namespace viza {

// Ready-made timed sequences. Each operation only captures its arguments (by value, at the
// call) and returns the sequence; nothing happens until the caller starts it on one of its own
// behaviours with start_routine. The animator is shared, not owned: if it is gone when a step
// needs it, that step fails with an error line and the sequence ends.
class Actions {
public:
    // Sets the bool `animId` true, waits for the next physics tick, sets it false.
    static Routine AnimateOnce(Ref<Animator> anim, std::int32_t animId);
    // Waits `delay` game seconds, then as above.
    static Routine AnimateOnce(Ref<Animator> anim, std::int32_t animId, float delay);
    // Sets the float `animId` to `value`, waits for the end of the frame, sets it to 0.
    static Routine AnimateOnceFloat(Ref<Animator> anim, std::int32_t animId, float value);
    // Waits `delay` game seconds, then sets the bool `animId` to `value`.
    static Routine SetBool(Ref<Animator> anim, std::int32_t animId, bool value, float delay);
    // Waits `delay` game seconds, then calls `action`.
    static Routine DelayCall(std::function<void()> action, float delay);
    // Waits `delay` game seconds, then calls `action` with the captured `value`.
    template <class T>
    static Routine DelayCall(std::function<void(T)> action, T value, float delay) {
        co_await WaitSeconds{delay};
        action(value);
    }
};

}  // namespace viza

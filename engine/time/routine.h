#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

namespace viza {

using RoutineId = std::uint64_t;

// The five waits a timed sequence can stand at. Game-time seconds are counted on the scaled clock
// from the end of the frame that started the wait (they stand still at time scale 0); real
// seconds keep running whatever the time scale.
struct WaitSeconds {
    double seconds;
};
struct WaitRealSeconds {
    double seconds;
};
struct WaitFixedStep {};   // the next physics tick
struct WaitEndOfFrame {};  // after the current frame has been drawn
struct WaitNextFrame {};   // the next frame, after its updates

enum class WaitKind { none, seconds, real_seconds, fixed_step, end_of_frame, next_frame };

// Thrown by Routine::reset: a sequence runs once and cannot be rewound; build a new one instead.
class NotSupported : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A timed sequence: a C++20 coroutine that co_awaits the waits above. Created suspended, so
// building one and never starting it does nothing; Behaviour::start_routine hands it to the
// engine, whose first advance runs up to the first wait. Move-only; owns its coroutine frame until
// the engine takes it.
class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::none;
        double wait_seconds = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitSeconds w) {
            return set(WaitKind::seconds, w.seconds);
        }
        std::suspend_always await_transform(WaitRealSeconds w) {
            return set(WaitKind::real_seconds, w.seconds);
        }
        std::suspend_always await_transform(WaitFixedStep) { return set(WaitKind::fixed_step, 0); }
        std::suspend_always await_transform(WaitEndOfFrame) {
            return set(WaitKind::end_of_frame, 0);
        }
        std::suspend_always await_transform(WaitNextFrame) { return set(WaitKind::next_frame, 0); }

    private:
        std::suspend_always set(WaitKind kind, double seconds) {
            wait = kind;
            wait_seconds = seconds;
            return {};
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { destroy(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // Runs the steps up to the next wait (or the end). Does nothing once finished. Rethrows an
    // exception that escaped the steps. The engine calls this; tests may too.
    void advance();
    // The wait the routine stands at after the last advance.
    WaitKind waiting_for() const { return handle_ ? handle_.promise().wait : WaitKind::none; }
    double wait_seconds() const { return handle_ ? handle_.promise().wait_seconds : 0; }

    // Always throws NotSupported.
    [[noreturn]] void reset();

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    void destroy() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }
    Handle handle_;
};

}  // namespace viza

/*
 * Resumes a coroutine one wait at a time and passes on exceptions that escaped it.
 */
#include "engine/time/routine.h"

namespace viza {

void Routine::advance() {
    if (!handle_ || handle_.done()) {
        return;
    }
    // Cleared first, so a routine that finishes does not keep reporting its last wait.
    handle_.promise().wait = WaitKind::none;
    handle_.resume();
    if (auto error = std::exchange(handle_.promise().error, nullptr)) {
        std::rethrow_exception(error);
    }
}

void Routine::reset() {
    throw NotSupported("a timed sequence cannot be restarted; build a new one");
}

}  // namespace viza

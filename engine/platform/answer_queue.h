#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace viza {

class Engine;

// One answer from the ad host: call `operation` by name on the active scene object named `object`
// with the text `text`. All three are outside input: arbitrary bytes, of any length within the
// queue's limits, carried exactly as they came.
struct Answer {
    std::string object;
    std::string operation;
    std::string text;
};

// Answers from the ad host, which may arrive on any thread, held until the main thread delivers
// them at the start of the next frame (AndroidBridge::frame_start calls deliver).
//
// Only operations on the allow-list are reached: the game names, per scene object, the operations
// the ad host may call. An allowed operation taking one string gets the text; one taking no
// argument is called without it; anything else is refused. Every refusal is an error line naming
// the object and the operation; the text itself never reaches the log.
class AnswerQueue {
public:
    // An allow-list entry for this object name lets the operations through on any object.
    static constexpr std::string_view any_object = "*";
    // Limits on what waits between frames; an answer past either is dropped (counted, and reported
    // in one error line at the next delivery) so a flood cannot grow memory without bound.
    static constexpr std::size_t max_pending = 256;
    static constexpr std::size_t max_pending_bytes = std::size_t{16} << 20;

    // Lets the ad host call `operations` on the object named `object`. Adds to what was allowed
    // before; nothing is ever taken off. Main thread only.
    void allow(std::string_view object, std::initializer_list<std::string_view> operations);
    bool is_allowed(std::string_view object, std::string_view operation) const;

    // Queues an answer. Any thread; copies the three texts. False when the queue was full and the
    // answer was dropped.
    bool push(std::string_view object, std::string_view operation, std::string_view text);

    // Delivers every answer queued before the call, in arrival order: finds the object (active
    // objects, as Engine::find) and sends it the operation. Answers queued while this runs (by a
    // receiver, or by another thread) wait for the next call. Main thread only.
    void deliver(Engine& engine);

    std::size_t pending() const;

private:
    void deliver_one(Engine& engine, const Answer& answer);

    mutable std::mutex mutex_;  // guards queue_, queued_bytes_, dropped_
    std::vector<Answer> queue_;
    std::size_t queued_bytes_ = 0;
    std::size_t dropped_ = 0;

    std::unordered_map<std::string, std::unordered_set<std::string>> allowed_;  // main thread
};

}  // namespace viza

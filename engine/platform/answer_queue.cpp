/*
 * Moves outside answers from any thread to scene objects on the main thread. push copies an answer
 * into the queue under the mutex; deliver takes the whole queue at once and passes each answer to
 * deliver_one, which checks the allow-list, finds the object and looks at its receivers before
 * sending. The allow-list itself has no lock, so it stays on the main thread.
 */
#include "engine/platform/answer_queue.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/platform/utf.h"

namespace viza {

namespace {

// Names in error lines come from outside: keep them short, valid UTF-8 and on one line.
std::string for_log(std::string_view name) {
    constexpr std::size_t limit = 64;
    // The cut counts bytes and may split a multi-byte character; the trip through UTF-16 and back
    // turns such remains into valid UTF-8.
    std::string out = utf16_to_utf8(utf8_to_utf16(name.substr(0, limit)));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    if (name.size() > limit) {
        out += "...";
    }
    return "\"" + out + "\"";
}

}  // namespace

void AnswerQueue::allow(std::string_view object,
                        std::initializer_list<std::string_view> operations) {
    auto& ops = allowed_[std::string(object)];
    for (std::string_view op : operations) {
        ops.emplace(op);
    }
}

bool AnswerQueue::is_allowed(std::string_view object, std::string_view operation) const {
    // Tries the object's own entry first, then the wildcard one, so an operation allowed under "*"
    // passes for an object with no entry.
    for (std::string_view key : {object, any_object}) {
        auto it = allowed_.find(std::string(key));
        if (it != allowed_.end() && it->second.count(std::string(operation)) != 0) {
            return true;
        }
    }
    return false;
}

bool AnswerQueue::push(std::string_view object, std::string_view operation, std::string_view text) {
    const std::size_t bytes = object.size() + operation.size() + text.size();
    std::lock_guard lock(mutex_);
    // Comparing with the room left avoids a sum that could overflow, and the subtraction cannot
    // wrap because queued_bytes_ never passes the limit. With 16777000 of 16777216 bytes queued,
    // an answer of 216 bytes fits and one of 217 is dropped.
    if (queue_.size() >= max_pending || bytes > max_pending_bytes - queued_bytes_) {
        ++dropped_;
        return false;
    }
    queue_.push_back({std::string(object), std::string(operation), std::string(text)});
    queued_bytes_ += bytes;
    return true;
}

std::size_t AnswerQueue::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void AnswerQueue::deliver(Engine& engine) {
    std::vector<Answer> batch;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock and delivering outside it lets a receiver call push without
        // deadlock; its answer lands in the emptied queue_ for the next call.
        batch.swap(queue_);
        queued_bytes_ = 0;
        std::swap(dropped, dropped_);
    }
    if (dropped > 0) {
        engine.log().error("Ad host answers dropped: " + std::to_string(dropped) +
                           " arrived while the answer queue was full");
    }
    for (const Answer& answer : batch) {
        deliver_one(engine, answer);
    }
}

void AnswerQueue::deliver_one(Engine& engine, const Answer& answer) {
    const std::string what =
        "Ad host answer " + for_log(answer.operation) + " to " + for_log(answer.object);
    if (!is_allowed(answer.object, answer.operation)) {
        engine.log().error(what + " refused: the operation is not on the allow-list " +
                           "(AnswerQueue::allow)");
        return;
    }
    // Looked up per answer, because an earlier answer in the batch may have changed the scene.
    GameObject* go = engine.find(answer.object);
    if (!go) {
        engine.log().error(what + " not delivered: no active object of that name");
        return;
    }
    // The answer carries one string; a receiver taking no argument is called without it, and one
    // taking a number or a flag would have to guess at a conversion of outside text, so it is
    // refused instead.
    bool takes_text = false;
    bool takes_other = false;
    for (const auto& c : go->components()) {
        const TypeInfoBase* info = c->type_info();
        const OperationInfo* op = info ? info->operation(answer.operation) : nullptr;
        if (!op) {
            continue;
        }
        takes_text = takes_text || op->arg == ArgKind::string;
        takes_other = takes_other || (op->arg != ArgKind::string && op->arg != ArgKind::none);
    }
    // Decided after looking at every component, so one unsuitable receiver stops the message
    // before any other has run. If no component has the operation, both flags stay false and it is
    // sent without text.
    if (takes_other) {
        engine.log().error(what + " refused: a receiver takes an argument other than one string");
        return;
    }
    if (takes_text) {
        engine.send_message(*go, answer.operation, answer.text);
    } else {
        engine.send_message(*go, answer.operation);
    }
}

}  // namespace viza

// Calls by name and trigger reports to behaviours.
#include "engine/core/engine.h"

#include "engine/core/type_registry.h"

namespace viza {

// --- messages -------------------------------------------------------------------------------

int Engine::send_message(GameObject& go, std::string_view operation, const MessageArg& arg) {
    if (!go.active_in_hierarchy_ || go.destroying_) {
        log_.error("Message \"" + std::string(operation) + "\" not delivered: \"" +
                   object_path(go) + "\" is inactive");
        return 0;
    }
    int received = 0;
    // A receiver may add components; only those present when the message was sent get it.
    std::vector<Ref<Component>> targets;
    for (auto& c : go.components_) {
        if (c->type_info_ && c->type_info_->operation(operation)) {
            targets.emplace_back(c.get());
        }
    }
    for (auto& ref : targets) {
        Component* c = ref.get();
        if (!c) {
            continue;
        }
        if (auto* b = as_behaviour(c); b && b->destroyed_) {
            continue;
        }
        const OperationInfo* op = c->type_info_->operation(operation);
        ++received;
        guarded(*c, op->name.c_str(), [&] { op->call(*c, arg); });
    }
    if (received == 0) {
        log_.error("Message \"" + std::string(operation) + "\" to \"" + object_path(go) +
                   "\" has no receiver");
    }
    return received;
}

void Engine::notify_trigger(GameObject& go, TriggerPhase phase, Collider& other) {
    const std::uint8_t left_to_base = static_cast<std::uint8_t>(1u << static_cast<int>(phase));
    if (!go.active_in_hierarchy_ || go.destroying_ || (go.trigger_deaf_ & left_to_base)) {
        return;
    }
    static constexpr const char* names[] = {"on_trigger_enter", "on_trigger_stay",
                                            "on_trigger_exit"};
    const char* hook = names[static_cast<int>(phase)];
    // Disabled behaviours hear triggers too, so a trigger can switch a behaviour back on. Most
    // objects in a volume have no behaviour that listens: those cost a look at each component.
    // Handles, since one callback may destroy what a later one would have heard.
    constexpr std::size_t inline_targets = 8;
    Ref<Behaviour> few[inline_targets];
    std::vector<Ref<Behaviour>> many;
    std::size_t count = 0;
    for (auto& c : go.components_) {
        if (!c->is_behaviour_) {
            continue;
        }
        auto* b = static_cast<Behaviour*>(c.get());
        if (b->awoken_ && !b->destroyed_ && !(b->triggers_left_to_base_ & left_to_base)) {
            if (count < inline_targets) {
                few[count] = b;
            } else {
                many.emplace_back(b);
            }
            ++count;
        }
    }
    if (count == 0) {
        go.trigger_deaf_ |= left_to_base;  // until a behaviour here awakes
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Behaviour* b = i < inline_targets ? few[i].get() : many[i - inline_targets].get();
        if (!b || !go.active_in_hierarchy_ || go.destroying_) {
            continue;
        }
        guarded(*b, hook, [&] {
            switch (phase) {
                case TriggerPhase::enter:
                    b->on_trigger_enter(other);
                    break;
                case TriggerPhase::stay:
                    b->on_trigger_stay(other);
                    break;
                case TriggerPhase::exit:
                    b->on_trigger_exit(other);
                    break;
            }
        });
    }
}

}  // namespace viza

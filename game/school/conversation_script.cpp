/*
 * Runs a conversation as a two-state machine polled in update(), with `talking_` as the state.
 * Trigger events only record whether the player is in the zone; the action button and the message
 * window decide when a talk begins and ends. Both changes go through tell(), which sends the
 * operation by name to everyone concerned.
 */
#include "game/school/conversation_script.h"

#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "game/player/viza_controller.h"
#include "game/school/sensei_script.h"

namespace viza {

void ConversationScript::describe(TypeInfo<ConversationScript>& t) {
    t.field("line", &ConversationScript::line).field("Player", &ConversationScript::Player);
}

void ConversationScript::start() {
    Player = engine().find("Player");
    viza_ = Player ? Player->get_component<VizaController>() : nullptr;
    if (!viza_ || !viza_->window) {
        engine().log().error("ConversationScript on \"" + game_object().name() + "\": " +
                             (viza_ ? "the player's message window is not set"
                                    : "no \"Player\" with a VizaController") +
                             "; nobody talks to this character");
    }
}

void ConversationScript::on_trigger_enter(Collider& other) {
    if (other.game_object().name() == "Player") {
        player_inside_ = true;
    }
}

// Leaving the zone does not end a running conversation; it only prevents the next one.
void ConversationScript::on_trigger_exit(Collider& other) {
    if (other.game_object().name() == "Player") {
        player_inside_ = false;
    }
}

void ConversationScript::update() {
    VizaController* viza = viza_.get();
    if (!viza || !viza->window) {
        return;
    }
    // While talking, only the window matters. The return keeps one frame from both ending a talk
    // and starting another.
    if (talking_) {
        if (!viza->window->active_in_hierarchy()) {
            end();
        }
        return;
    }
    if (player_inside_ && viza->isPressedActionButton && !viza->window->active_in_hierarchy()) {
        begin();
    }
}

// The start is announced before the window opens, so the listeners have reacted by the time the
// line is shown.
void ConversationScript::begin() {
    talking_ = true;
    tell("OnConversationStart");
    if (VizaController* viza = viza_.get()) {
        viza->ShowWindow(line);
    }
}

void ConversationScript::end() {
    talking_ = false;
    tell("OnConversationEnd");
}

void ConversationScript::tell(const char* operation) {
    Engine& e = engine();
    if (GameObject* player = Player.get(); player && player->active_in_hierarchy()) {
        e.send_message(*player, operation);
    }
    e.for_each_object([&](GameObject& go) {
        if (go.active_in_hierarchy() && !go.is_destroying() && go.get_component<SenseiScript>()) {
            e.send_message(go, operation);
        }
    });
    // The character hears it only when it answers (Riruvo does; the other greeters do not), so
    // the others cost no error line.
    for (const auto& c : game_object().components()) {
        const TypeInfoBase* info = c->type_info();
        // The message goes to the whole object, so the first behaviour that answers is enough;
        // without the break, a second one would cause it to be sent twice. This script itself does
        // not count as an answer.
        if (c.get() != this && info && info->operation(operation)) {
            e.send_message(game_object(), operation);
            break;
        }
    }
}

}  // namespace viza

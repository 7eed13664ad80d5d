/*
 * Adds a conversation answer to the shared greeting, registered by name so that a sent message can
 * reach it.
 */
#include "game/school/riruvo_uehara_script.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"

namespace viza {

void RiruvoUeharaScript::describe(TypeInfo<RiruvoUeharaScript>& t) {
    describe_greeting(t);
    t.operation("OnConversationStart", &RiruvoUeharaScript::OnConversationStart);
}

void RiruvoUeharaScript::OnConversationStart() {
    anim->set_bool("Hello", false);
    Player->transform().look_at(transform().position());
}

}  // namespace viza

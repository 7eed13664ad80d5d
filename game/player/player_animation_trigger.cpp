/*
 * Passes animation events on from the character model: attack events go to the player's
 * VizaController, sound events to the audio source beside this component. start looks both up and
 * has to run before the first event arrives, because the handlers work through the handles it
 * fills.
 */
#include "game/player/player_animation_trigger.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "game/player/viza_controller.h"

namespace viza {

void PlayerAnimationTrigger::describe(TypeInfo<PlayerAnimationTrigger>& t) {
    // The strings are the names by which the clips' events find these operations, so renaming one
    // here means changing the clips too.
    t.field("Player", &PlayerAnimationTrigger::Player)
        .field("swordSwing", &PlayerAnimationTrigger::swordSwing)
        .field("scytedSwing", &PlayerAnimationTrigger::scytedSwing)
        .field("hitSound", &PlayerAnimationTrigger::hitSound)
        .operation("PlaySlashEffect_1", &PlayerAnimationTrigger::PlaySlashEffect_1)
        .operation("PlaySlashEffect_2", &PlayerAnimationTrigger::PlaySlashEffect_2)
        .operation("StopAttack", &PlayerAnimationTrigger::StopAttack)
        .operation("OnAnimEnd", &PlayerAnimationTrigger::OnAnimEnd)
        .operation("StepSound", &PlayerAnimationTrigger::StepSound)
        .operation("SwordSound", &PlayerAnimationTrigger::SwordSound)
        .operation("ScyteSound", &PlayerAnimationTrigger::ScyteSound)
        .operation("StartDamageSound", &PlayerAnimationTrigger::StartDamageSound);
}

void PlayerAnimationTrigger::start() {
    // Replaces whatever the scene data put in `Player`, so the object's name in the scene decides
    // which one receives the attacks.
    Player = engine().find("Player");
    vizaScript = Player ? Player->get_component<VizaController>() : nullptr;
    myAudio = game_object().get_component<AudioSource>();
    // One line is logged even when both are missing, and it then names the controller.
    if (!vizaScript || !myAudio) {
        engine().log().error(
            "PlayerAnimationTrigger on \"" + game_object().name() + "\": no " +
            (!vizaScript ? "\"Player\" with its VizaController" : "AudioSource on this object"));
    }
}

void PlayerAnimationTrigger::PlaySlashEffect_1() {
    vizaScript->PlaySlashEffect_1();
}
void PlayerAnimationTrigger::PlaySlashEffect_2() {
    vizaScript->PlaySlashEffect_2();
}
void PlayerAnimationTrigger::StopAttack() {
    vizaScript->StopAttack();
}
void PlayerAnimationTrigger::OnAnimEnd() {
    vizaScript->OnAnimEnd();
}
void PlayerAnimationTrigger::StepSound() {
    // Plays the clip set on the source itself, while the other sounds pass a clip held by this
    // component; giving the source another clip therefore changes the footsteps.
    myAudio->play();
}
void PlayerAnimationTrigger::SwordSound() {
    myAudio->play_one_shot(swordSwing);
}
void PlayerAnimationTrigger::ScyteSound() {
    myAudio->play_one_shot(scytedSwing);
}

void PlayerAnimationTrigger::StartDamageSound() {
    myAudio->play_one_shot(hitSound);
    engine().log().info("SoundPlay");
}

}  // namespace viza

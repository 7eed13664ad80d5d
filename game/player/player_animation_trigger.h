#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class AudioSource;
class GameObject;
class VizaController;

// Beside the character model's animator: the model's clips name these operations in their events.
// The attack events go on to the player controller on "Player"; the sounds play on the model's
// own audio source, whose own clip is the step sound. Set-up on the first frame: "Player", its
// VizaController and the audio source on this object.
class PlayerAnimationTrigger : public Behaviour {
public:
    static void describe(TypeInfo<PlayerAnimationTrigger>& t);

    Ref<GameObject> Player;    // found by name on the first frame
    AudioClipRef swordSwing;   // the swords' swing
    AudioClipRef scytedSwing;  // the scythe's swing
    AudioClipRef hitSound;

    void PlaySlashEffect_1();
    void PlaySlashEffect_2();
    void StopAttack();
    void OnAnimEnd();
    // The step sound from its beginning (restarting it when it plays).
    void StepSound();
    // One-shots, layered over what the source plays.
    void SwordSound();
    void ScyteSound();
    // Plays the hit and writes "SoundPlay" to the log.
    void StartDamageSound();

protected:
    void start() override;

private:
    Ref<VizaController> vizaScript;
    Ref<AudioSource> myAudio;
};

}  // namespace viza

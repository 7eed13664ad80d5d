#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class AudioSource;
class GameObject;

// The kinds of moment the game gives a sound to.
enum class GameSound {
    press,             // any button below the object, clicked
    coin_gained,       // the store's coins went up
    coin_spent,        // the wardrobe took coins for an item
    not_enough_coins,  // the wardrobe refused an item it cannot pay for
    student_hit,       // a weapon that hurts the club hit the student
    wrong_weapon,      // a weapon that does not
    defeat,            // the hit that defeated the student
    cry,               // the student starts crying
    alert,             // the teacher saw the drawn weapon
    caught,            // the teacher counted a warning
    mission_complete,  // a club's quota reached
    game_over,         // the catch past the tolerated warnings
    revive,            // the warnings cleared after the rewarded ad
};

// What the game's events sound like on one object ("GameSounds", beside an AudioSource): one clip
// per kind, played once, layered over what the source plays, at the moment of the event (the
// behaviour that handles the event calls play). Scene data: one field per kind, named as in
// GameSound ("press", "coin_gained", ...), each a clip path or null. A kind without a clip is
// silent, and so is an object without GameSounds: sound is scene data, and a scene without it
// plays without it.
//
// "press": on its first frame the component listens to the click of every button below its
// object, inactive ones too (buttons made later are not heard). The mute, and the time scale 0
// of the pause menu, follow the AudioSource's rules (see AudioSource: menu sources set
// "game_time" false so that their clicks are heard in the pause menu).
//
// A clip set without an AudioSource on the object is one error line on the first frame, and
// nothing plays.
class GameSounds : public Behaviour {
public:
    static void describe(TypeInfo<GameSounds>& t);

    AudioClipRef press, coin_gained, coin_spent, not_enough_coins, student_hit, wrong_weapon,
        defeat, cry, alert, caught, mission_complete, game_over, revive;

    // Plays `sound` on `go` when `go` has GameSounds with a clip for it; nothing otherwise.
    static void play(GameObject* go, GameSound sound);
    void play(GameSound sound);

protected:
    void start() override;

private:
    const AudioClipRef& clip(GameSound sound) const;
    AudioSource* source();

    Ref<AudioSource> source_;
    bool looked_ = false;
};

}  // namespace viza

#include "game/common/game_sounds.h"

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

namespace viza {

void GameSounds::describe(TypeInfo<GameSounds>& t) {
    t.field("press", &GameSounds::press)
        .field("coin_gained", &GameSounds::coin_gained)
        .field("coin_spent", &GameSounds::coin_spent)
        .field("not_enough_coins", &GameSounds::not_enough_coins)
        .field("student_hit", &GameSounds::student_hit)
        .field("wrong_weapon", &GameSounds::wrong_weapon)
        .field("defeat", &GameSounds::defeat)
        .field("cry", &GameSounds::cry)
        .field("alert", &GameSounds::alert)
        .field("caught", &GameSounds::caught)
        .field("mission_complete", &GameSounds::mission_complete)
        .field("game_over", &GameSounds::game_over)
        .field("revive", &GameSounds::revive);
}

const AudioClipRef& GameSounds::clip(GameSound sound) const {
    switch (sound) {
        case GameSound::press:
            return press;
        case GameSound::coin_gained:
            return coin_gained;
        case GameSound::coin_spent:
            return coin_spent;
        case GameSound::not_enough_coins:
            return not_enough_coins;
        case GameSound::student_hit:
            return student_hit;
        case GameSound::wrong_weapon:
            return wrong_weapon;
        case GameSound::defeat:
            return defeat;
        case GameSound::cry:
            return cry;
        case GameSound::alert:
            return alert;
        case GameSound::caught:
            return caught;
        case GameSound::mission_complete:
            return mission_complete;
        case GameSound::game_over:
            return game_over;
        case GameSound::revive:
            return revive;
    }
    return press;
}

AudioSource* GameSounds::source() {
    if (!looked_) {
        looked_ = true;
        source_ = game_object().get_component<AudioSource>();
        if (!source_) {
            engine().log().error("GameSounds on \"" + object_path(game_object()) +
                                 "\": no AudioSource on this object; its sounds are not heard");
        }
    }
    return source_.get();
}

void GameSounds::start() {
    source();
    if (press.empty()) {
        return;
    }
    Ref<GameSounds> self(this);
    for (ButtonBase* button : game_object().get_components_in_children<ButtonBase>(true)) {
        button->add_listener([self] {
            if (GameSounds* sounds = self.get()) {
                sounds->play(GameSound::press);
            }
        });
    }
}

void GameSounds::play(GameSound sound) {
    const AudioClipRef& c = clip(sound);
    if (c.empty() || !is_active_and_enabled()) {
        return;
    }
    if (AudioSource* s = source(); s && s->is_active_and_enabled()) {
        s->play_one_shot(c);
    }
}

void GameSounds::play(GameObject* go, GameSound sound) {
    if (!go) {
        return;
    }
    if (auto* sounds = go->get_component<GameSounds>()) {
        sounds->play(sound);
    }
}

}  // namespace viza

#include "engine/audio/audio_group.h"

namespace viza {

std::optional<AudioGroup> audio_group_from_name(std::string_view name) {
    if (name == "effects") {
        return AudioGroup::effects;
    }
    if (name == "music") {
        return AudioGroup::music;
    }
    return std::nullopt;
}

const char* audio_group_name(AudioGroup group) {
    return group == AudioGroup::music ? "music" : "effects";
}

}  // namespace viza

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/field_traits.h"

namespace viza {

// The volume groups a source belongs to: the player can turn music down without losing the
// effects, and the other way round. Each group has one volume in the AudioSystem.
enum class AudioGroup { effects, music };
inline constexpr int audio_group_count = 2;

// "effects", "music"; nullopt for anything else.
std::optional<AudioGroup> audio_group_from_name(std::string_view name);
const char* audio_group_name(AudioGroup group);

// Scene data names a group by its name; an unknown one is a load error naming the field.
template <>
struct FieldTraits<AudioGroup> {
    static constexpr const char* kind = "audio group";
    static void read(const Json& j, AudioGroup& v, GameObject&, RefResolver&) {
        if (!j.is_string()) {
            throw FieldError("expected an audio group name, got " + std::string(j.type_name()));
        }
        const auto group = audio_group_from_name(j.get<std::string>());
        if (!group) {
            throw FieldError("unknown audio group " + j.dump() + " (effects or music)");
        }
        v = *group;
    }
    static Json write(const AudioGroup& v) { return audio_group_name(v); }
    static void copy(const AudioGroup& s, AudioGroup& d, const CloneMap&) { d = s; }
};

}  // namespace viza

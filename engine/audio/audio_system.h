#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/service.h"

namespace viza {

class TypeRegistry;
class Engine;
class AudioSource;

// The engine's audio: loaded clips, the voices that AudioSources play, the global audio pause and
// the back end that makes them heard (the null back end unless told otherwise).
//
// Playback clock: voices advance in the update phase by the frame's real time, whatever the time
// scale; a voice first advances in the frame after the one that started it, so a clip of d
// seconds keeps its source playing until d seconds of real time have passed over the following
// frames. A voice that does not loop then ends; one that loops wraps around.
//
// Global pause (the game's mute): while on, nothing is heard and no voice advances; voices keep
// their place and sources keep reporting that they play. A source's own clip started during the
// pause waits at its beginning (one-shots are dropped: see AudioSource). It belongs to the
// engine, so it lasts across scene loads for the whole run.
//
// Volume groups: every voice is heard at its source's volume times its group's volume (music,
// effects; 1 each until set), changed at once for what plays. The global pause silences every
// group alike.
class AudioSystem : public Service {
public:
    explicit AudioSystem(Engine& engine);
    ~AudioSystem() override;

    // The engine's AudioSystem (the null back end until one is set); std::logic_error when the
    // engine was built without one.
    static AudioSystem& of(Engine& engine);

    // --- back end ------------------------------------------------------------------------
    // Replaces the back end; voices already playing go on in the new one from where they are,
    // and it takes the current pause state. A null `backend` means the null back end.
    void set_backend(std::unique_ptr<AudioBackend> backend);
    // Switches to the SDL2 back end. Without an audio device it logs so once (info line) and
    // keeps the current back end, so the game runs silently; returns whether SDL audio is in use.
    // Defined in viza_audio_sdl: link that to call it.
    bool use_sdl();
    AudioBackend& backend() { return *backend_; }
    // The back end when it is the null one (its record serves tests and scenario checks).
    NullAudioBackend* null_backend() { return null_; }

    // --- global pause --------------------------------------------------------------------
    void set_paused(bool paused);
    bool paused() const { return paused_; }

    // --- volume groups ------------------------------------------------------------------
    // Clamped to [0, 1]; applies at once to every voice of the group. A non-finite value is an
    // error line and changes nothing.
    void set_group_volume(AudioGroup group, float volume);
    float group_volume(AudioGroup group) const { return group_volume_[index(group)]; }

    // --- clips ---------------------------------------------------------------------------
    // The clip at `path` below the assets folder (read through AssetReader), decoded once and
    // shared (while the back end plays nothing, only its length is read, and its samples when a
    // back end that plays them is set). Never null: a path the reader refuses (absolute, climbing,
    // a link out of the folder, not a regular file, over the sound size limit), a missing file or a
    // faulty one gives an empty clip and one error line naming the path and the fault (the failure
    // is remembered, so the line is not repeated).
    std::shared_ptr<const AudioClip> clip(std::string_view path);

    // Voices playing now (main clips and one-shots of every source).
    std::size_t voice_count() const { return voices_.size(); }

    void update_phase(float dt) override;

private:
    friend class AudioSource;
    struct Voice {
        VoiceId id;
        AudioSource* source;  // a source removes its voices before it goes
        std::shared_ptr<const AudioClip> clip;
        double position;   // seconds
        float scale;       // one-shot volume scale; 1 for a main clip
        AudioGroup group;  // the source's group when it started
        bool loop;
        bool one_shot;
        std::int64_t started_frame;
    };
    // Starts a voice for `source`; 0 for an empty clip (nothing to hear).
    VoiceId start_voice(AudioSource& source, std::shared_ptr<const AudioClip> clip, float scale,
                        bool loop, bool one_shot);
    void stop_voice(VoiceId id);
    void stop_source(const AudioSource& source);
    void source_volume_changed(const AudioSource& source);
    void set_voice_loop(VoiceId id, bool loop);
    const Voice* voice(VoiceId id) const;
    bool source_playing(const AudioSource& source) const;
    VoiceStart describe(const Voice& v) const;
    float heard_volume(const Voice& v) const;
    static std::size_t index(AudioGroup g) { return static_cast<std::size_t>(g); }

    Engine& engine_;
    std::unique_ptr<AudioBackend> backend_;
    NullAudioBackend* null_ = nullptr;
    bool paused_ = false;
    float group_volume_[audio_group_count] = {1, 1};
    double last_real_time_;  // the engine's real time at the last update phase
    VoiceId next_id_ = 1;
    std::vector<Voice> voices_;
    // Loads `clip` (named, otherwise empty) in full or, for a back end that plays nothing, its
    // length only; logs what is wrong with it.
    void load(AudioClip& clip, bool samples);
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
};

// Registers the audio components (AudioSource) so scene files can name them; registering twice is
// harmless.
void register_audio_types(TypeRegistry& registry);

}  // namespace viza

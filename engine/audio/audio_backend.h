#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_group.h"

namespace viza {

// One sound being played: a source's clip, or a one-shot layered over it.
using VoiceId = std::uint32_t;

struct VoiceStart {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;   // never null, never empty
    float volume = 1;                        // 0 and up; 1 is the clip as recorded
    AudioGroup group = AudioGroup::effects;  // its source's group (already in `volume`)
    bool loop = false;
    bool one_shot = false;
    double offset = 0;        // seconds into the clip to start from
    std::string source_path;  // object path of the AudioSource that plays it
    double time = 0;          // the engine's real time when it started, seconds
};

// Where the AudioSystem's voices are heard. The AudioSystem decides when a voice starts and ends
// (it keeps the playback clock); a back end only makes the sound. Calls come from the main thread;
// ids of voices that already ended are ignored.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* name() const = 0;
    virtual void start(const VoiceStart& voice) = 0;
    virtual void stop(VoiceId id) = 0;
    virtual void set_volume(VoiceId id, float volume) = 0;
    virtual void set_loop(VoiceId id, bool loop) = 0;
    // While paused nothing is heard and every voice keeps its place.
    virtual void set_paused(bool paused) = 0;
    // Whether it reads the clips' samples. One that does not is handed clips holding only their
    // length (AudioClip::undecoded_frames), which spares decoding them.
    virtual bool plays_samples() const { return true; }
};

// What the null back end saw played.
struct PlayRecord {
    std::string clip;    // the clip's path ("sounds/step.wav")
    std::string source;  // object path of the AudioSource
    double time = 0;     // the engine's real time, seconds
    bool one_shot = false;
    float volume = 1;  // as heard: the source's volume, a one-shot's scale, the group's volume
    AudioGroup group = AudioGroup::effects;
    bool paused = false;  // started while the global audio pause was on
};

// Silent back end for headless runs and tests: records every start. The record keeps the latest
// `record_limit` entries; `total()` keeps counting past it, so positions taken from it (marks)
// stay meaningful in long runs, and so do the counts by clip.
class NullAudioBackend : public AudioBackend {
public:
    static constexpr std::size_t record_limit = 10000;

    NullAudioBackend();

    const char* name() const override { return "null"; }
    void start(const VoiceStart& voice) override;
    void stop(VoiceId id) override;
    void set_volume(VoiceId, float) override {}
    void set_loop(VoiceId, bool) override {}
    void set_paused(bool paused) override { paused_ = paused; }
    bool plays_samples() const override { return false; }

    // The kept entries, oldest first; entry i has the position first_position() + i.
    const std::deque<PlayRecord>& record() const { return record_; }
    std::size_t first_position() const { return dropped_; }
    // How many starts were recorded since this back end was made.
    std::size_t total() const { return dropped_ + record_.size(); }
    // Unique per back end made in this process: tells records of one run from another's.
    std::uint64_t serial() const { return serial_; }
    // Starts of each clip since this back end was made, by clip path.
    const std::map<std::string, std::size_t>& counts() const { return counts_; }
    // "sounds: 3 started; hit 1, step 2" (clips by file name without folder and extension, in
    // name order), for a run's summary.
    std::string summary() const;
    // Voices started and not yet stopped.
    std::size_t voice_count() const { return voices_.size(); }
    bool paused() const { return paused_; }

private:
    std::deque<PlayRecord> record_;
    std::map<std::string, std::size_t> counts_;
    std::size_t dropped_ = 0;
    std::unordered_set<VoiceId> voices_;
    std::uint64_t serial_;
    bool paused_ = false;
};

}  // namespace viza

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace viza {

// Sums voices into interleaved stereo float frames at the output's sample rate: clips of any rate
// are resampled (linear interpolation), mono ones go to both sides, each voice is scaled by its
// volume and the sum is clamped to [-1, 1]. A voice that does not loop ends when it reaches its
// end. A stopped voice fades out over `fade_seconds` rather than being cut, so that a restarted
// step or the music of a scene that closes does not click; it can no longer be changed.
//
// Real time: mix() runs on a back end's audio thread and never allocates or frees memory. The
// voices live in `max_voices` slots made with the mixer; a voice that ends in mix() only leaves
// its slot, and the clip it held is let go by the next start() or stop() there, on the main
// thread. With every slot taken, start() replaces the oldest voice that does not loop, or drops
// the new one when all of them loop.
//
// Not thread-safe: a back end that mixes on another thread guards every call.
class AudioMixer {
public:
    static constexpr std::size_t max_voices = 64;
    static constexpr double fade_seconds = 0.005;

    explicit AudioMixer(int output_rate);

    void start(const VoiceStart& voice);
    void stop(VoiceId id);
    void set_volume(VoiceId id, float volume);
    void set_loop(VoiceId id, bool loop);

    // Writes `frames` stereo frames (2 * frames floats) to `out`, replacing what was there.
    void mix(float* out, std::size_t frames);

    // Voices still sounding (fading ones too).
    std::size_t voice_count() const;
    int output_rate() const { return rate_; }

private:
    struct Voice {
        VoiceId id = 0;
        bool live = false;
        bool loop = false;
        bool fading = false;  // stopped: fade_left frames to go
        std::size_t fade_left = 0;
        float volume = 0;
        std::shared_ptr<const AudioClip> clip;  // kept past the voice's end; see above
        const float* samples = nullptr;
        std::size_t frames = 0;    // clip frames
        std::size_t channels = 1;  // 1 or 2
        double position = 0;       // in clip frames
        double step = 0;           // clip frames per output frame
        std::uint64_t order = 0;   // when it started, for taking the oldest slot
    };
    Voice* find(VoiceId id);
    Voice* free_slot();
    // Adds up to `frames` output frames of `v` into `out`, its gain going from `gain` down by
    // `drop` a frame; returns false once it has ended.
    static bool render(Voice& v, float* out, std::size_t frames, float gain, float drop);

    int rate_;
    std::size_t fade_frames_;
    std::vector<Voice> voices_;  // max_voices slots, never resized
    std::uint64_t started_ = 0;
};

}  // namespace viza

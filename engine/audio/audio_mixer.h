#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace viza {

// Sums voices into interleaved stereo float frames at the output's sample rate: clips of any rate
// are resampled (linear interpolation), mono ones go to both sides, each voice is scaled by its
// volume and the sum is clamped to [-1, 1]. A voice that does not loop is dropped when it reaches
// its end. Not thread-safe: a back end that mixes on another thread guards every call.
class AudioMixer {
public:
    explicit AudioMixer(int output_rate) : rate_(output_rate > 0 ? output_rate : 1) {}

    void start(const VoiceStart& voice);
    void stop(VoiceId id);
    void set_volume(VoiceId id, float volume);
    void set_loop(VoiceId id, bool loop);

    // Writes `frames` stereo frames (2 * frames floats) to `out`, replacing what was there.
    void mix(float* out, std::size_t frames);

    std::size_t voice_count() const { return voices_.size(); }
    int output_rate() const { return rate_; }

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const AudioClip> clip;
        double position;  // in clip frames
        double step;      // clip frames per output frame
        float volume;
        bool loop;
    };
    Voice* find(VoiceId id);

    int rate_;
    std::vector<Voice> voices_;
};

}  // namespace viza

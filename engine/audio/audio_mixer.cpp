/*
 * Adds voices into one stereo buffer. A start request becomes a voice with a fractional read
 * position and a step, later calls find it by id, and mix() moves the position along, adds the
 * interpolated samples and drops voices that ran out. These methods share one voice list, which
 * mix() both reads and shrinks.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace viza {

void AudioMixer::start(const VoiceStart& v) {
    if (!v.clip || v.clip->empty()) {
        return;
    }
    // A 24000 Hz clip on a 48000 Hz output steps 0.5 clip frames per output frame.
    const double step = static_cast<double>(v.clip->sample_rate) / rate_;
    // The offset arrives in seconds and is kept in clip frames, with negative values starting at
    // 0: 0.5 s into a 44100 Hz clip is frame 22050.
    const double position = std::max(0.0, v.offset) * v.clip->sample_rate;
    voices_.push_back({v.id, v.clip, position, step, v.volume, v.loop});
}

AudioMixer::Voice* AudioMixer::find(VoiceId id) {
    for (Voice& v : voices_) {
        if (v.id == id) {
            return &v;
        }
    }
    return nullptr;
}

void AudioMixer::stop(VoiceId id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioMixer::set_volume(VoiceId id, float volume) {
    if (Voice* v = find(id)) {
        v->volume = volume;
    }
}

void AudioMixer::set_loop(VoiceId id, bool loop) {
    if (Voice* v = find(id)) {
        v->loop = loop;
    }
}

void AudioMixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    std::erase_if(voices_, [&](Voice& v) {
        const AudioClip& c = *v.clip;
        const std::size_t n = c.frames();
        const std::size_t ch = static_cast<std::size_t>(c.channels);
        const double length = static_cast<double>(n);
        for (std::size_t f = 0; f < frames; ++f) {
            if (v.position >= length) {
                if (!v.loop) {
                    return true;
                }
                // Keeping the remainder holds the loop in time: with 100 frames, position 100.5
                // continues at 0.5, not at 0.
                v.position = std::fmod(v.position, length);
            }
            const std::size_t i = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            // The last frame blends into the first when looping, into silence otherwise.
            const std::size_t j = i + 1 < n ? i + 1 : 0;
            const float fade = (i + 1 < n || v.loop) ? 1.0f : 0.0f;
            for (std::size_t side = 0; side < 2; ++side) {
                const std::size_t k = ch == 2 ? side : 0;
                const float a = c.samples[i * ch + k];
                const float b = c.samples[j * ch + k] * fade;
                out[2 * f + side] += (a + (b - a) * frac) * v.volume;
            }
            v.position += v.step;
        }
        // Without this second check a voice that ends on the buffer's last frame would stay listed
        // until the next mix.
        if (v.position >= length) {
            if (!v.loop) {
                return true;
            }
            v.position = std::fmod(v.position, length);
        }
        return false;
    });
    for (std::size_t s = 0; s < 2 * frames; ++s) {
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
    }
}

}  // namespace viza

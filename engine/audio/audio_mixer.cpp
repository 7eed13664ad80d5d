#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace viza {

AudioMixer::AudioMixer(int output_rate)
    : rate_(output_rate > 0 ? output_rate : 1),
      fade_frames_(std::max<std::size_t>(1, static_cast<std::size_t>(rate_ * fade_seconds))),
      voices_(max_voices) {}

AudioMixer::Voice* AudioMixer::find(VoiceId id) {
    for (Voice& v : voices_) {
        if (v.live && !v.fading && v.id == id) {
            return &v;
        }
    }
    return nullptr;
}

AudioMixer::Voice* AudioMixer::free_slot() {
    Voice* oldest = nullptr;
    Voice* fading = nullptr;
    for (Voice& v : voices_) {
        if (!v.live) {
            return &v;
        }
        if (v.fading) {
            fading = &v;
        } else if (!v.loop && (!oldest || v.order < oldest->order)) {
            oldest = &v;
        }
    }
    return fading ? fading : oldest;
}

void AudioMixer::start(const VoiceStart& s) {
    if (!s.clip || s.clip->empty() || s.clip->channels < 1 || s.clip->channels > 2) {
        return;
    }
    Voice* v = free_slot();
    if (!v) {
        return;
    }
    v->id = s.id;
    v->live = true;
    v->fading = false;
    v->loop = s.loop;
    v->volume = s.volume;
    v->clip = s.clip;  // lets go of the slot's last clip here, on the caller's thread
    v->samples = v->clip->samples.data();
    v->frames = v->clip->frames();
    v->channels = static_cast<std::size_t>(v->clip->channels);
    v->step = static_cast<double>(v->clip->sample_rate) / rate_;
    v->position = std::max(0.0, s.offset) * v->clip->sample_rate;
    v->order = started_++;
}

void AudioMixer::stop(VoiceId id) {
    if (Voice* v = find(id)) {
        v->fading = true;
        v->fade_left = fade_frames_;
    }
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

std::size_t AudioMixer::voice_count() const {
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.live; }));
}

bool AudioMixer::render(Voice& v, float* out, std::size_t frames, float gain, float drop) {
    const std::size_t n = v.frames;
    const double length = static_cast<double>(n);
    const float* s = v.samples;
    float volume = v.volume * gain;
    const float volume_drop = v.volume * drop;
    const double step = v.step;
    double pos = v.position;
    std::size_t f = 0;
    while (f < frames) {
        if (pos >= length) {
            if (!v.loop) {
                v.position = pos;
                return false;
            }
            pos = std::fmod(pos, length);
        }
        std::size_t i = static_cast<std::size_t>(pos);
        if (i + 1 < n) {
            // The frames that interpolate between two frames of the clip, without the checks at
            // its end: nearly every frame of a voice.
            const double inside = (length - 1 - pos) / step;
            const std::size_t run = std::min(frames - f, static_cast<std::size_t>(inside) + 1);
            const std::size_t end = f + run;
            if (v.channels == 1) {
                for (; f < end && i + 1 < n; ++f) {
                    const float frac = static_cast<float>(pos - static_cast<double>(i));
                    const float a = s[i];
                    const float x = (a + (s[i + 1] - a) * frac) * volume;
                    out[2 * f] += x;
                    out[2 * f + 1] += x;
                    volume -= volume_drop;
                    pos += step;
                    i = static_cast<std::size_t>(pos);
                }
            } else {
                for (; f < end && i + 1 < n; ++f) {
                    const float frac = static_cast<float>(pos - static_cast<double>(i));
                    const float* a = s + 2 * i;
                    out[2 * f] += (a[0] + (a[2] - a[0]) * frac) * volume;
                    out[2 * f + 1] += (a[1] + (a[3] - a[1]) * frac) * volume;
                    volume -= volume_drop;
                    pos += step;
                    i = static_cast<std::size_t>(pos);
                }
            }
            continue;
        }
        // The last frame blends into the first when looping, into silence otherwise.
        const float frac = static_cast<float>(pos - static_cast<double>(i));
        const float fade = v.loop ? 1.0f : 0.0f;
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t k = v.channels == 2 ? side : 0;
            const float a = s[i * v.channels + k];
            const float b = s[k] * fade;
            out[2 * f + side] += (a + (b - a) * frac) * volume;
        }
        volume -= volume_drop;
        pos += step;
        ++f;
    }
    if (pos >= length && !v.loop) {
        v.position = pos;
        return false;
    }
    v.position = pos >= length ? std::fmod(pos, length) : pos;
    return true;
}

void AudioMixer::mix(float* out, std::size_t frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (Voice& v : voices_) {
        if (!v.live) {
            continue;
        }
        if (!v.fading) {
            v.live = render(v, out, frames, 1, 0);
            continue;
        }
        // Linearly down to silence: the gain reaches 0 on the frame after the last one.
        const float drop = 1.0f / static_cast<float>(fade_frames_);
        const std::size_t now = std::min(frames, v.fade_left);
        const bool sounding =
            render(v, out, now, static_cast<float>(v.fade_left) * drop, drop) && v.fade_left > now;
        v.fade_left -= now;
        v.live = sounding;
    }
    for (std::size_t s = 0; s < 2 * frames; ++s) {
        out[s] = std::clamp(out[s], -1.0f, 1.0f);
    }
}

}  // namespace viza

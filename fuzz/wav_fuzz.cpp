// Sound clips are files in the assets folder that a modder may replace: any bytes decode or give
// an error, never crash, and a decoded clip is what the mixer expects.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    viza::AudioClip clip;
    std::string error;
    if (!viza::parse_wav(std::span(data, size), clip, error)) {
        if (error.empty() || !clip.samples.empty()) {
            std::abort();
        }
        return 0;
    }
    if (clip.channels < 1 || clip.channels > viza::max_wav_channels || clip.sample_rate < 1 ||
        clip.sample_rate > viza::max_wav_sample_rate ||
        clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) {
        std::abort();
    }
    for (float s : clip.samples) {
        if (!(s >= -1.0f && s <= 1.0f)) {
            std::abort();
        }
    }
    return 0;
}

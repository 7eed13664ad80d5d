#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/field_traits.h"

namespace viza {

class AudioSystem;

// Decoded sound: interleaved float samples in [-1, 1]. Read-only once loaded and shared by every
// source that plays it (and by the mixing thread of a real back end).
struct AudioClip {
    std::string name;     // the path it was loaded from, relative to the assets folder
    int sample_rate = 0;  // frames per second
    int channels = 0;     // 1 (mono) or 2 (stereo: left, right)
    std::vector<float> samples;
    // The length of a clip read without its samples (read_wav_length), for a back end that plays
    // nothing; 0 once samples are there, which then say the length.
    std::size_t undecoded_frames = 0;

    std::size_t frames() const {
        if (channels <= 0) {
            return 0;
        }
        return samples.empty() ? undecoded_frames : samples.size() / channels;
    }
    // Seconds; 0 for an empty clip.
    double duration() const {
        return sample_rate > 0 ? static_cast<double>(frames()) / sample_rate : 0.0;
    }
    // A clip that failed to load is empty: playing it is silent and ends at once.
    bool empty() const { return frames() == 0; }
};

// Limits of what parse_wav accepts.
inline constexpr int max_wav_channels = 2;
inline constexpr int max_wav_sample_rate = 384000;
inline constexpr std::size_t max_wav_file_bytes = 32u << 20;

// Decodes a RIFF/WAVE file held in `bytes`: uncompressed PCM (format 1, or the extensible format
// with a PCM sub-format), 8-bit unsigned or 16-bit signed little-endian samples, mono or stereo,
// any sample rate from 1 to max_wav_sample_rate. Chunks other than "fmt " and "data" are skipped;
// odd chunk sizes are padded as RIFF requires. Returns false with `error` saying what is wrong
// (truncated file, a chunk larger than the file, zero channels, unsupported sample size, ...);
// `out` is then left as it was. Never reads outside `bytes`.
bool parse_wav(std::span<const std::uint8_t> bytes, AudioClip& out, std::string& error);

// What parse_wav would say of a file of `file_size` bytes whose start is `head`, without decoding
// its samples: the same checks (the data chunk's size against the file's), then `out` gets the
// rate, the channels and undecoded_frames. Returns 1 when read, 0 with `error` set when
// parse_wav would refuse the file, and -1 when `head` ends before the data chunk's header (read
// more of the file and ask again).
int read_wav_length(std::span<const std::uint8_t> head, std::size_t file_size, AudioClip& out,
                    std::string& error);

// A clip named in scene data or code by its path below the assets folder ("sounds/step.wav").
// Holds the name only until it is first played; the clip is then loaded through the engine's
// AudioSystem (once per engine and path) and kept. Copies share the loaded clip.
class AudioClipRef {
public:
    AudioClipRef() = default;
    AudioClipRef(std::string path) : path_(std::move(path)) {}
    AudioClipRef(const char* path) : path_(path) {}

    const std::string& path() const { return path_; }
    // No clip named.
    bool empty() const { return path_.empty(); }
    // The clip, loading it on first use; never null (empty when the file is refused, missing or
    // faulty: AudioSystem::clip logs why, once). Main thread only.
    const std::shared_ptr<const AudioClip>& resolve(AudioSystem& audio) const;

    bool operator==(const AudioClipRef& other) const { return path_ == other.path_; }

private:
    std::string path_;
    mutable const AudioSystem* loaded_by_ = nullptr;
    mutable std::shared_ptr<const AudioClip> clip_;
};

// Scene data: a clip is its path as a string ("sounds/hit.wav"), or null for none.
template <>
struct FieldTraits<AudioClipRef> {
    static constexpr const char* kind = "sound clip";
    static void read(const Json& j, AudioClipRef& v, GameObject&, RefResolver&) {
        if (j.is_null()) {
            v = AudioClipRef();
            return;
        }
        if (!j.is_string()) {
            throw FieldError("expected a sound clip path such as \"sounds/step.wav\", got " +
                             std::string(j.type_name()));
        }
        v = AudioClipRef(j.get<std::string>());
    }
    static Json write(const AudioClipRef& v) { return v.empty() ? Json(nullptr) : Json(v.path()); }
    static void copy(const AudioClipRef& s, AudioClipRef& d, const CloneMap&) { d = s; }
};

}  // namespace viza

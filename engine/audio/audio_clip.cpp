#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/audio_system.h"

namespace viza {

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. The
// caller must have checked that four bytes are there.
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Ids come straight from the file, so bytes outside printable ASCII become '?' to keep error
// messages readable.
std::string fourcc(const std::uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(p[i]);
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_extensible = 0xFFFE;

struct Format {
    int channels = 0;
    int sample_rate = 0;
    int bits = 0;
    int block_align = 0;
};

bool read_format(const std::uint8_t* p, std::uint32_t size, Format& f, std::string& error) {
    if (size < 16) {
        error = "the fmt chunk is " + std::to_string(size) + " bytes, at least 16 are needed";
        return false;
    }
    std::uint16_t tag = u16(p);
    if (tag == format_extensible) {
        // The sub-format GUID starts with the plain format tag.
        if (size < 40 || u16(p + 16) < 22) {
            error = "the extensible fmt chunk is too short for its sub-format";
            return false;
        }
        tag = u16(p + 24);
    }
    if (tag != format_pcm) {
        error = "sample format " + std::to_string(tag) +
                " is not supported (uncompressed PCM only, format 1)";
        return false;
    }
    f.channels = u16(p + 2);
    const std::uint32_t rate = u32(p + 4);
    f.block_align = u16(p + 12);
    f.bits = u16(p + 14);
    if (f.channels < 1 || f.channels > max_wav_channels) {
        error = std::to_string(f.channels) + " channels: only mono and stereo are supported";
        return false;
    }
    if (rate < 1 || rate > static_cast<std::uint32_t>(max_wav_sample_rate)) {
        error = "sample rate " + std::to_string(rate) + " Hz is out of range (1 to " +
                std::to_string(max_wav_sample_rate) + ")";
        return false;
    }
    f.sample_rate = static_cast<int>(rate);
    if (f.bits != 8 && f.bits != 16) {
        error = std::to_string(f.bits) + "-bit samples are not supported (8 or 16-bit PCM only)";
        return false;
    }
    // Pins the frame size to 1 to 4 bytes, so parse_wav can divide by it: 16-bit stereo must give
    // 2 * 16 / 8 = 4.
    if (f.block_align != f.channels * f.bits / 8) {
        error = "block align " + std::to_string(f.block_align) + " does not match " +
                std::to_string(f.channels) + " channels of " + std::to_string(f.bits) + " bits";
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The chunk walk behind both readers: `base` holds the first `available` bytes of a file of
// `file_size`. 1 read, 0 refused (`error`), -1 the bytes end before the walk reaches the samples.
int walk_wav(const std::uint8_t* base, std::size_t available, std::size_t file_size, bool decode,
             AudioClip& out, std::string& error) {
    const std::size_t size = file_size;
    if (size < 12) {
        error = "truncated header: " + std::to_string(size) + " bytes, a WAV file has at least 12";
        return 0;
    }
    if (available < 12) {
        return -1;
    }
    if (std::memcmp(base, "RIFF", 4) != 0 || std::memcmp(base + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return 0;
    }
    const std::uint64_t riff_size = u32(base + 4);
    if (riff_size < 4) {
        error = "the RIFF chunk declares " + std::to_string(riff_size) + " bytes";
        return 0;
    }
    if (riff_size + 8 > size) {
        error = "truncated file: the RIFF chunk declares " + std::to_string(riff_size) +
                " bytes, the file holds " + std::to_string(size - 8);
        return 0;
    }
    // Trailing bytes after the RIFF chunk are ignored, as players do.
    const std::uint64_t end = riff_size + 8;
    std::uint64_t at = 12;
    Format format;
    bool have_format = false;
    while (at + 8 <= end) {
        if (at + 8 > available) {
            return -1;
        }
        const std::uint8_t* header = base + at;
        const std::uint64_t chunk = u32(header + 4);
        const std::uint64_t body = at + 8;
        if (chunk > end - body) {
            error = "chunk \"" + fourcc(header) + "\" declares " + std::to_string(chunk) +
                    " bytes, only " + std::to_string(end - body) + " remain (truncated file?)";
            return 0;
        }
        const std::uint8_t* p = base + body;
        if (std::memcmp(header, "fmt ", 4) == 0 && !have_format) {
            if (body + chunk > available) {
                return -1;
            }
            if (!read_format(p, static_cast<std::uint32_t>(chunk), format, error)) {
                return 0;
            }
            have_format = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!have_format) {
                error = "the data chunk comes before the fmt chunk";
                return 0;
            }
            if (chunk % static_cast<std::uint64_t>(format.block_align) != 0) {
                error = "the data chunk's " + std::to_string(chunk) +
                        " bytes are not whole frames of " + std::to_string(format.block_align) +
                        " bytes";
                return 0;
            }
            const std::size_t count = static_cast<std::size_t>(chunk) / (format.bits / 8);
            if (!decode) {
                out.sample_rate = format.sample_rate;
                out.channels = format.channels;
                out.samples.clear();
                out.undecoded_frames = count / static_cast<std::size_t>(format.channels);
                return 1;
            }
            if (body + chunk > available) {
                return -1;
            }
            std::vector<float> samples(count);
            if (format.bits == 8) {
                for (std::size_t i = 0; i < count; ++i) {
                    samples[i] = (static_cast<float>(p[i]) - 128.0f) / 128.0f;
                }
            } else {
                for (std::size_t i = 0; i < count; ++i) {
                    samples[i] =
                        static_cast<float>(static_cast<std::int16_t>(u16(p + 2 * i))) / 32768.0f;
                }
            }
            out.sample_rate = format.sample_rate;
            out.channels = format.channels;
            out.samples = std::move(samples);
            out.undecoded_frames = 0;
            return 1;
        }
        at = body + chunk + (chunk & 1);
    }
    error = have_format ? "no data chunk" : "no fmt chunk";
    return 0;
}

}  // namespace

bool parse_wav(std::span<const std::uint8_t> bytes, AudioClip& out, std::string& error) {
    return walk_wav(bytes.data(), bytes.size(), bytes.size(), true, out, error) == 1;
}

int read_wav_length(std::span<const std::uint8_t> head, std::size_t file_size, AudioClip& out,
                    std::string& error) {
    return walk_wav(head.data(), std::min(head.size(), file_size), file_size, false, out, error);
}

const std::shared_ptr<const AudioClip>& AudioClipRef::resolve(AudioSystem& audio) const {
    // Asking through a different AudioSystem loads again and replaces the cached clip. The
    // returned reference is to that cached member, so it must not outlive this object.
    if (!clip_ || loaded_by_ != &audio) {
        clip_ = audio.clip(path_);
        loaded_by_ = &audio;
    }
    return clip_;
}

}  // namespace viza

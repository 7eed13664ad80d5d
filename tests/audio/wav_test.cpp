#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace viza::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// WAV numbers have their low byte first; put32 keeps that order by writing the low half first.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// The declared size is separate from the body so that a case can make them disagree. A body of odd
// length gets a padding byte, which the declared size does not count: "LIST" with 3 bytes declares
// 3 but takes up 4.
void chunk(Bytes& b, const char* id, const Bytes& body, std::uint32_t declared) {
    b.insert(b.end(), id, id + 4);
    put32(b, declared);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) {
        b.push_back(0);
    }
}

// A WAV file whose every field a case may spoil.
// Six bytes of 16-bit samples: 0, the loudest positive, the loudest negative.
Bytes three_samples() {
    // With the low byte first these are 0x0000, 0x7FFF and 0x8000.
    return Bytes{0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80};
}

struct Wav {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    int block_align = -1;  // -1: the right one
    std::uint32_t fmt_size = 16;
    Bytes data = three_samples();
    // Wider than the 32-bit field it fills, so that -1 can mean "not set" while every 32-bit size
    // can still be declared.
    std::int64_t data_declared = -1;  // -1: the real size
    std::int64_t riff_declared = -1;
    bool data_first = false;
    bool with_data = true;
    bool extra_chunk = false;

    Bytes bytes() const {
        Bytes fmt;
        put16(fmt, format);
        put16(fmt, channels);
        put32(fmt, rate);
        // Bytes per frame over all channels: 2 channels of 8 bits give 2.
        const std::uint16_t align =
            block_align >= 0 ? static_cast<std::uint16_t>(block_align) : channels * bits / 8;
        put32(fmt, rate * align);
        put16(fmt, align);
        put16(fmt, bits);
        // Cuts the chunk when the size is below 16 and fills it with zeros when above, as the
        // extensible header needs. The declared size follows the result.
        fmt.resize(fmt_size, 0);
        Bytes body = {'W', 'A', 'V', 'E'};
        auto add_data = [&] {
            if (with_data) {
                chunk(body, "data", data,
                      data_declared >= 0 ? static_cast<std::uint32_t>(data_declared)
                                         : static_cast<std::uint32_t>(data.size()));
            }
        };
        if (data_first) {
            add_data();
        }
        chunk(body, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
        if (extra_chunk) {
            chunk(body, "LIST", {'a', 'b', 'c'}, 3);  // odd: padded
        }
        if (!data_first) {
            add_data();
        }
        Bytes out = {'R', 'I', 'F', 'F'};
        // The body already includes the four bytes of "WAVE", as the RIFF size must. The default
        // file has a body of 42 bytes and is 50 bytes long.
        put32(out, riff_declared >= 0 ? static_cast<std::uint32_t>(riff_declared)
                                      : static_cast<std::uint32_t>(body.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

TEST(Wav, DecodesSixteenAndEightBitMonoAndStereo) {
    AudioClip clip;
    std::string error;
    Wav w;
    // Puts an unknown chunk of odd length between fmt and data, so the parser has to skip its
    // padding byte to find the samples.
    w.extra_chunk = true;
    ASSERT_TRUE(parse_wav(w.bytes(), clip, error)) << error;
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.sample_rate, 8000);
    ASSERT_EQ(clip.samples.size(), 3u);
    // Division by 32768 maps the lowest value to exactly -1 and keeps the highest just below 1.
    EXPECT_FLOAT_EQ(clip.samples[0], 0.0f);
    EXPECT_FLOAT_EQ(clip.samples[1], 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(clip.samples[2], -1.0f);
    EXPECT_DOUBLE_EQ(clip.duration(), 3.0 / 8000);

    Wav eight;
    eight.bits = 8;
    eight.channels = 2;
    eight.rate = 11025;
    // Eight-bit samples are unsigned with silence at 0x80: 0x40 is 64, and (64 - 128) / 128 =
    // -0.5.
    eight.data = {0x80, 0xFF, 0x00, 0x40};
    ASSERT_TRUE(parse_wav(eight.bytes(), clip, error)) << error;
    EXPECT_EQ(clip.channels, 2);
    EXPECT_EQ(clip.frames(), 2u);
    EXPECT_FLOAT_EQ(clip.samples[0], 0.0f);
    EXPECT_FLOAT_EQ(clip.samples[1], 127.0f / 128.0f);
    EXPECT_FLOAT_EQ(clip.samples[2], -1.0f);
    EXPECT_FLOAT_EQ(clip.samples[3], -0.5f);

    // The extensible header with a PCM sub-format reads like the plain one.
    Wav ext;
    ext.format = 0xFFFE;
    ext.fmt_size = 40;
    Bytes b = ext.bytes();
    // The offsets skip 12 bytes of RIFF header and 8 of chunk header, then count within fmt. They
    // hold because fmt is the first chunk here.
    b[12 + 8 + 16] = 22;  // cbSize
    b[12 + 8 + 24] = 1;   // sub-format tag: PCM
    ASSERT_TRUE(parse_wav(b, clip, error)) << error;
    EXPECT_EQ(clip.samples.size(), 3u);
}

TEST(Wav, FaultyFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    auto with = [](auto change) {
        Wav w;
        change(w);
        return w.bytes();
    };
    const Bytes good = Wav().bytes();
    std::vector<Case> cases = {
        {"empty", {}, "truncated header"},
        {"eleven bytes", Bytes(good.begin(), good.begin() + 11), "truncated header"},
        {"not RIFF", with([](Wav&) {}), ""},  // replaced below
        {"RIFF size past the end", with([](Wav& w) { w.riff_declared = 1000; }), "truncated"},
        {"RIFF size tiny", with([](Wav& w) { w.riff_declared = 2; }), "declares 2 bytes"},
        {"data size past the end", with([](Wav& w) { w.data_declared = 8; }), "only 6 remain"},
        {"huge data size", with([](Wav& w) { w.data_declared = 0xFFFFFFF0; }), "4294967280"},
        {"zero channels", with([](Wav& w) { w.channels = 0; }), "0 channels"},
        {"three channels", with([](Wav& w) { w.channels = 3; }), "3 channels"},
        {"24-bit", with([](Wav& w) { w.bits = 24; }), "24-bit samples are not supported"},
        {"float samples", with([](Wav& w) { w.format = 3; }), "sample format 3"},
        {"zero rate", with([](Wav& w) { w.rate = 0; }), "sample rate 0"},
        {"short fmt", with([](Wav& w) { w.fmt_size = 14; }), "fmt chunk is 14 bytes"},
        {"wrong block align", with([](Wav& w) { w.block_align = 4; }), "block align 4"},
        {"partial frame", with([](Wav& w) {
             w.data = {1, 2, 3};
         }),
         "not whole frames"},
        {"data before fmt", with([](Wav& w) { w.data_first = true; }), "before the fmt"},
        {"no data", with([](Wav& w) { w.with_data = false; }), "no data chunk"},
    };
    cases[2].bytes[0] = 'X';
    cases[2].reason = "not a RIFF/WAVE file";
    for (const Case& c : cases) {
        AudioClip clip;
        clip.name = "kept";
        std::string error;
        EXPECT_FALSE(parse_wav(c.bytes, clip, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(clip.empty()) << c.name;
        EXPECT_EQ(clip.name, "kept") << c.name;
        // Reading the length alone refuses it for the same reason.
        std::string length_error;
        EXPECT_EQ(read_wav_length(c.bytes, c.bytes.size(), clip, length_error), 0) << c.name;
        EXPECT_EQ(length_error, error) << c.name;
        EXPECT_TRUE(clip.empty()) << c.name;
    }
}

// The length alone, from the start of a good file: it is there once the data chunk's header is,
// the same as the whole decode says, and before that more is asked for.
TEST(Wav, TheLengthAloneNeedsOnlyTheHeaders) {
    Wav w;
    w.extra_chunk = true;
    w.data = Bytes(4000, 0x11);
    const Bytes good = w.bytes();
    AudioClip whole;
    std::string error;
    ASSERT_TRUE(parse_wav(good, whole, error)) << error;
    const std::size_t data_header_end = good.size() - w.data.size();
    for (std::size_t n = 0; n <= good.size(); ++n) {
        AudioClip clip;
        const int read = read_wav_length(std::span(good.data(), n), good.size(), clip, error);
        EXPECT_EQ(read, n < data_header_end ? -1 : 1) << n << " bytes: " << error;
        if (read == 1) {
            EXPECT_TRUE(clip.samples.empty());
            EXPECT_EQ(clip.frames(), whole.frames());
            EXPECT_DOUBLE_EQ(clip.duration(), whole.duration());
        }
    }
}

TEST(Wav, EveryTruncationOfAGoodFileIsAnErrorNotACrash) {
    Wav w;
    w.extra_chunk = true;
    const Bytes good = w.bytes();
    for (std::size_t n = 0; n < good.size(); ++n) {
        // As cut, and with the RIFF size patched to the cut so the chunk walk meets the end.
        Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        for (bool patched : {false, true}) {
            if (patched && n >= 8) {
                const auto riff = static_cast<std::uint32_t>(n - 8);
                for (int i = 0; i < 4; ++i) {
                    cut[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
                }
            }
            AudioClip clip;
            std::string error;
            EXPECT_FALSE(parse_wav(cut, clip, error)) << n << " bytes, patched " << patched;
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(read_wav_length(cut, cut.size(), clip, error), 0) << n << " bytes";
        }
    }
}

struct Level {
    float peak = 0;
    float loudest_rms = 0;  // of the loudest 50 ms: how loud it sounds at its moment
};

Level level_of(const AudioClip& c) {
    Level l;
    const std::size_t n = c.samples.size();
    const std::size_t window = std::min<std::size_t>(n, c.sample_rate / 20 * c.channels);
    double sum = 0, best = 0;
    for (std::size_t i = 0; i < n; ++i) {
        l.peak = std::max(l.peak, std::abs(c.samples[i]));
        sum += static_cast<double>(c.samples[i]) * c.samples[i];
        if (i >= window) {
            sum -= static_cast<double>(c.samples[i - window]) * c.samples[i - window];
        }
        best = std::max(best, sum);
    }
    l.loudest_rms = static_cast<float>(std::sqrt(best / static_cast<double>(window)));
    return l;
}

// Every shipped sound decodes; effects are short, music loops are long and run from their end
// into their start without a click; nothing is louder than the hit, and music sits well below.
TEST(Wav, ShippedSoundsDecodeAndNothingIsLouderThanTheHit) {
    const std::filesystem::path dir = std::filesystem::path(VIZA_SOURCE_DIR) / "assets/sounds";
    std::map<std::string, AudioClip> clips;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".wav") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        AudioClip& clip = clips[entry.path().filename().string()];
        std::string error;
        EXPECT_TRUE(parse_wav(bytes, clip, error)) << entry.path() << ": " << error;
    }
    ASSERT_TRUE(clips.count("hit.wav"));
    const Level hit = level_of(clips["hit.wav"]);
    const char* wanted[] = {
        "button.wav",      "coin_gained.wav",  "coin_spent.wav",       "not_enough_coins.wav",
        "student_hit.wav", "wrong_weapon.wav", "defeat.wav",           "cry.wav",
        "alert.wav",       "caught.wav",       "mission_complete.wav", "game_over.wav",
        "revive.wav",      "menu_music.wav",   "school_music.wav"};
    for (const char* name : wanted) {
        EXPECT_TRUE(clips.count(name)) << name;
    }
    for (const auto& [name, clip] : clips) {
        const Level l = level_of(clip);
        const bool music = name.ends_with("_music.wav");
        const float share = music ? 0.5f : 1.0f;
        // 8-bit files round a step above what their recipe aimed at.
        EXPECT_LE(l.peak, hit.peak * share + 0.01f) << name;
        EXPECT_LE(l.loudest_rms, hit.loudest_rms * share + 0.01f) << name;
        if (music) {
            EXPECT_GT(clip.duration(), 10.0) << name;
            EXPECT_LT(clip.duration(), 30.0) << name;
            // The seam is no bigger a step than the music takes anywhere inside.
            float steepest = 0;
            for (std::size_t i = 1; i < clip.samples.size(); ++i) {
                steepest = std::max(steepest, std::abs(clip.samples[i] - clip.samples[i - 1]));
            }
            EXPECT_LE(std::abs(clip.samples.front() - clip.samples.back()), steepest) << name;
        } else {
            EXPECT_GE(clip.duration(), 0.04) << name;
            EXPECT_LT(clip.duration(), 2.0) << name;
        }
    }
}

}  // namespace
}  // namespace viza::test

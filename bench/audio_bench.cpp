// What the desktop's audio thread costs: the mixer summing 32 effect voices over the school's
// music into 10 ms of 48 kHz stereo, the game's own clips (22,050 Hz and slower, resampled).
// Also counts the memory allocations made while mixing, which must stay at zero: an allocation on
// the audio thread can wait on a lock the main thread holds and break up the sound.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "tests/support/allocation_counter.h"

namespace viza {
namespace {

std::shared_ptr<const AudioClip> load(const std::string& name) {
    std::ifstream in(std::string(VIZA_SOURCE_DIR) + "/assets/sounds/" + name,
                     std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(
        static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    std::string error;
    if (!parse_wav(bytes, *clip, error)) {
        return nullptr;
    }
    return clip;
}

// 48 kHz output, 480 frames (10 ms) a call: the music and `voices` looping effects, started at
// spread-out places so that they do not all wrap in the same call.
void BM_Mix10ms(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const char* names[] = {"hit.wav",    "sword_swing.wav", "scythe_swing.wav",
                           "step.wav",   "student_hit.wav", "coin_gained.wav",
                           "defeat.wav", "cry.wav",         "wrong_weapon.wav",
                           "button.wav", "alert.wav",       "mission_complete.wav"};
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (const char* n : names) {
        clips.push_back(load(n));
    }
    auto music = load("school_music.wav");
    for (const auto& c : clips) {
        if (!c || !music) {
            state.SkipWithError("a clip in assets/sounds is missing: run tools/generate_sounds.py");
            return;
        }
    }
    AudioMixer mixer(48000);
    VoiceStart m;
    m.id = 1;
    m.clip = music;
    m.volume = 0.5f;
    m.loop = true;
    mixer.start(m);
    for (int i = 0; i < voices; ++i) {
        VoiceStart v;
        v.id = static_cast<VoiceId>(i + 2);
        v.clip = clips[static_cast<std::size_t>(i) % clips.size()];
        v.volume = 0.3f;
        v.loop = true;
        v.offset = v.clip->duration() * (i % 7) / 7.0;
        mixer.start(v);
    }
    std::vector<float> out(2 * 480);
    const long before = test::allocations.load();
    for (auto _ : state) {
        mixer.mix(out.data(), 480);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocations"] = static_cast<double>(test::allocations.load() - before) /
                                    static_cast<double>(state.iterations());
    state.counters["voices"] = static_cast<double>(mixer.voice_count());
    state.SetLabel("per 10 ms of audio");
}
BENCHMARK(BM_Mix10ms)->Arg(0)->Arg(8)->Arg(32)->Arg(63)->Unit(benchmark::kMicrosecond);

// Reading and decoding the menu's music (15.5 s, 22,050 Hz, 16-bit mono, 680 KB): what its first
// play adds to the main menu's first frame.
void BM_LoadMenuMusic(benchmark::State& state) {
    for (auto _ : state) {
        auto clip = load("menu_music.wav");
        if (!clip) {
            state.SkipWithError("assets/sounds/menu_music.wav is missing");
            return;
        }
        benchmark::DoNotOptimize(clip->samples.data());
    }
}
BENCHMARK(BM_LoadMenuMusic)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace viza

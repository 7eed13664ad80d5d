#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/core/engine.h"
#include "engine/standard/standard_engine.h"
#include "tests/audio/audio_test_util.h"
// Counts every allocation of the test program, to show the mixer makes none.
#include "tests/support/allocation_counter.h"

namespace viza::test {
namespace {

std::shared_ptr<const AudioClip> clip(int rate, int channels, std::vector<float> samples) {
    auto c = std::make_shared<AudioClip>();
    c->name = "test";
    c->sample_rate = rate;
    c->channels = channels;
    c->samples = std::move(samples);
    return c;
}

VoiceStart voice(VoiceId id, std::shared_ptr<const AudioClip> c, float volume = 1,
                 bool loop = false) {
    VoiceStart v;
    v.id = id;
    v.clip = std::move(c);
    v.volume = volume;
    v.loop = loop;
    return v;
}

std::vector<float> mix(AudioMixer& m, std::size_t frames) {
    // The buffer holds left and right for each frame. It is filled with 99 so that a sample the
    // mixer fails to write stands out, even where silence is expected.
    std::vector<float> out(2 * frames, 99.0f);
    m.mix(out.data(), frames);
    return out;
}

TEST(Mixer, ResamplesMonoToBothSidesAndEndsTheVoice) {
    AudioMixer m(2000);
    // At 2000 Hz the clip is read at positions 0, 0.5, 1, 1.5 and 2. Position 0.5 gives 0.25,
    // halved by the volume to 0.125; position 1.5 lies halfway between the last sample and
    // silence.
    m.start(voice(1, clip(1000, 1, {0.0f, 0.5f}), 0.5f));
    const auto out = mix(m, 6);
    // Two output frames per clip frame, linearly between them, fading out after the last.
    const std::vector<float> want = {0,      0,      0.125f, 0.125f, 0.25f, 0.25f,
                                     0.125f, 0.125f, 0,      0,      0,     0};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    }
    EXPECT_EQ(m.voice_count(), 0u);
}

TEST(Mixer, LayersVoicesClampsTheSumAndLoops) {
    AudioMixer m(1000);
    m.start(voice(1, clip(1000, 2, {0.25f, -0.25f, 0.75f, -0.75f}), 1, true));
    m.start(voice(2, clip(1000, 1, {0.5f, 0.5f, 0.5f})));
    auto out = mix(m, 4);
    const std::vector<float> want = {0.75f, 0.25f, 1.0f, -0.25f, 0.75f, 0.25f, 0.75f, -0.75f};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    }
    EXPECT_EQ(m.voice_count(), 1u);  // the looping one
    m.set_volume(1, 0.5f);
    m.set_loop(1, false);
    out = mix(m, 3);
    EXPECT_FLOAT_EQ(out[0], 0.125f);
    EXPECT_FLOAT_EQ(out[3], -0.375f);
    EXPECT_FLOAT_EQ(out[4], 0.0f);
    EXPECT_EQ(m.voice_count(), 0u);
}

TEST(Mixer, AStoppedVoiceFadesOutInFiveMillisecondsAndTakesNoMoreChanges) {
    AudioMixer m(1000);
    m.start(voice(3, clip(1000, 1, std::vector<float>(100, 0.5f)), 1, true));
    mix(m, 2);
    m.stop(3);
    m.set_volume(3, 4);
    m.set_loop(3, false);
    const auto out = mix(m, 7);
    const std::vector<float> left = {0.5f, 0.4f, 0.3f, 0.2f, 0.1f, 0, 0};
    for (std::size_t f = 0; f < left.size(); ++f) {
        EXPECT_NEAR(out[2 * f], left[f], 1e-6) << f;
        EXPECT_NEAR(out[2 * f + 1], left[f], 1e-6) << f;
    }
    EXPECT_EQ(m.voice_count(), 0u);
    m.stop(3);
    EXPECT_EQ(mix(m, 1)[0], 0.0f);
}

TEST(Mixer, MixesWithoutAllocatingOrFreeingAsVoicesEndAndWrap) {
    AudioMixer m(48000);
    std::vector<float> music(22050, 0.1f);
    m.start(voice(1, clip(22050, 1, music), 0.5f, true));
    for (VoiceId id = 2; id < 34; ++id) {
        // Short one-shots whose clips only the mixer holds: ending must not free them here.
        m.start(voice(id, clip(22050, id % 2 ? 1 : 2, std::vector<float>(200 + id * 10, 0.2f))));
    }
    std::vector<float> out(2 * 480);
    const long before = allocations.load();
    for (int call = 0; call < 8; ++call) {
        m.mix(out.data(), 480);
    }
    EXPECT_EQ(allocations.load() - before, 0);
    EXPECT_EQ(m.voice_count(), 1u);
    EXPECT_FLOAT_EQ(out[0], 0.05f);
}

TEST(Mixer, AFullMixerReplacesItsOldestVoiceThatDoesNotLoop) {
    AudioMixer m(1000);
    const auto c = clip(1000, 1, std::vector<float>(100, 0.01f));
    m.start(voice(1, c, 1, true));
    for (VoiceId id = 2; id <= AudioMixer::max_voices; ++id) {
        m.start(voice(id, c));
    }
    EXPECT_EQ(m.voice_count(), AudioMixer::max_voices);
    m.start(voice(100, c, 50));  // takes voice 2's place; voice 1 loops and stays
    m.stop(2);
    m.set_volume(100, 0);
    auto out = mix(m, 1);
    EXPECT_NEAR(out[0], 0.01f * (AudioMixer::max_voices - 1), 1e-5);
    EXPECT_EQ(m.voice_count(), AudioMixer::max_voices);
}

// This machine has no sound card: the dummy driver opens, a missing driver degrades to silence.
TEST(SdlAudio, OpensTheDummyDriverOrRunsSilently) {
    TempFolder assets;
    assets.write("sounds/a.wav", tone_wav(22050, 2205));
    EngineConfig config;
    config.assets_dir = assets.path();
    StandardEngine engine(std::move(config));
    LogCapture log(engine.log());

    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(make_sdl_audio_backend(engine.log()), nullptr);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains_part("the game runs silently"));
    // A failed switch keeps the null back end, so the engine can go on playing in silence.
    EXPECT_FALSE(AudioSystem::of(engine).use_sdl());
    EXPECT_NE(AudioSystem::of(engine).null_backend(), nullptr);

    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const bool opened = AudioSystem::of(engine).use_sdl();
    ::unsetenv("SDL_AUDIODRIVER");
    if (!opened) {
        GTEST_SKIP() << "SDL has no dummy audio driver here";
    }
    EXPECT_STREQ(AudioSystem::of(engine).backend().name(), "sdl");
    EXPECT_TRUE(log.contains_part("audio: SDL driver \"dummy\""));
    GameObject& go = engine.create_object("Speaker");
    auto& source = go.add_component<AudioSource>();
    source.set_clip("sounds/a.wav");
    source.play();
    source.play_one_shot("sounds/a.wav", 0.5f);
    AudioSystem::of(engine).set_paused(true);
    // The clip lasts 0.1 s. These two frames are spent paused; the ten after the pause are about
    // 0.17 s, enough for both voices to end.
    engine.run_frames(2);
    AudioSystem::of(engine).set_paused(false);
    engine.run_frames(10);
    EXPECT_FALSE(source.is_playing());
    // Covers the failed driver as well: running silently is not logged as an error.
    EXPECT_EQ(log.errors(), 0);
}

}  // namespace
}  // namespace viza::test

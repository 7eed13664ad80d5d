#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"
#include "engine/standard/standard_engine.h"
#include "tests/audio/audio_test_util.h"

namespace viza::test {
namespace {

constexpr double frame = 1.0 / 60.0;

// An engine whose assets hold a 0.1 s clip and a 1 s clip; an object "Model" with a source.
class Audio : public ::testing::Test {
protected:
    // Members are built in declaration order: the folder first, since the engine's configuration
    // takes its path, then the engine, then the capture of its log. They are destroyed in reverse,
    // so the folder outlives the engine.
    Audio() : engine_(config(assets_)), log_(engine_.log()) {
        assets_.write("sounds/short.wav", tone_wav(1000, 100));
        assets_.write("sounds/long.wav", tone_wav(8000, 8000));
        GameObject& go = engine_.create_object("Model");
        model_ = &go;
        source_ = &go.add_component<AudioSource>();
        source_->set_clip("sounds/short.wav");
    }
    static EngineConfig config(const TempFolder& assets) {
        EngineConfig c;
        c.assets_dir = assets.path();
        return c;
    }
    AudioSystem& audio() { return AudioSystem::of(engine_); }
    // Usable only while the null back end is in place, as the pointer is not checked. It is
    // fetched anew on each call, so it follows a switch of back end.
    NullAudioBackend& null() { return *audio().null_backend(); }
    void frames(int n) { engine_.run_frames(n); }

    TempFolder assets_;
    StandardEngine engine_;
    LogCapture log_;
    GameObject* model_ = nullptr;
    AudioSource* source_ = nullptr;
};

// The second play replaces the first voice, leaving one voice but two records. Counted from that
// restart, five frames are 0.083 s and the clip still plays; the sixth reaches 0.1 s and ends it,
// which also puts the source's time back to 0.
TEST_F(Audio, PlayRestartsFromTheBeginningAndEndsAfterItsLengthOfRealTime) {
    source_->play();
    EXPECT_TRUE(source_->is_playing());
    frames(3);
    EXPECT_NEAR(source_->time(), 3 * frame, 1e-9);

    source_->play();
    EXPECT_EQ(source_->time(), 0.0);
    EXPECT_EQ(null().voice_count(), 1u);
    ASSERT_EQ(null().record().size(), 2u);
    const PlayRecord& r = null().record()[1];
    EXPECT_EQ(r.clip, "sounds/short.wav");
    EXPECT_EQ(r.source, "Model");
    EXPECT_FALSE(r.one_shot);
    EXPECT_FLOAT_EQ(r.volume, 1.0f);
    EXPECT_NEAR(r.time, 3 * frame, 1e-9);

    // Audio is not scaled: at time scale 0 the clip still ends after 0.1 s of real time.
    engine_.time().set_time_scale(0);
    frames(5);
    EXPECT_TRUE(source_->is_playing());
    frames(1);
    EXPECT_FALSE(source_->is_playing());
    EXPECT_EQ(source_->time(), 0.0);
    EXPECT_EQ(null().voice_count(), 0u);
}

// A one-shot's volume is multiplied by the source's: 0.5 * 0.5 = 0.25, and 0.5 for the one without
// its own. The second play swaps only the clip's voice, so the count stays 3. Stop, unlike play,
// ends the one-shots too.
TEST_F(Audio, OneShotsLayerOverTheClipAndPlayDoesNotCutThem) {
    source_->set_volume(0.5f);
    source_->play();
    source_->play_one_shot("sounds/long.wav", 0.5f);
    source_->play_one_shot("sounds/long.wav");
    EXPECT_EQ(audio().voice_count(), 3u);
    ASSERT_EQ(null().record().size(), 3u);
    EXPECT_TRUE(null().record()[1].one_shot);
    EXPECT_FLOAT_EQ(null().record()[1].volume, 0.25f);
    EXPECT_FLOAT_EQ(null().record()[2].volume, 0.5f);

    source_->play();
    EXPECT_EQ(audio().voice_count(), 3u);
    frames(7);  // the short clip is over; the one-shots go on and keep the source playing
    EXPECT_EQ(audio().voice_count(), 2u);
    EXPECT_TRUE(source_->is_playing());
    EXPECT_EQ(source_->time(), 0.0);

    source_->stop();
    EXPECT_FALSE(source_->is_playing());
    EXPECT_EQ(null().voice_count(), 0u);

    // A negative or non-finite volume logs one error per call and starts no voice.
    for (float bad : {-1.0f, NAN, INFINITY}) {
        source_->play_one_shot("sounds/long.wav", bad);
    }
    EXPECT_EQ(log_.errors(), 3);
    EXPECT_EQ(audio().voice_count(), 0u);
}

TEST_F(Audio, GlobalPauseHoldsEveryVoiceInPlaceAndDropsOneShots) {
    source_->play();
    source_->play_one_shot("sounds/long.wav");
    frames(2);
    audio().set_paused(true);
    EXPECT_TRUE(null().paused());
    // A one-shot belongs to its moment: unmuting must not set off every one asked for meanwhile.
    source_->play_one_shot("sounds/short.wav");
    frames(100);
    EXPECT_TRUE(source_->is_playing());
    EXPECT_NEAR(source_->time(), 2 * frame, 1e-9);
    EXPECT_EQ(audio().voice_count(), 2u);
    EXPECT_EQ(null().record().size(), 2u);

    // The own clip started during the pause waits at its beginning (music behind a muted menu).
    source_->play();
    EXPECT_TRUE(null().record().back().paused);
    audio().set_paused(false);
    frames(5);
    EXPECT_EQ(audio().voice_count(), 2u);
    frames(1);  // 0.1 s heard of the restarted clip: it ends; the long one-shot goes on
    EXPECT_EQ(audio().voice_count(), 1u);
    EXPECT_EQ(log_.errors(), 0);
}

TEST_F(Audio, NoSoundOfGameTimeStartsWhileTimeStandsStill) {
    GameObject& menu = engine_.create_object("Menu");
    auto& click = menu.add_component<AudioSource>();
    click.set_game_time(false);
    click.set_clip("sounds/short.wav");
    source_->play_one_shot("sounds/long.wav");

    engine_.time().set_time_scale(0);
    source_->play();
    source_->play_one_shot("sounds/short.wav");
    click.play();
    click.play_one_shot("sounds/short.wav");
    ASSERT_EQ(null().record().size(), 3u);
    EXPECT_EQ(null().record()[1].source, "Menu");
    EXPECT_EQ(null().record()[2].source, "Menu");
    frames(3);
    EXPECT_TRUE(source_->is_playing());  // what already played goes on, on real time

    engine_.time().set_time_scale(1);
    source_->play();
    EXPECT_EQ(null().record().size(), 4u);
    EXPECT_EQ(log_.errors(), 0);
}

// Records the volumes a back end is told, to see what a player would hear.
class VolumeBackend : public NullAudioBackend {
public:
    void start(const VoiceStart& v) override {
        NullAudioBackend::start(v);
        volumes[v.id] = v.volume;
    }
    void set_volume(VoiceId id, float volume) override { volumes[id] = volume; }
    std::map<VoiceId, float> volumes;
};

TEST_F(Audio, GroupsScaleTheirVoicesAtOnceAndApart) {
    auto backend = std::make_unique<VolumeBackend>();
    VolumeBackend& heard = *backend;
    audio().set_backend(std::move(backend));
    GameObject& camera = engine_.create_object("Camera");
    auto& music = camera.add_component<AudioSource>();
    music.set_group(AudioGroup::music);
    music.set_clip("sounds/long.wav");
    music.set_volume(0.5f);

    audio().set_group_volume(AudioGroup::music, 0.4f);
    music.play();                                     // voice 1
    source_->play_one_shot("sounds/long.wav", 0.5f);  // voice 2
    EXPECT_FLOAT_EQ(heard.volumes[1], 0.2f);
    EXPECT_FLOAT_EQ(heard.volumes[2], 0.5f);
    EXPECT_EQ(heard.record()[0].group, AudioGroup::music);
    EXPECT_EQ(heard.record()[1].group, AudioGroup::effects);

    audio().set_group_volume(AudioGroup::effects, 0.5f);
    EXPECT_FLOAT_EQ(heard.volumes[1], 0.2f);
    EXPECT_FLOAT_EQ(heard.volumes[2], 0.25f);
    audio().set_group_volume(AudioGroup::music, 3.0f);  // clamped
    EXPECT_FLOAT_EQ(audio().group_volume(AudioGroup::music), 1.0f);
    EXPECT_FLOAT_EQ(heard.volumes[1], 0.5f);
    music.set_volume(0.25f);
    EXPECT_FLOAT_EQ(heard.volumes[1], 0.25f);

    audio().set_group_volume(AudioGroup::music, NAN);
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_FLOAT_EQ(audio().group_volume(AudioGroup::music), 1.0f);

    // The mute silences both groups alike.
    audio().set_paused(true);
    EXPECT_TRUE(heard.paused());
}

// Fifteen frames are 0.25 s, which is two full rounds of 0.1 s and 0.05 s into the third. With
// looping off, that round is played out: three more frames reach the end. Wrapping adds no play
// record.
TEST_F(Audio, LoopingWrapsUntilTurnedOff) {
    source_->set_loop(true);
    source_->play();
    frames(15);
    EXPECT_TRUE(source_->is_playing());
    EXPECT_NEAR(source_->time(), 0.05, 1e-6);
    source_->set_loop(false);
    frames(2);
    EXPECT_TRUE(source_->is_playing());
    frames(1);
    EXPECT_FALSE(source_->is_playing());
    EXPECT_EQ(null().record().size(), 1u);
}

// An inactive object and a disabled component are tried separately, so the object is made active
// again before the component is disabled. Each refusal logs one error, giving two in total.
TEST_F(Audio, DisabledSourcesStopAndRefuseToPlay) {
    source_->play();
    source_->play_one_shot("sounds/long.wav");
    model_->set_active(false);
    EXPECT_FALSE(source_->is_playing());
    EXPECT_EQ(null().voice_count(), 0u);
    source_->play();
    EXPECT_TRUE(log_.contains_part("AudioSource on \"Model\": play refused"));

    model_->set_active(true);
    source_->set_enabled(false);
    source_->play_one_shot("sounds/short.wav");
    EXPECT_EQ(log_.errors(), 2);
    source_->set_enabled(true);

    source_->play();
    // Destroying the object must also end its voice, both in the audio system and in the back end;
    // this is checked after one more frame.
    engine_.destroy(model_);
    frames(1);
    EXPECT_EQ(audio().voice_count(), 0u);
    EXPECT_EQ(null().voice_count(), 0u);
}

// The paths cover a file cut inside its header, a missing file, an absolute path, paths that climb
// out with "..", and a backslash. Four calls per path give a single error, which names the path.
// Asking for the clip still yields an object, an empty one, and no voice reaches the back end.
TEST_F(Audio, FaultyClipsLogOnceAndPlayAsSilence) {
    auto truncated = tone_wav(1000, 100);
    truncated.resize(30);
    assets_.write("sounds/broken.wav", truncated);
    const char* paths[] = {"sounds/broken.wav",   "sounds/missing.wav", "/etc/hostname",
                           "../sounds/short.wav", "sounds/../../x.wav", "sounds\\short.wav"};
    for (const char* path : paths) {
        log_.clear();
        source_->set_clip(path);
        source_->play();
        source_->play();
        source_->play_one_shot(path);
        EXPECT_EQ(log_.errors(), 1) << path;
        EXPECT_TRUE(log_.contains_part(std::string("audio clip \"") + path + "\"")) << path;
        EXPECT_FALSE(source_->is_playing()) << path;
        EXPECT_TRUE(audio().clip(path)->empty()) << path;
    }
    EXPECT_TRUE(null().record().empty());

    log_.clear();
    source_->set_clip({});
    source_->play();
    source_->play();
    EXPECT_EQ(log_.errors(), 1);
    EXPECT_TRUE(log_.contains_part("play without a clip"));
}

class NoRefs : public RefResolver {
public:
    // The fields read below hold a path, a number and a flag, so no object reference has to be
    // resolved.
    GameObject* resolve(std::string_view, GameObject&) override { return nullptr; }
};

TEST_F(Audio, SceneDataSetsTheClipAndCopiesKeepIt) {
    const TypeInfoBase* info = TypeRegistry::global().find("AudioSource");
    ASSERT_NE(info, nullptr);
    NoRefs refs;
    info->field("clip")->read(*source_, "sounds/long.wav", refs);
    info->field("volume")->read(*source_, 0.25, refs);
    info->field("loop")->read(*source_, true, refs);
    info->field("group")->read(*source_, "music", refs);
    info->field("game_time")->read(*source_, false, refs);
    EXPECT_THROW(info->field("clip")->read(*source_, 3, refs), FieldError);
    EXPECT_THROW(info->field("group")->read(*source_, "voices", refs), FieldError);
    EXPECT_THROW(info->field("group")->read(*source_, 1, refs), FieldError);
    EXPECT_EQ(info->field("clip")->write(*source_), "sounds/long.wav");

    GameObject* copy = engine_.instantiate(*model_);
    ASSERT_NE(copy, nullptr);
    auto* s = copy->get_component<AudioSource>();
    EXPECT_EQ(s->clip().path(), "sounds/long.wav");
    EXPECT_FLOAT_EQ(s->volume(), 0.25f);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->group(), AudioGroup::music);
    EXPECT_FALSE(s->game_time());

    EXPECT_EQ(engine_.send_message(*copy, "Play"), 1);
    EXPECT_TRUE(s->is_playing());
    EXPECT_EQ(null().record().back().source, object_path(*copy));
    EXPECT_EQ(engine_.send_message(*copy, "Stop"), 1);
    EXPECT_FALSE(s->is_playing());
}

TEST_F(Audio, PlayOnStartPlaysOnTheFirstFrameOnly) {
    const TypeInfoBase* info = TypeRegistry::global().find("AudioSource");
    NoRefs refs;
    GameObject& go = engine_.create_object("Music");
    auto& music = go.add_component<AudioSource>();
    info->field("clip")->read(music, "sounds/short.wav", refs);
    info->field("play_on_start")->read(music, true, refs);
    EXPECT_FALSE(music.is_playing());
    frames(1);
    EXPECT_TRUE(music.is_playing());
    go.set_active(false);
    go.set_active(true);
    frames(20);
    ASSERT_EQ(null().record().size(), 1u);
    EXPECT_EQ(null().record()[0].source, "Music");
}

// The new back end starts with an empty record, so its single entry shows that the playing voice
// was handed over. The pause goes with it, and the position stays at two frames.
TEST_F(Audio, ABackEndSwitchCarriesPlayingVoicesAndThePause) {
    source_->play();
    frames(2);
    audio().set_paused(true);
    audio().set_backend(std::make_unique<NullAudioBackend>());
    ASSERT_EQ(null().record().size(), 1u);
    EXPECT_TRUE(null().paused());
    EXPECT_EQ(null().voice_count(), 1u);
    EXPECT_NEAR(source_->time(), 2 * frame, 1e-9);
}

// Samples a back end would play, as it saw them when a voice started.
class SampleBackend : public NullAudioBackend {
public:
    bool plays_samples() const override { return true; }
    void start(const VoiceStart& v) override {
        NullAudioBackend::start(v);
        seen[v.clip->name] = v.clip->samples.size();
    }
    std::map<std::string, std::size_t> seen;
};

TEST_F(Audio, ABackEndThatPlaysNothingGetsLengthsAndALaterOneTheSamples) {
    const auto silent = audio().clip("sounds/long.wav");
    EXPECT_TRUE(silent->samples.empty());
    EXPECT_DOUBLE_EQ(silent->duration(), 1.0);
    source_->set_clip("sounds/long.wav");
    source_->play();
    frames(2);

    auto backend = std::make_unique<SampleBackend>();
    SampleBackend& playing = *backend;
    audio().set_backend(std::move(backend));
    EXPECT_EQ(playing.seen["sounds/long.wav"], 8000u);   // the voice carried over, decoded
    EXPECT_EQ(audio().clip("sounds/long.wav"), silent);  // the same clip, filled in
    EXPECT_DOUBLE_EQ(silent->duration(), 1.0);
    EXPECT_EQ(audio().clip("sounds/short.wav")->samples.size(), 100u);
    EXPECT_EQ(log_.errors(), 0);
}

}  // namespace
}  // namespace viza::test

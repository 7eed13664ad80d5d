#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"

namespace viza {

void AudioSource::describe(TypeInfo<AudioSource>& t) {
    t.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("loop", &AudioSource::loop_)
        .field("group", &AudioSource::group_)
        .field("game_time", &AudioSource::game_time_)
        .field("play_on_start", &AudioSource::play_on_start_)
        .operation("Play", &AudioSource::play)
        .operation("Stop", &AudioSource::stop);
}

AudioSource::~AudioSource() {
    // update_phase() and describe() follow a voice's source pointer, which would dangle if voices
    // outlived this object.
    if (system_) {
        system_->stop_source(*this);
    }
}

std::string AudioSource::who() const {
    return "AudioSource on \"" + object_path(game_object()) + "\"";
}

bool AudioSource::can_play(const char* what) {
    if (is_active_and_enabled()) {
        return true;
    }
    engine().log().error(who() + ": " + what +
                         " refused: the source is disabled or its object is inactive");
    return false;
}

bool AudioSource::time_stands_still() {
    return game_time_ && engine().time().time_scale() == 0;
}

void AudioSource::start() {
    if (play_on_start_) {
        play();
    }
}

void AudioSource::play() {
    if (!can_play("play") || time_stands_still()) {
        return;
    }
    if (clip_.empty()) {
        if (!warned_no_clip_) {
            warned_no_clip_ = true;
            engine().log().error(who() + ": play without a clip (set \"clip\" in the scene data)");
        }
        return;
    }
    AudioSystem& audio = AudioSystem::of(engine());
    if (main_ != 0) {
        audio.stop_voice(main_);
        main_ = 0;
    }
    main_ = audio.start_voice(*this, clip_.resolve(audio), 1.0f, loop_, false);
}

void AudioSource::stop() {
    if (system_) {
        system_->stop_source(*this);
    }
    // stop_source() removes the voices but leaves main_ alone, so the stale id is cleared here.
    main_ = 0;
}

void AudioSource::play_one_shot(const AudioClipRef& clip, float volume_scale) {
    if (!can_play("play_one_shot")) {
        return;
    }
    if (!std::isfinite(volume_scale) || volume_scale < 0) {
        engine().log().error(who() + ": play_one_shot with volume " + std::to_string(volume_scale) +
                             " refused (finite, 0 or more)");
        return;
    }
    if (clip.empty()) {
        engine().log().error(who() + ": play_one_shot without a clip");
        return;
    }
    AudioSystem& audio = AudioSystem::of(engine());
    if (audio.paused() || time_stands_still()) {
        return;
    }
    audio.start_voice(*this, clip.resolve(audio), volume_scale, false, true);
}

bool AudioSource::is_playing() const {
    return system_ && system_->source_playing(*this);
}

double AudioSource::time() const {
    if (!system_ || main_ == 0) {
        return 0;
    }
    const auto* v = system_->voice(main_);
    return v ? v->position : 0;
}

void AudioSource::set_volume(float volume) {
    if (!std::isfinite(volume)) {
        engine().log().error(who() + ": volume must be a finite number");
        return;
    }
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (system_) {
        system_->source_volume_changed(*this);
    }
}

void AudioSource::set_loop(bool loop) {
    loop_ = loop;
    if (system_ && main_ != 0) {
        system_->set_voice_loop(main_, loop);
    }
}

void AudioSource::on_disable() {
    stop();
}

}  // namespace viza

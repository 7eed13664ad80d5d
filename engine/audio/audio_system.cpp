#include "engine/audio/audio_system.h"

#include "engine/resources/asset_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace viza {

namespace {
// Keeps a frame's worth of rounding in the real-time sum from adding a frame to a clip.
constexpr double time_epsilon = 1e-9;

}  // namespace

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), last_real_time_(engine.time().real_time()) {
    // Installing the null back end here keeps backend_ non-null, which the other methods rely on
    // without checking.
    set_backend(nullptr);
}

AudioSystem::~AudioSystem() {
    // Sources that outlive the system must lose their pointer to it, or their destructors would
    // call into a destroyed object.
    for (const Voice& v : voices_) {
        v.source->system_ = nullptr;
        v.source->main_ = 0;
    }
}

AudioSystem& AudioSystem::of(Engine& engine) {
    return engine.required_service<AudioSystem>("AudioSystem");
}

void AudioSystem::set_backend(std::unique_ptr<AudioBackend> backend) {
    if (!backend) {
        auto null = std::make_unique<NullAudioBackend>();
        null_ = null.get();
        backend = std::move(null);
    } else {
        null_ = dynamic_cast<NullAudioBackend*>(backend.get());
    }
    if (backend_) {
        for (const Voice& v : voices_) {
            backend_->stop(v.id);
        }
    }
    backend_ = std::move(backend);
    backend_->set_paused(paused_);
    if (backend_->plays_samples()) {
        // Clips read for a back end that played nothing get their samples now, before this one
        // (and its mixing thread) sees them.
        for (auto& [path, clip] : clips_) {
            if (clip->samples.empty() && clip->undecoded_frames > 0) {
                load(*clip, true);
            }
        }
    }
    for (const Voice& v : voices_) {
        if (!v.clip->empty()) {
            backend_->start(describe(v));
        }
    }
}

void AudioSystem::set_group_volume(AudioGroup group, float volume) {
    if (!std::isfinite(volume)) {
        engine_.log().error(std::string("audio: the ") + audio_group_name(group) +
                            " volume must be a finite number");
        return;
    }
    group_volume_[index(group)] = std::clamp(volume, 0.0f, 1.0f);
    for (const Voice& v : voices_) {
        if (v.group == group) {
            backend_->set_volume(v.id, heard_volume(v));
        }
    }
}

float AudioSystem::heard_volume(const Voice& v) const {
    return std::clamp(v.source->volume_, 0.0f, 1.0f) * v.scale * group_volume_[index(v.group)];
}

void AudioSystem::set_paused(bool paused) {
    paused_ = paused;
    backend_->set_paused(paused);
}

std::shared_ptr<const AudioClip> AudioSystem::clip(std::string_view path) {
    const std::string key(path);
    if (auto it = clips_.find(key); it != clips_.end()) {
        return it->second;
    }
    auto loaded = std::make_shared<AudioClip>();
    loaded->name = key;
    load(*loaded, backend_->plays_samples());
    clips_.emplace(key, loaded);
    return loaded;
}

void AudioSystem::load(AudioClip& clip, bool samples) {
    const AssetReader reader(engine_.config().assets_dir);
    std::string error;
    AudioClip decoded;
    const auto as_bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    if (!samples) {
        // The headers sit at the start: read the first few KB, the rest only when they do not.
        constexpr std::size_t head_bytes = 4096;
        int read = 0;
        if (const auto file = reader.find(clip.name, AssetKind::sound, error)) {
            std::string head;
            if (AssetReader::read_part(*file, AssetKind::sound, 0, std::min(file->size, head_bytes),
                                       head, error)) {
                read = read_wav_length(as_bytes(head), file->size, decoded, error);
            }
            if (read < 0) {
                samples = true;
            }
        }
        if (read == 1) {
            clip.sample_rate = decoded.sample_rate;
            clip.channels = decoded.channels;
            clip.undecoded_frames = decoded.undecoded_frames;
        }
    }
    if (samples) {
        error.clear();
        const auto bytes = reader.read(clip.name, AssetKind::sound, error);
        if (bytes && parse_wav(as_bytes(*bytes), decoded, error)) {
            clip.sample_rate = decoded.sample_rate;
            clip.channels = decoded.channels;
            clip.samples = std::move(decoded.samples);
            clip.undecoded_frames = 0;
        } else {
            // A clip a back end may mix holds its samples or nothing at all.
            clip.undecoded_frames = 0;
        }
    }
    if (!error.empty()) {
        engine_.log().error("audio clip \"" + clip.name + "\": " + error);
    }
}

VoiceId AudioSystem::start_voice(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                                 float scale, bool loop, bool one_shot) {
    if (!clip || clip->empty()) {
        return 0;
    }
    Voice v;
    v.id = next_id_++;
    v.source = &source;
    v.clip = std::move(clip);
    v.position = 0;
    v.scale = scale;
    v.group = source.group_;
    v.loop = loop && !one_shot;
    v.one_shot = one_shot;
    v.started_frame = engine_.time().frame_count();
    if (next_id_ == 0) {
        next_id_ = 1;
    }
    source.system_ = this;
    backend_->start(describe(v));
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

VoiceStart AudioSystem::describe(const Voice& v) const {
    VoiceStart s;
    s.id = v.id;
    s.clip = v.clip;
    s.volume = heard_volume(v);
    s.group = v.group;
    s.loop = v.loop;
    s.one_shot = v.one_shot;
    s.offset = v.position;
    s.source_path = object_path(v.source->game_object());
    s.time = engine_.time().real_time();
    return s;
}

void AudioSystem::stop_voice(VoiceId id) {
    auto it =
        std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
    if (it != voices_.end()) {
        backend_->stop(id);
        voices_.erase(it);
    }
}

void AudioSystem::stop_source(const AudioSource& source) {
    std::erase_if(voices_, [&](const Voice& v) {
        if (v.source != &source) {
            return false;
        }
        backend_->stop(v.id);
        return true;
    });
}

void AudioSystem::source_volume_changed(const AudioSource& source) {
    for (const Voice& v : voices_) {
        if (v.source == &source) {
            backend_->set_volume(v.id, heard_volume(v));
        }
    }
}

void AudioSystem::set_voice_loop(VoiceId id, bool loop) {
    for (Voice& v : voices_) {
        if (v.id == id) {
            v.loop = loop;
            backend_->set_loop(id, loop);
        }
    }
}

const AudioSystem::Voice* AudioSystem::voice(VoiceId id) const {
    for (const Voice& v : voices_) {
        if (v.id == id) {
            return &v;
        }
    }
    return nullptr;
}

bool AudioSystem::source_playing(const AudioSource& source) const {
    return std::any_of(voices_.begin(), voices_.end(),
                       [&](const Voice& v) { return v.source == &source; });
}

void AudioSystem::update_phase(float) {
    // Audio runs on real time: the time scale (0 in the pause menu) does not hold it. The double
    // clock, not the frame's float delta, so long clips end on the frame their length says.
    const double now = engine_.time().real_time();
    const double dt = now - last_real_time_;
    // Updated even while paused, so the time spent paused is not added in one jump on resuming.
    last_real_time_ = now;
    if (paused_ || !(dt > 0)) {
        return;
    }
    const std::int64_t frame = engine_.time().frame_count();
    std::erase_if(voices_, [&](Voice& v) {
        // dt covers time before this voice existed, so its starting frame must not count.
        if (v.started_frame == frame) {
            return false;
        }
        const double length = v.clip->duration();
        v.position += dt;
        if (v.position + time_epsilon < length) {
            return false;
        }
        if (v.loop) {
            v.position = std::fmod(v.position, length);
            // The epsilon lets a position just short of the end count as finished, and fmod leaves
            // it there: for a 2 s clip, 1.9999999999 is set to 0, while 2.1 simply wraps to 0.1.
            if (length - v.position < time_epsilon) {
                v.position = 0;
            }
            return false;
        }
        backend_->stop(v.id);
        // A finished one-shot must not clear the id of an own clip that is still playing.
        if (v.source->main_ == v.id) {
            v.source->main_ = 0;
        }
        return true;
    });
}

void register_audio_types(TypeRegistry& registry) {
    registry.add<AudioSource>("AudioSource");
}

}  // namespace viza

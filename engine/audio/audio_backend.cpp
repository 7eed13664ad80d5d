/*
 * Keeps a bounded log of voice starts and the set of voices still running, without making any
 * sound.
 */
#include "engine/audio/audio_backend.h"

#include <atomic>

namespace viza {

namespace {
std::atomic<std::uint64_t> next_serial{1};
}

NullAudioBackend::NullAudioBackend() : serial_(next_serial++) {}

void NullAudioBackend::start(const VoiceStart& voice) {
    // Dropping the oldest entry and counting it together keeps total() rising by one per start.
    if (record_.size() >= record_limit) {
        record_.pop_front();
        ++dropped_;
    }
    record_.push_back(
        {voice.clip->name, voice.source_path, voice.time, voice.one_shot, voice.volume, paused_});
    voices_.insert(voice.id);
}

void NullAudioBackend::stop(VoiceId id) {
    voices_.erase(id);
}

}  // namespace viza

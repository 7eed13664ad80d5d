#include "engine/audio/audio_backend.h"

#include <atomic>
#include <string>

namespace viza {

namespace {
std::atomic<std::uint64_t> next_serial{1};
}

NullAudioBackend::NullAudioBackend() : serial_(next_serial++) {}

void NullAudioBackend::start(const VoiceStart& voice) {
    if (record_.size() >= record_limit) {
        record_.pop_front();
        ++dropped_;
    }
    record_.push_back({voice.clip->name, voice.source_path, voice.time, voice.one_shot,
                       voice.volume, voice.group, paused_});
    ++counts_[voice.clip->name];
    voices_.insert(voice.id);
}

std::string NullAudioBackend::summary() const {
    std::map<std::string, std::size_t> by_name;
    for (const auto& [path, count] : counts_) {
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.rfind('.'));
        by_name[name] += count;
    }
    std::string line = "sounds: " + std::to_string(total()) + " started";
    const char* separator = "; ";
    for (const auto& [name, count] : by_name) {
        line += separator + name + " " + std::to_string(count);
        separator = ", ";
    }
    return line;
}

void NullAudioBackend::stop(VoiceId id) {
    voices_.erase(id);
}

}  // namespace viza

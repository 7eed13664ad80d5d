#include "engine/audio/sdl_audio_backend.h"

#include <SDL.h>

#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace viza {

namespace {

class SdlAudioBackend : public AudioBackend {
public:
    SdlAudioBackend() = default;
    ~SdlAudioBackend() override {
        if (device_ != 0) {
            SDL_CloseAudioDevice(device_);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    // Opens the default device, paused; returns SDL's error, or "" once it is open.
    std::string open() {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioBackend::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // Only the rate may differ: SDL converts anything else, so the callback always sees
        // stereo floats.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) {
            return SDL_GetError();
        }
        mixer_ = AudioMixer(have.freq);
        return "";
    }
    int rate() const { return mixer_.output_rate(); }

    static void callback(void* self, Uint8* stream, int bytes) {
        // SDL holds the device lock while the callback runs.
        auto& mixer = static_cast<SdlAudioBackend*>(self)->mixer_;
        const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
        mixer.mix(reinterpret_cast<float*>(stream), frames);
    }

    const char* name() const override { return "sdl"; }
    void start(const VoiceStart& voice) override {
        Lock lock(device_);
        mixer_.start(voice);
    }
    void stop(VoiceId id) override {
        Lock lock(device_);
        mixer_.stop(id);
    }
    void set_volume(VoiceId id, float volume) override {
        Lock lock(device_);
        mixer_.set_volume(id, volume);
    }
    void set_loop(VoiceId id, bool loop) override {
        Lock lock(device_);
        mixer_.set_loop(id, loop);
    }
    // A paused device stops calling back, so every voice keeps its place.
    void set_paused(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

private:
    struct Lock {
        explicit Lock(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
        ~Lock() { SDL_UnlockAudioDevice(device); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        SDL_AudioDeviceID device;
    };

    SDL_AudioDeviceID device_ = 0;
    AudioMixer mixer_{48000};
};

}  // namespace

std::unique_ptr<AudioBackend> make_sdl_audio_backend(Log& log) {
    auto silent = [&log](const std::string& why) {
        log.info("audio: no audio device (" + why + "); the game runs silently");
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return silent(SDL_GetError());
    }
    // From here on the back end owns the subsystem reference it took.
    auto backend = std::make_unique<SdlAudioBackend>();
    if (std::string why = backend->open(); !why.empty()) {
        return silent(why);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    log.info("audio: SDL driver \"" + std::string(driver ? driver : "?") + "\", " +
             std::to_string(backend->rate()) + " Hz");
    return backend;
}

// Defined beside the back end, in viza_audio_sdl, so that only what links SDL2 can call it.
bool AudioSystem::use_sdl() {
    auto sdl = make_sdl_audio_backend(engine_.log());
    if (!sdl) {
        return false;
    }
    set_backend(std::move(sdl));
    return true;
}

}  // namespace viza

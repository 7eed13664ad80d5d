#pragma once

#include <memory>

#include "engine/audio/audio_backend.h"

namespace viza {

class Log;

// The desktop back end: an SDL2 audio device (stereo float, 48 kHz or what the device offers)
// whose callback mixes the voices on SDL's audio thread. Opening initialises SDL's audio
// subsystem (counted, so it lives beside a window's video subsystem); the back end closes the
// device and releases the subsystem when it goes.
//
// Returns nullptr, after one info line in `log` saying the game runs silently, when there is no
// audio device (no sound server, SDL_AUDIODRIVER naming a missing driver, ...). With
// SDL_AUDIODRIVER=dummy it opens SDL's silent device, which still mixes in real time.
std::unique_ptr<AudioBackend> make_sdl_audio_backend(Log& log);

}  // namespace viza

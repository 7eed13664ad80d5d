#pragma once

#include <memory>

#include "app/run/options.h"
#include "engine/core/engine.h"

namespace viza {

// The engine configuration a run of the game uses: assets, profile folder, seed, verbosity.
EngineConfig game_config(const Options& options);

// A fresh engine with every engine and game type registered, its log written to stderr and the
// desktop ad host answering as `options` say. Does not load a scene.
std::unique_ptr<Engine> make_game_engine(EngineConfig config, const Options& options);

// The game as a run starts it: an engine from `options`, in the first scene of the build list (or
// --scene). nullptr, with the reason on stderr in one line, when the profile folder cannot be
// used at all (a file, a folder that cannot be created or read) or that scene cannot be loaded.
std::unique_ptr<Engine> start_game(const Options& options);

}  // namespace viza

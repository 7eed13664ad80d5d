#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/run/options.h"
#include "engine/core/engine.h"

namespace viza {

// The engine configuration a run of the game uses: assets, profile folder, seed, verbosity.
EngineConfig game_config(const Options& options);

// A fresh engine with every engine and game type registered, its log written to stderr and the
// desktop ad host answering as `options` say. Does not load a scene. For benchmarks and tests of
// one service; every mode of the game starts through `start_game`.
std::unique_ptr<Engine> make_game_engine(EngineConfig config, const Options& options);

// What a mode adds to the command line when it starts the game. Every field is optional.
struct GameStart {
    // Start in this scene instead of --scene (a replay's own scene). Empty: --scene, else the
    // build list's first.
    std::string scene;
    // Run on an empty profile of the engine's own instead of the default folder when --profile
    // is not given (a replay, which a recording from a fresh profile expects).
    bool fresh_profile = false;
    // Called once the profile is known to be usable, before the engine exists: the mode's
    // clock, seed, screen size, loading thread, an output opened. A non-empty result stops the
    // start with that reason.
    std::function<std::string(EngineConfig&)> configure;
    // Called on the new engine before its first scene loads: services, log sinks, a window. A
    // non-empty result stops the start with that reason.
    std::function<std::string(Engine&)> attach;
    // Called when the first scene cannot be loaded after `attach` succeeded, before the engine is
    // dropped: undo what `attach` made that holds on to the engine (a window).
    std::function<void(Engine&)> detach;
    // Set to true by start_game when the profile was refused: nothing of the game can run on it,
    // so a caller that goes on after a failed start (a scenario) stops instead.
    bool* profile_refused = nullptr;
};

// The one way every mode starts the game (headless, autoplay, replay, record, scenario, window,
// screenshot), in this order: the profile probe (a profile folder that cannot be used at all --
// a file, a folder that cannot be created or read -- stops here, before anything is written);
// `start.configure`; the engine with its ad host; `start.attach`; the first scene. nullptr, with
// the reason in one line in `error` (no "viza:" prefix), when any stage fails. A profile that can
// only be read starts, with the store's warning in the log.
std::unique_ptr<Engine> start_game(const Options& options, GameStart start, std::string& error);

// start_game for a caller with nothing to add, printing the reason as one line on stderr.
std::unique_ptr<Engine> start_game(const Options& options);

}  // namespace viza

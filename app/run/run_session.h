#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/run/options.h"
#include "app/run/replay_file.h"
#include "engine/core/engine.h"

namespace viza {

class RunHash;
class ReplayRecorder;

// What every way of running the game shares around its frames: the engine as `options` configure
// it, started in its first scene, with the run hash (--hash) and the recorder (--record FILE)
// attached when asked, and SIGTERM/SIGINT turned into a quit. A front end (headless loop, autoplay
// bot, replay, window) builds one, runs frames on `engine()`, and calls `finish` at the end.
class RunSession {
public:
    explicit RunSession(const Options& options);
    ~RunSession();
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    // Builds the engine and loads the first scene (--scene, else the build list's first). The
    // clock is a simulated one of 1/60 s unless `clock` is given (a window's system clock).
    // `replay` plays a recording: its seed and scene, its frame times, and a fresh profile unless
    // --profile names one. False, with the reason on stderr, when the scene cannot be loaded or
    // the record file cannot be written.
    bool start(std::unique_ptr<Clock> clock = nullptr, const ReplayFile* replay = nullptr);
    Engine& engine() { return *engine_; }
    RunHash* hash() { return hash_; }

    // Ends the recording (its end line, then the file is put in place) and prints the hash line to
    // `out` when --hash was given. False when the recording could not be written.
    bool finish(std::FILE* out = stdout);

    // SIGTERM and SIGINT stop a run after its frame, with the usual shutdown and its save
    // (StopOnSignal); the front ends' loops end on the quit it asks for. The process's exit
    // status: 128 + the signal when one stopped the run, else 0 when `ok`, else 1.
    static int exit_code(bool ok);
    // ", stopped by SIGTERM" (or SIGINT) for a summary line, "" when no signal stopped the run.
    static std::string stop_note();

private:
    Options options_;
    std::unique_ptr<Engine> engine_;
    RunHash* hash_ = nullptr;
    std::shared_ptr<ReplayRecorder> recorder_;
};

}  // namespace viza

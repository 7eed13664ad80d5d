#pragma once

#include "app/run/options.h"

namespace viza {

// `viza --replay FILE`: plays a recorded run back headless, without the bot: the recording's
// seed, scene and frame times, each touch fed in the frame it was delivered in, for the run's
// frame count; with --hash prints the hash, which matches the recorded run's. A bad file is
// refused before anything runs, with "viza: FILE: line N: ..." on stderr (exit status 2).
int run_replay(const Options& options);

}  // namespace viza

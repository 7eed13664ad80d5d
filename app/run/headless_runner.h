#pragma once

#include "app/run/options.h"

namespace viza {

// Runs the game without a window on the simulated clock (frames of 1/60 s) as fast as the CPU
// allows: the first scene of the build list (or --scene), until --frames, --seconds or the game
// quits. Returns the process exit status.
int run_headless(const Options& options);

}  // namespace viza

#pragma once

#include <string>

#include "app/run/options.h"
#include "app/run/window_launch.h"

namespace viza {

// Plays the game in a window from the first scene of the build list (or --scene) until the
// window closes, the game quits, or --frames / --seconds (real time) have passed. With
// --screenshot FILE the clock is simulated (1/60 s a frame, as headless runs), --frames N
// (default 120) frames are drawn and the last one is written to FILE as a PNG.
// Returns the process exit status.
int run_window(const Options& options);

}  // namespace viza

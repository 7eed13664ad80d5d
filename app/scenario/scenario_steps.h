#pragma once

namespace viza {

class ScenarioRunner;

// Adds the steps that drive the application: pref, start, restart, stop, scene, load, frames,
// seconds, frame_time, screen, timescale, send, set, activate, mark (see scenario_runner.h for
// what each takes).
void add_builtin_steps(ScenarioRunner& runner);

}  // namespace viza

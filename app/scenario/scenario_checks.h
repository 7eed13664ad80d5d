#pragma once

namespace viza {

class ScenarioRunner;

// Adds the checks on objects and the engine's state: active, active_self, field, position,
// rotation, scale, components, timescale, scene, pref, nopref (see scenario_runner.h for what
// each takes).
void add_object_checks(ScenarioRunner& runner);

}  // namespace viza

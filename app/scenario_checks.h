#pragma once

namespace viza {

class ScenarioRunner;

// Adds the checks on objects and the engine's state: active, field, position, rotation,
// timescale, scene, pref (see scenario_runner.h for what each takes).
void add_object_checks(ScenarioRunner& runner);

}  // namespace viza

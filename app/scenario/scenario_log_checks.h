#pragma once

namespace viza {

class ScenarioRunner;

// Adds the checks on the log: log, nolog, line, count, order, all on line patterns
// ([line] [info|error] "text"; see scenario_runner.h for what each takes).
void add_log_checks(ScenarioRunner& runner);

}  // namespace viza

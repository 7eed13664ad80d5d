#pragma once

#include <string>

namespace viza {

// The small value rules every scenario step shares, so that all steps read numbers and compare
// them alike.

// A finite number written as the whole of `text` ("3", "-2.5", "1e3").
bool scenario_number(const std::string& text, double& out);
// One of == != < <= > >=.
bool scenario_op(const std::string& op);
// `actual OP want`; == and != within `tol`, <= and >= allow `tol` of slack.
bool scenario_holds(double actual, const std::string& op, double want, double tol);

}  // namespace viza

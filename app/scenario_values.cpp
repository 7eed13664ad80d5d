#include "app/scenario_values.h"

#include <cmath>
#include <stdexcept>

namespace viza {

// stod stops at the first character it can't use, so "3abc" gives used = 1 against a size of 4 and
// is refused. Empty or out-of-range text throws and ends in the catch. `out` may already be
// written when the result is false.
bool scenario_number(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool scenario_op(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// The strict operators ignore `tol`: with want 1 and tol 0.01, 1.005 passes <= but fails <. An
// unknown operator never holds.
bool scenario_holds(double actual, const std::string& op, double want, double tol) {
    if (op == "==")
        return std::abs(actual - want) <= tol;
    if (op == "!=")
        return std::abs(actual - want) > tol;
    if (op == "<")
        return actual < want;
    if (op == "<=")
        return actual <= want + tol;
    if (op == ">")
        return actual > want;
    if (op == ">=")
        return actual >= want - tol;
    return false;
}

}  // namespace viza

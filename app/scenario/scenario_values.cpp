#include "app/scenario/scenario_values.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace viza {

bool scenario_number(const std::string& text, double& out) {
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

bool scenario_number(const ScenarioWord& word, double& out) {
    return !word.quoted && scenario_number(word.text, out);
}

bool scenario_whole(const ScenarioWord& word, double low, double high, long long& out) {
    double d = 0;
    if (!scenario_number(word, d) || d != std::floor(d) || d < low || d > high) {
        return false;
    }
    out = static_cast<long long>(d);
    return true;
}

bool scenario_op(const std::string& op) {
    return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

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

bool scenario_bool(const ScenarioWord& word, bool& out) {
    if (word.quoted || (word.text != "true" && word.text != "false")) {
        return false;
    }
    out = word.text == "true";
    return true;
}

Json scenario_json(const ScenarioWord& word) {
    if (word.quoted) {
        return word.text;
    }
    try {
        return Json::parse(word.text);
    } catch (const Json::exception&) {
        return word.text;
    }
}

MessageArg scenario_message_arg(const ScenarioWord& word) {
    if (word.quoted) {
        return word.text;
    }
    if (bool b = false; scenario_bool(word, b)) {
        return b;
    }
    const Json j = scenario_json(word);
    if (j.is_number()) {
        return field_detail::number_arg(j);  // 64-bit: an amount like 16777217 stays whole
    }
    return word.text;
}

bool scenario_compare(const Json& actual, const std::string& op, const Json& expected, double tol) {
    if (actual.is_number() && expected.is_number()) {
        return scenario_holds(actual.get<double>(), op, expected.get<double>(), tol);
    }
    if (actual.is_array() && expected.is_array() && (op == "==" || op == "!=")) {
        bool same = actual.size() == expected.size();
        for (std::size_t i = 0; same && i < actual.size(); ++i) {
            same = scenario_compare(actual[i], "==", expected[i], tol);
        }
        return op == "==" ? same : !same;
    }
    if (op == "==")
        return actual == expected;
    if (op == "!=")
        return actual != expected;
    if (actual.is_string() && expected.is_string()) {
        const auto& a = actual.get_ref<const std::string&>();
        const auto& e = expected.get_ref<const std::string&>();
        if (op == "<")
            return a < e;
        if (op == "<=")
            return a <= e;
        if (op == ">")
            return a > e;
        if (op == ">=")
            return a >= e;
    }
    return false;
}

std::string scenario_show(const Json& value) {
    return value.is_string() ? "\"" + value.get<std::string>() + "\"" : value.dump();
}

}  // namespace viza

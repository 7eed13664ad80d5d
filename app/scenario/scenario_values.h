#pragma once

#include <string>

#include "engine/core/field_traits.h"
#include "engine/core/message.h"

namespace viza {

// The small value rules every scenario step shares, so that all steps read numbers and compare
// them alike.

// A word of a scenario line; `quoted` tells "3" (a string) from 3 (a number).
struct ScenarioWord {
    std::string text;
    bool quoted = false;
};

// A finite number written as the whole of `text` ("3", "-2.5", "1e3").
bool scenario_number(const std::string& text, double& out);
// The same, refusing a quoted word: "3" is text.
bool scenario_number(const ScenarioWord& word, double& out);
// A whole number from `low` to `high` written as the whole of an unquoted word.
bool scenario_whole(const ScenarioWord& word, double low, double high, long long& out);
// One of == != < <= > >=.
bool scenario_op(const std::string& op);
// `actual OP want`; == and != within `tol`, <= and >= allow `tol` of slack.
bool scenario_holds(double actual, const std::string& op, double want, double tol);
// true or false, unquoted.
bool scenario_bool(const ScenarioWord& word, bool& out);

// A value in scene-file form: a quoted word is a string, anything else JSON when it parses
// (3, 2.5, true, [1, 2], null), else the word's text.
Json scenario_json(const ScenarioWord& word);
// A message argument: "text", true/false, a 32-bit integer, else a float.
MessageArg scenario_message_arg(const ScenarioWord& word);
// `actual OP expected` for JSON values: numbers as scenario_holds, arrays element by element
// (== and != only), strings also ordered, anything else == and != only.
bool scenario_compare(const Json& actual, const std::string& op, const Json& expected, double tol);
// A value as a failure message shows it: strings in quotes, the rest as JSON.
std::string scenario_show(const Json& value);

}  // namespace viza

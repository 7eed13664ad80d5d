#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace viza {

// The argument of a message by name: none, or one string, number, whole number or bool. Numbers
// travel as 64-bit floats and whole numbers as 64-bit integers, so that an amount of 16777217
// arrives as it was sent. An operation may take any of std::string, double, float, std::int64_t,
// int or bool; see TypeInfo::operation for what is converted on the way.
using MessageArg = std::variant<std::monostate, std::string, double, std::int64_t, bool>;

enum class ArgKind { none, string, floating, integer, boolean };

const char* arg_kind_name(ArgKind kind);
ArgKind kind_of(const MessageArg& arg);

}  // namespace viza

#pragma once

#include <string>
#include <variant>

namespace viza {

// The argument of a message by name: none, or one string, float, int or bool.
using MessageArg = std::variant<std::monostate, std::string, float, int, bool>;

enum class ArgKind { none, string, floating, integer, boolean };

const char* arg_kind_name(ArgKind kind);
ArgKind kind_of(const MessageArg& arg);

}  // namespace viza

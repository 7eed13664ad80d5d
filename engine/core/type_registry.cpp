#include "engine/core/type_registry.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace viza {

const char* arg_kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::none:
            return "nothing";
        case ArgKind::string:
            return "string";
        case ArgKind::floating:
            return "float";
        case ArgKind::integer:
            return "int";
        case ArgKind::boolean:
            return "bool";
    }
    return "?";
}

// The case numbers follow the order of alternatives in MessageArg; reordering that variant means
// changing them here.
ArgKind kind_of(const MessageArg& arg) {
    switch (arg.index()) {
        case 1:
            return ArgKind::string;
        case 2:
            return ArgKind::floating;
        case 3:
            return ArgKind::integer;
        case 4:
            return ArgKind::boolean;
        default:
            return ArgKind::none;
    }
}

// The result points into `fields`, so adding another field can invalidate it. With duplicate names
// the first one added wins.
const FieldInfo* TypeInfoBase::field(std::string_view field_name) const {
    for (const FieldInfo& f : fields) {
        if (f.name == field_name) {
            return &f;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfoBase::operation(std::string_view op_name) const {
    for (const OperationInfo& op : operations) {
        if (op.name == op_name) {
            return &op;
        }
    }
    return nullptr;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry registry;
    return registry;
}

const TypeInfoBase* TypeRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfoBase* TypeRegistry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

void TypeRegistry::insert(std::unique_ptr<TypeInfoBase> info) {
    // Tested before anything is stored, so a throw leaves the registry as it was.
    if (by_name_.count(info->name)) {
        throw std::logic_error("two component types registered as \"" + info->name + "\"");
    }
    // The maps hold plain pointers. They stay valid when `info` is moved and when types_ grows,
    // since only the unique_ptr moves, not the object.
    by_name_[info->name] = info.get();
    by_type_.emplace(info->type, info.get());
    types_.push_back(std::move(info));
}

namespace registry_detail {

namespace {
// Being noreturn lets each convert end with this call instead of a return. A bool given to
// convert<std::string> reads "takes a string, got a bool".
[[noreturn]] void mismatch(const char* wanted, const MessageArg& arg) {
    throw std::invalid_argument(std::string("takes a ") + wanted + ", got " +
                                (kind_of(arg) == ArgKind::none
                                     ? "no argument"
                                     : std::string("a ") + arg_kind_name(kind_of(arg))));
}
}  // namespace

template <>
std::string convert<std::string>(const MessageArg& arg) {
    if (auto* s = std::get_if<std::string>(&arg)) {
        return *s;
    }
    mismatch("string", arg);
}

template <>
double convert<double>(const MessageArg& arg) {
    if (auto* d = std::get_if<double>(&arg)) {
        return *d;
    }
    if (auto* i = std::get_if<std::int64_t>(&arg)) {
        return static_cast<double>(*i);
    }
    mismatch("number", arg);
}

template <>
float convert<float>(const MessageArg& arg) {
    const double d = convert<double>(arg);
    // Beyond the float range the conversion is undefined; infinities and NaN pass as they are.
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
        mismatch("number within the float range", arg);
    }
    return static_cast<float>(d);
}

template <>
std::int64_t convert<std::int64_t>(const MessageArg& arg) {
    if (auto* i = std::get_if<std::int64_t>(&arg)) {
        return *i;
    }
    // 2^63 itself is out of range; every double below it in size converts exactly.
    if (auto* d = std::get_if<double>(&arg);
        d && std::floor(*d) == *d && std::fabs(*d) < 9223372036854775808.0) {
        // 3.0 becomes 3, while 3.5 and NaN fail the floor test and infinity fails the size test.
        return static_cast<std::int64_t>(*d);
    }
    mismatch("whole number", arg);
}

template <>
int convert<int>(const MessageArg& arg) {
    std::int64_t i = 0;
    try {
        i = convert<std::int64_t>(arg);
    } catch (const std::invalid_argument&) {
        // Thrown again so that the message names the 32-bit limit rather than just "whole number".
        mismatch("32-bit whole number", arg);
    }
    // 3000000000 passes the 64-bit conversion and is refused here instead of being cut down to a
    // wrong int.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) {
        mismatch("32-bit whole number", arg);
    }
    return static_cast<int>(i);
}

// Numbers and strings are not read as truth values: 1 and "true" are both refused.
template <>
bool convert<bool>(const MessageArg& arg) {
    if (auto* b = std::get_if<bool>(&arg)) {
        return *b;
    }
    mismatch("bool", arg);
}

}  // namespace registry_detail
}  // namespace viza

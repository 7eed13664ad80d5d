#include "engine/core/type_registry.h"

#include <cmath>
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
    auto it = by_name_.find(std::string(name));
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfoBase* TypeRegistry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

void TypeRegistry::insert(std::unique_ptr<TypeInfoBase> info) {
    if (by_name_.count(info->name)) {
        throw std::logic_error("two component types registered as \"" + info->name + "\"");
    }
    by_name_[info->name] = info.get();
    by_type_.emplace(info->type, info.get());
    types_.push_back(std::move(info));
}

namespace registry_detail {

namespace {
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
float convert<float>(const MessageArg& arg) {
    if (auto* f = std::get_if<float>(&arg)) {
        return *f;
    }
    if (auto* i = std::get_if<int>(&arg)) {
        return static_cast<float>(*i);
    }
    mismatch("float", arg);
}

template <>
int convert<int>(const MessageArg& arg) {
    if (auto* i = std::get_if<int>(&arg)) {
        return *i;
    }
    if (auto* f = std::get_if<float>(&arg); f && std::floor(*f) == *f && std::abs(*f) < 2e9f) {
        return static_cast<int>(*f);
    }
    mismatch("int", arg);
}

template <>
bool convert<bool>(const MessageArg& arg) {
    if (auto* b = std::get_if<bool>(&arg)) {
        return *b;
    }
    mismatch("bool", arg);
}

}  // namespace registry_detail
}  // namespace viza

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/batched.h"
#include "engine/core/component.h"
#include "engine/core/field_traits.h"
#include "engine/core/message.h"

namespace viza {

// One scene-data field of a registered type.
struct FieldInfo {
    std::string name;
    std::string kind;  // for messages: "int", "float", "object reference", ...
    std::function<void(Component&, const Json&, RefResolver&)> read;
    std::function<Json(const Component&)> write;
    std::function<void(const Component& from, Component& to, const CloneMap&)> copy;
};

// One operation that messages by name, buttons and animation events may call.
struct OperationInfo {
    std::string name;
    ArgKind arg = ArgKind::none;
    // Throws std::invalid_argument when `arg` cannot be taken as the operation's argument.
    std::function<void(Component&, const MessageArg&)> call;
};

struct TypeInfoBase {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view field_name) const;
    const OperationInfo* operation(std::string_view op_name) const;
};

namespace registry_detail {
// Converts a message argument for an operation taking A; throws std::invalid_argument.
template <class A>
A convert(const MessageArg& arg);
template <class A>
constexpr ArgKind kind_for();
}  // namespace registry_detail

// The description a type gives of itself in its static `describe(TypeInfo<T>&)`:
//
//   void Door::describe(TypeInfo<Door>& t) {
//       t.field("speed", &Door::speed).operation("Open", &Door::Open);
//   }
template <class T>
class TypeInfo : public TypeInfoBase {
public:
    template <class U, class F>
    TypeInfo& field(std::string field_name, F U::*member) {
        static_assert(std::is_base_of_v<U, T>);
        FieldInfo f;
        f.name = std::move(field_name);
        f.kind = FieldTraits<F>::kind;
        f.read = [member](Component& c, const Json& j, RefResolver& refs) {
            T& self = static_cast<T&>(c);
            FieldTraits<F>::read(j, self.*member, self.game_object(), refs);
        };
        f.write = [member](const Component& c) {
            return FieldTraits<F>::write(static_cast<const T&>(c).*member);
        };
        f.copy = [member](const Component& from, Component& to, const CloneMap& map) {
            FieldTraits<F>::copy(static_cast<const T&>(from).*member, static_cast<T&>(to).*member,
                                 map);
        };
        fields.push_back(std::move(f));
        return *this;
    }

    // The field added last is a size (a radius, a height, a box's extents): scene data giving it
    // a negative number, or an array holding one, is refused with an error naming the field.
    // Code may still set what it likes.
    TypeInfo& not_negative() {
        FieldInfo& f = fields.back();
        f.read = [read = std::move(f.read)](Component& c, const Json& j, RefResolver& refs) {
            const auto negative = [](const Json& v) {
                return v.is_number() && v.get<double>() < 0;
            };
            bool bad = negative(j);
            for (std::size_t i = 0; j.is_array() && i < j.size() && !bad; ++i) {
                bad = negative(j[i]);
            }
            if (bad) {
                throw FieldError("a size cannot be negative, got " + j.dump());
            }
            read(c, j, refs);
        };
        return *this;
    }

    template <class U, class R>
    TypeInfo& operation(std::string op_name, R (U::*method)()) {
        return add_operation(
            std::move(op_name), ArgKind::none, [method](Component& c, const MessageArg& arg) {
                if (!std::holds_alternative<std::monostate>(arg)) {
                    throw std::invalid_argument(std::string("takes no argument, got a ") +
                                                arg_kind_name(kind_of(arg)));
                }
                (static_cast<T&>(c).*method)();
            });
    }
    // An operation with one argument. What a message may hand it:
    //   std::string       a string
    //   double            a number, or a whole number (exact up to 2^53)
    //   float             a number within the float range (rounded to float), or a whole number
    //   std::int64_t      a whole number, or a number that is whole and within the range
    //   int               the same within the 32-bit range
    //   bool              true or false
    // Anything else is refused: an error line naming the operation, and the call does not run.
    template <class U, class R, class A>
    TypeInfo& operation(std::string op_name, R (U::*method)(A)) {
        using Plain = std::remove_cvref_t<A>;
        return add_operation(std::move(op_name), registry_detail::kind_for<Plain>(),
                             [method](Component& c, const MessageArg& arg) {
                                 (static_cast<T&>(c).*method)(registry_detail::convert<Plain>(arg));
                             });
    }

private:
    TypeInfo& add_operation(std::string op_name, ArgKind kind,
                            std::function<void(Component&, const MessageArg&)> call) {
        operations.push_back({std::move(op_name), kind, std::move(call)});
        return *this;
    }
};

// Type name -> factory, fields and operations. Filled once at start-up (engine types by the
// engine, game types by the game's registration list) and read-only afterwards, so scene files may
// be parsed on a worker thread while the main thread runs.
class TypeRegistry {
public:
    static TypeRegistry& global();

    // Registers T under `name`, with what T::describe says of it when T has one. Registering the
    // same type twice returns the first registration; another type under a taken name throws.
    template <class T>
    const TypeInfo<T>& add(std::string name) {
        if (auto* existing = find(typeid(T))) {
            return static_cast<const TypeInfo<T>&>(*existing);
        }
        auto info = std::make_unique<TypeInfo<T>>();
        info->name = std::move(name);
        info->type = typeid(T);
        if constexpr (!std::is_abstract_v<T>) {
            info->create = [] { return std::make_unique<made_component_t<T>>(); };
        }
        if constexpr (requires(TypeInfo<T> & t) { T::describe(t); }) {
            T::describe(*info);
        }
        auto& ref = *info;
        insert(std::move(info));
        if constexpr (!std::is_same_v<made_component_t<T>, T>) {
            by_type_[typeid(made_component_t<T>)] = &ref;  // what add_component<T> makes
        }
        return ref;
    }

    const TypeInfoBase* find(std::string_view name) const;
    const TypeInfoBase* find(std::type_index type) const;
    template <class T>
    const TypeInfoBase* find() const {
        return find(typeid(T));
    }

private:
    void insert(std::unique_ptr<TypeInfoBase> info);
    std::vector<std::unique_ptr<TypeInfoBase>> types_;
    // Found by a string_view without making a string of it (a scene's every component asks).
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    std::unordered_map<std::string, TypeInfoBase*, NameHash, std::equal_to<>> by_name_;
    std::unordered_map<std::type_index, TypeInfoBase*> by_type_;
};

namespace registry_detail {
template <>
constexpr ArgKind kind_for<std::string>() {
    return ArgKind::string;
}
template <>
constexpr ArgKind kind_for<double>() {
    return ArgKind::floating;
}
template <>
constexpr ArgKind kind_for<float>() {
    return ArgKind::floating;
}
template <>
constexpr ArgKind kind_for<std::int64_t>() {
    return ArgKind::integer;
}
template <>
constexpr ArgKind kind_for<int>() {
    return ArgKind::integer;
}
template <>
constexpr ArgKind kind_for<bool>() {
    return ArgKind::boolean;
}
template <>
std::string convert<std::string>(const MessageArg& arg);
template <>
double convert<double>(const MessageArg& arg);
template <>
float convert<float>(const MessageArg& arg);
template <>
std::int64_t convert<std::int64_t>(const MessageArg& arg);
template <>
int convert<int>(const MessageArg& arg);
template <>
bool convert<bool>(const MessageArg& arg);
}  // namespace registry_detail

}  // namespace viza

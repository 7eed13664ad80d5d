#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/message.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace viza {

using Json = nlohmann::json;

// A scene-data value that does not fit its field. The scene loader adds file, object and field.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How references in scene data reach objects while a scene or a copy is being built.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // `path` as written after '@': "A/B" from the scene's roots, "./Child" or "../Sibling" from
    // `owner`, "." for `owner` itself. nullptr when nothing is there.
    virtual GameObject* resolve(std::string_view path, GameObject& owner) = 0;
};

// Original -> copy, for references inside a hierarchy that instantiate copies.
using CloneMap = std::unordered_map<const Object*, Object*>;

// Full path of an object from its scene root ("UI Root/Gold/GoldLabel").
std::string object_path(const GameObject& go);

template <class T>
struct FieldTraits;

namespace field_detail {
inline double number(const Json& j) {
    if (!j.is_number()) {
        throw FieldError("expected a number, got " + std::string(j.type_name()));
    }
    return j.get<double>();
}
// A number for a float field: one beyond the float range would become infinity (and converting
// it is undefined behaviour), so it is refused.
inline float single(const Json& j) {
    const double d = number(j);
    if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
        throw FieldError("expected a number within the float range, got " + j.dump());
    }
    return static_cast<float>(d);
}
}  // namespace field_detail

template <>
struct FieldTraits<int> {
    static constexpr const char* kind = "int";
    static void read(const Json& j, int& v, GameObject&, RefResolver&) {
        double d = field_detail::number(j);
        if (d != std::floor(d) || d < std::numeric_limits<int>::min() ||
            d > std::numeric_limits<int>::max()) {
            throw FieldError("expected a whole number in the int range, got " + j.dump());
        }
        v = static_cast<int>(d);
    }
    static Json write(const int& v) { return v; }
    static void copy(const int& s, int& d, const CloneMap&) { d = s; }
};

// 64-bit whole numbers (counters and amounts that must not round): a JSON integer within the range,
// or a number that is whole and within it.
template <>
struct FieldTraits<std::int64_t> {
    static constexpr const char* kind = "int64";
    static void read(const Json& j, std::int64_t& v, GameObject&, RefResolver&) {
        if (j.is_number_unsigned() && j.get<std::uint64_t>() <= std::uint64_t(INT64_MAX)) {
            v = static_cast<std::int64_t>(j.get<std::uint64_t>());
            return;
        }
        if (j.is_number_integer() && !j.is_number_unsigned()) {
            v = j.get<std::int64_t>();
            return;
        }
        const double d = field_detail::number(j);
        if (d != std::floor(d) || !(std::fabs(d) < 9223372036854775808.0)) {
            throw FieldError("expected a whole number in the 64-bit range, got " + j.dump());
        }
        v = static_cast<std::int64_t>(d);
    }
    static Json write(const std::int64_t& v) { return v; }
    static void copy(const std::int64_t& s, std::int64_t& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<float> {
    static constexpr const char* kind = "float";
    static void read(const Json& j, float& v, GameObject&, RefResolver&) {
        v = field_detail::single(j);
    }
    static Json write(const float& v) { return v; }
    static void copy(const float& s, float& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<double> {
    static constexpr const char* kind = "double";
    static void read(const Json& j, double& v, GameObject&, RefResolver&) {
        v = field_detail::number(j);
    }
    static Json write(const double& v) { return v; }
    static void copy(const double& s, double& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<bool> {
    static constexpr const char* kind = "bool";
    static void read(const Json& j, bool& v, GameObject&, RefResolver&) {
        if (!j.is_boolean()) {
            throw FieldError("expected true or false, got " + std::string(j.type_name()));
        }
        v = j.get<bool>();
    }
    static Json write(const bool& v) { return v; }
    static void copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static constexpr const char* kind = "string";
    static void read(const Json& j, std::string& v, GameObject&, RefResolver&) {
        if (!j.is_string()) {
            throw FieldError("expected a string, got " + std::string(j.type_name()));
        }
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
    static void copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

namespace field_detail {
template <int N>
void read_floats(const Json& j, float* out, const char* what) {
    if (!j.is_array() || j.size() != N) {
        throw FieldError(std::string("expected ") + what + ", an array of " + std::to_string(N) +
                         " numbers, got " + j.dump());
    }
    for (int i = 0; i < N; ++i) {
        out[i] = single(j[i]);
    }
}
}  // namespace field_detail

template <>
struct FieldTraits<Vec2> {
    static constexpr const char* kind = "vector2";
    static void read(const Json& j, Vec2& v, GameObject&, RefResolver&) {
        field_detail::read_floats<2>(j, &v.x, kind);
    }
    static Json write(const Vec2& v) { return Json::array({v.x, v.y}); }
    static void copy(const Vec2& s, Vec2& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Vec3> {
    static constexpr const char* kind = "vector3";
    static void read(const Json& j, Vec3& v, GameObject&, RefResolver&) {
        field_detail::read_floats<3>(j, &v.x, kind);
    }
    static Json write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static void copy(const Vec3& s, Vec3& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Vec4> {
    static constexpr const char* kind = "vector4";
    static void read(const Json& j, Vec4& v, GameObject&, RefResolver&) {
        field_detail::read_floats<4>(j, &v.x, kind);
    }
    static Json write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void copy(const Vec4& s, Vec4& d, const CloneMap&) { d = s; }
};

// Colours are [r, g, b] or [r, g, b, a], each 0 to 1.
template <>
struct FieldTraits<Color> {
    static constexpr const char* kind = "colour";
    static void read(const Json& j, Color& v, GameObject&, RefResolver&) {
        if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
            throw FieldError("expected a colour [r, g, b] or [r, g, b, a], got " + j.dump());
        }
        v.r = field_detail::single(j[0]);
        v.g = field_detail::single(j[1]);
        v.b = field_detail::single(j[2]);
        v.a = j.size() == 4 ? field_detail::single(j[3]) : 1.0f;
    }
    static Json write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
    static void copy(const Color& s, Color& d, const CloneMap&) { d = s; }
};

namespace field_detail {
// A JSON number as a message argument (scene bindings, animation events): a whole number within
// the 64-bit range as an integer, any other number as a 64-bit float.
MessageArg number_arg(const Json& j);
GameObject* resolve_ref(const Json& j, GameObject& owner, RefResolver& refs);
template <class T>
T* remap(T* original, const CloneMap& map) {
    auto it = map.find(original);
    return it == map.end() ? original : static_cast<T*>(it->second);
}
}  // namespace field_detail

// A reference to an object: "@path" (see RefResolver) or null.
template <>
struct FieldTraits<Ref<GameObject>> {
    static constexpr const char* kind = "object reference";
    static void read(const Json& j, Ref<GameObject>& v, GameObject& owner, RefResolver& refs) {
        v = field_detail::resolve_ref(j, owner, refs);
    }
    static Json write(const Ref<GameObject>& v) {
        return v ? Json(object_path(*v.get())) : Json(nullptr);
    }
    static void copy(const Ref<GameObject>& s, Ref<GameObject>& d, const CloneMap& map) {
        d = field_detail::remap(s.get(), map);
    }
};

// A reference to a component: "@path" of the object that carries it, or null.
template <class C>
requires std::is_base_of_v<Component, C>
struct FieldTraits<Ref<C>> {
    static constexpr const char* kind = "component reference";
    static void read(const Json& j, Ref<C>& v, GameObject& owner, RefResolver& refs) {
        GameObject* go = field_detail::resolve_ref(j, owner, refs);
        if (!go) {
            v = nullptr;
            return;
        }
        C* c = go->get_component<C>();
        if (!c) {
            throw FieldError("object \"" + object_path(*go) +
                             "\" has no component of the field's type");
        }
        v = c;
    }
    static Json write(const Ref<C>& v) {
        return v ? Json(object_path(v->game_object())) : Json(nullptr);
    }
    static void copy(const Ref<C>& s, Ref<C>& d, const CloneMap& map) {
        d = field_detail::remap(s.get(), map);
    }
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static constexpr const char* kind = "array";
    static void read(const Json& j, std::vector<T>& v, GameObject& owner, RefResolver& refs) {
        if (!j.is_array()) {
            throw FieldError("expected an array, got " + std::string(j.type_name()));
        }
        // Element by element through a temporary, so std::vector<bool> works too.
        std::vector<T> out;
        out.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            try {
                T element{};
                FieldTraits<T>::read(j[i], element, owner, refs);
                out.push_back(std::move(element));
            } catch (const FieldError& e) {
                throw FieldError("element " + std::to_string(i) + ": " + e.what());
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const T& e : v) {
            out.push_back(FieldTraits<T>::write(e));
        }
        return out;
    }
    static void copy(const std::vector<T>& s, std::vector<T>& d, const CloneMap& map) {
        std::vector<T> out;
        out.reserve(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            T element{};
            FieldTraits<T>::copy(s[i], element, map);
            out.push_back(std::move(element));
        }
        d = std::move(out);
    }
};

}  // namespace viza

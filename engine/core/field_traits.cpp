/*
 * Turns objects into paths and scene JSON into message arguments or object pointers. The path
 * builder walks the transform parents, while reference reading leaves the lookup to the resolver
 * it is given and reports failures as FieldError.
 */
#include "engine/core/field_traits.h"

#include <cstdint>
#include <vector>

namespace viza {

std::string object_path(const GameObject& go) {
    std::vector<const std::string*> names;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        names.push_back(&t->game_object().name());
    }
    std::string path;
    // Names were gathered from the object up to its root, so reading them backwards puts the root
    // first.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) {
            path += '/';
        }
        path += **it;
    }
    return path;
}

namespace field_detail {

MessageArg number_arg(const Json& j) {
    // Unsigned goes first because is_number_integer also accepts unsigned values:
    // 9223372036854775808, one past INT64_MAX, must reach the double branch.
    if (j.is_number_unsigned()) {
        const std::uint64_t u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(u);
        }
        return static_cast<double>(u);
    }
    if (j.is_number_integer()) {
        return j.get<std::int64_t>();
    }
    return j.get<double>();
}

GameObject* resolve_ref(const Json& j, GameObject& owner, RefResolver& refs) {
    if (j.is_null()) {
        return nullptr;
    }
    if (!j.is_string() || j.get_ref<const std::string&>().empty() ||
        j.get_ref<const std::string&>()[0] != '@') {
        throw FieldError("expected a reference \"@path\" or null, got " + j.dump());
    }
    // This view points into the string held by j, so nothing is copied until an error message
    // needs it.
    std::string_view path = j.get_ref<const std::string&>();
    path.remove_prefix(1);
    GameObject* go = refs.resolve(path, owner);
    if (!go) {
        throw FieldError("reference to a missing object \"" + std::string(path) + "\"");
    }
    return go;
}

}  // namespace field_detail
}  // namespace viza

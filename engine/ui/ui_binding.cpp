/*
 * Reads, writes, copies and fires bindings, each a target object, an operation name and an
 * optional argument. Reading is strict and throws FieldError on unknown keys or wrong types, so
 * mistakes in scene data show at load. Firing goes through the list in order and sends each
 * operation to its target as a message.
 */
#include "engine/ui/ui_binding.h"

#include <limits>

#include "engine/core/engine.h"

namespace viza {

void call_bindings(const std::vector<UiBinding>& bindings, GameObject& owner, const char* event) {
    // A handler may change the bindings (or destroy the button); work on a copy.
    const std::vector<UiBinding> snapshot = bindings;
    Engine& engine = owner.engine();
    for (const UiBinding& b : snapshot) {
        GameObject* target = b.target.get();
        if (!target) {
            engine.log().error(std::string(event) + " of \"" + object_path(owner) +
                               "\": the target of \"" + b.operation +
                               "\" is missing or was destroyed");
            // A lost target skips only its own binding; the later ones still fire.
            continue;
        }
        engine.send_message(*target, b.operation, b.arg);
    }
}

void FieldTraits<UiBinding>::read(const Json& j, UiBinding& v, GameObject& owner,
                                  RefResolver& refs) {
    if (!j.is_object()) {
        throw FieldError(
            "expected a binding {\"target\": \"@path\", \"operation\": \"Name\", \"arg\": ...}, "
            "got " +
            j.dump());
    }
    // Filled aside and moved into v at the very end, so a throw on the way leaves v unchanged.
    UiBinding out;
    bool has_operation = false;
    bool has_target = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "target") {
            has_target = true;
            out.target = field_detail::resolve_ref(value, owner, refs);
        } else if (key == "operation") {
            // The type test must come first: get_ref on a non-string would throw the JSON
            // library's own error instead of a FieldError.
            if (!value.is_string() || value.get_ref<const std::string&>().empty()) {
                throw FieldError("a binding's \"operation\" must be a non-empty string, got " +
                                 value.dump());
            }
            out.operation = value.get<std::string>();
            has_operation = true;
        } else if (key == "arg") {
            if (value.is_string()) {
                out.arg = value.get<std::string>();
            } else if (value.is_boolean()) {
                out.arg = value.get<bool>();
            } else if (value.is_number()) {
                out.arg = field_detail::number_arg(value);
            } else if (!value.is_null()) {
                // Null does not get here; it leaves the argument untouched, as if "arg" were left
                // out.
                throw FieldError("a binding's \"arg\" must be a string, number or bool, got " +
                                 value.dump());
            }
        } else {
            throw FieldError("a binding has no field \"" + key + "\" (target, operation, arg)");
        }
    }
    if (!has_operation) {
        throw FieldError("a binding needs an \"operation\", got " + j.dump());
    }
    // The flag, not the resolved reference, decides this, so only a left-out key falls back to the
    // owner: {"operation": "PlayForward"} on a button messages the button's own object.
    if (!has_target) {
        out.target = &owner;
    }
    v = std::move(out);
}

Json FieldTraits<UiBinding>::write(const UiBinding& v) {
    Json out = Json::object();
    out["target"] = FieldTraits<Ref<GameObject>>::write(v.target);
    out["operation"] = v.operation;
    std::visit(
        [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            // An empty argument writes no "arg" key, which read accepts as no argument.
            if constexpr (!std::is_same_v<A, std::monostate>) {
                out["arg"] = a;
            }
        },
        v.arg);
    return out;
}

void FieldTraits<UiBinding>::copy(const UiBinding& s, UiBinding& d, const CloneMap& map) {
    d.operation = s.operation;
    d.arg = s.arg;
    // Only the target needs the clone map; the operation and argument are plain values.
    FieldTraits<Ref<GameObject>>::copy(s.target, d.target, map);
}

}  // namespace viza

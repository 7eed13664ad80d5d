#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

enum class ParamKind { floating, integer, boolean, trigger };

// An animation controller's parameters, reached by name or by the integer id that
// `Animator::id_of` gives a name (the same id on every run and platform). Setting a parameter
// that the controller does not have, or of another kind, is an error line and changes nothing.
class Animator : public Behaviour {
public:
    static void describe(TypeInfo<Animator>& t);

    // 32-bit id of a parameter name (FNV-1a of its UTF-8 bytes).
    static std::int32_t id_of(std::string_view name);

    void add_parameter(std::string name, ParamKind kind, float default_value = 0);
    bool has_parameter(std::int32_t id) const { return find(id) != nullptr; }

    void set_float(std::int32_t id, float value);
    // Damped: value += (target - value) * dt / (damp + dt); a damping time of 0 snaps.
    void set_float(std::int32_t id, float target, float damp_time, float dt);
    float get_float(std::int32_t id) const;
    void set_bool(std::int32_t id, bool value);
    bool get_bool(std::int32_t id) const;
    void set_integer(std::int32_t id, int value);
    int get_integer(std::int32_t id) const;
    // Stays set until a transition consumes it or reset_trigger clears it.
    void set_trigger(std::int32_t id);
    void reset_trigger(std::int32_t id);
    bool is_trigger_set(std::int32_t id) const;

    void set_float(std::string_view name, float value) { set_float(id_of(name), value); }
    float get_float(std::string_view name) const { return get_float(id_of(name)); }
    void set_bool(std::string_view name, bool value) { set_bool(id_of(name), value); }
    bool get_bool(std::string_view name) const { return get_bool(id_of(name)); }
    void set_integer(std::string_view name, int value) { set_integer(id_of(name), value); }
    int get_integer(std::string_view name) const { return get_integer(id_of(name)); }
    void set_trigger(std::string_view name) { set_trigger(id_of(name)); }
    void reset_trigger(std::string_view name) { reset_trigger(id_of(name)); }

private:
    struct Param {
        std::string name;
        std::int32_t id;
        ParamKind kind;
        float f = 0;
        int i = 0;
        bool b = false;
    };
    const Param* find(std::int32_t id) const;
    Param* find(std::int32_t id, ParamKind kind, const char* op);
    const Param* find(std::int32_t id, ParamKind kind, const char* op) const;

    std::vector<Param> params_;
};

}  // namespace viza

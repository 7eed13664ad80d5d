#include "engine/anim/animator.h"

#include "engine/core/engine.h"

namespace viza {

void Animator::describe(TypeInfo<Animator>&) {}

std::int32_t Animator::id_of(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    return static_cast<std::int32_t>(h);
}

void Animator::add_parameter(std::string name, ParamKind kind, float default_value) {
    const std::int32_t id = id_of(name);
    if (find(id)) {
        return;
    }
    Param p{std::move(name), id, kind};
    p.f = default_value;
    p.i = static_cast<int>(default_value);
    p.b = default_value != 0;
    params_.push_back(std::move(p));
}

const Animator::Param* Animator::find(std::int32_t id) const {
    for (const Param& p : params_) {
        if (p.id == id) {
            return &p;
        }
    }
    return nullptr;
}

const Animator::Param* Animator::find(std::int32_t id, ParamKind kind, const char* op) const {
    const Param* p = find(id);
    if (!p || p->kind != kind) {
        engine().log().error(
            std::string("Animator on \"") + object_path(game_object()) + "\": " + op +
            (p ? " on parameter \"" + p->name + "\" of another kind"
               : " on a parameter it does not have (id " + std::to_string(id) + ")"));
        return nullptr;
    }
    return p;
}

Animator::Param* Animator::find(std::int32_t id, ParamKind kind, const char* op) {
    return const_cast<Param*>(static_cast<const Animator*>(this)->find(id, kind, op));
}

void Animator::set_float(std::int32_t id, float value) {
    if (Param* p = find(id, ParamKind::floating, "set_float")) {
        p->f = value;
    }
}

void Animator::set_float(std::int32_t id, float target, float damp_time, float dt) {
    if (Param* p = find(id, ParamKind::floating, "set_float")) {
        p->f = damp_time + dt > 0 ? p->f + (target - p->f) * dt / (damp_time + dt) : target;
    }
}

float Animator::get_float(std::int32_t id) const {
    const Param* p = find(id, ParamKind::floating, "get_float");
    return p ? p->f : 0.0f;
}

void Animator::set_bool(std::int32_t id, bool value) {
    if (Param* p = find(id, ParamKind::boolean, "set_bool")) {
        p->b = value;
    }
}

bool Animator::get_bool(std::int32_t id) const {
    const Param* p = find(id, ParamKind::boolean, "get_bool");
    return p && p->b;
}

void Animator::set_integer(std::int32_t id, int value) {
    if (Param* p = find(id, ParamKind::integer, "set_integer")) {
        p->i = value;
    }
}

int Animator::get_integer(std::int32_t id) const {
    const Param* p = find(id, ParamKind::integer, "get_integer");
    return p ? p->i : 0;
}

void Animator::set_trigger(std::int32_t id) {
    if (Param* p = find(id, ParamKind::trigger, "set_trigger")) {
        p->b = true;
    }
}

void Animator::reset_trigger(std::int32_t id) {
    if (Param* p = find(id, ParamKind::trigger, "reset_trigger")) {
        p->b = false;
    }
}

bool Animator::is_trigger_set(std::int32_t id) const {
    const Param* p = find(id, ParamKind::trigger, "is_trigger_set");
    return p && p->b;
}

}  // namespace viza

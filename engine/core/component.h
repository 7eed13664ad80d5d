#pragma once

#include <string>

#include "engine/core/object.h"

namespace viza {

class GameObject;
class Transform;
class Engine;
struct TypeInfoBase;

// Something attached to a GameObject. The object owns its components; a component never outlives
// it. Components that take part in the frame derive from Behaviour.
class Component : public Object {
public:
    GameObject& game_object() const { return *game_object_; }
    Transform& transform() const;
    Engine& engine() const;
    const std::string& name() const;

    // The registered type (name, scene-data fields, operations); nullptr for a type nobody
    // registered, which then cannot be copied by instantiate or reached by messages.
    const TypeInfoBase* type_info() const { return type_info_; }
    const char* type_name() const;

    // A Behaviour: the engine asks this instead of a dynamic_cast on its hot paths.
    bool is_behaviour() const { return is_behaviour_; }

protected:
    Component() = default;
    explicit Component(bool is_behaviour) : is_behaviour_(is_behaviour) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* game_object_ = nullptr;
    const TypeInfoBase* type_info_ = nullptr;
    bool is_behaviour_ = false;
};

}  // namespace viza

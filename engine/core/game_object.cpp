/*
 * Covers the game object operations that do more than return a field. Activity changes and new
 * components are recorded in the object first and then reported to the engine.
 */
#include "engine/core/game_object.h"

#include "engine/core/engine.h"
#include "engine/core/type_registry.h"

namespace viza {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {
    transform_.game_object_ = this;
}

GameObject::~GameObject() = default;

void GameObject::set_layer(int layer) {
    if (layer < 0 || layer > 31) {
        engine_->log().error("set_layer: layer " + std::to_string(layer) + " on \"" +
                             object_path(*this) + "\" is outside 0 to 31");
        return;
    }
    layer_ = layer;
}

void GameObject::set_active(bool active) {
    if (active == active_self_) {
        return;
    }
    active_self_ = active;
    engine_->activity_changed(*this);
}

Component& GameObject::attach(std::unique_ptr<Component> component) {
    Component& ref = *component;
    ref.game_object_ = this;
    // A component that arrives with type_info_ set keeps it; otherwise typeid of the reference
    // looks up its dynamic type.
    if (!ref.type_info_) {
        ref.type_info_ = TypeRegistry::global().find(typeid(ref));
    }
    // Stored before the engine hears of it, so get_component already finds it from there.
    components_.push_back(std::move(component));
    engine_->component_attached(ref);
    return ref;
}

}  // namespace viza

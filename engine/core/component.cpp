/*
 * Forwards a component's queries for its transform, engine and name to its game object, so
 * game_object_ must be set before they are called.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"

namespace viza {

Transform& Component::transform() const {
    return game_object_->transform();
}
Engine& Component::engine() const {
    return game_object_->engine();
}
const std::string& Component::name() const {
    return game_object_->name();
}
const char* Component::type_name() const {
    return type_info_ ? type_info_->name.c_str() : "unregistered component";
}

}  // namespace viza

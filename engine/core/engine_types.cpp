#include "engine/core/engine_types.h"

#include "engine/anim/animator.h"
#include "engine/core/type_registry.h"

namespace viza {

void register_engine_types(TypeRegistry& registry) {
    registry.add<Animator>("Animator");
}

}  // namespace viza

#include "game/game_types.h"

#include "engine/core/type_registry.h"

namespace viza {

void register_game_types(TypeRegistry& registry) {
    (void)registry;
}

}  // namespace viza

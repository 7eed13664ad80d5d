#pragma once

namespace viza {

class TypeRegistry;

// Registers every behaviour of the game so scene files can name it. The one list of the game's
// types; each type describes its own fields and operations beside its class.
void register_game_types(TypeRegistry& registry);

}  // namespace viza

#pragma once

namespace viza {

class TypeRegistry;

// Registers the school's behaviours: students, teacher, named characters, roll call, doors,
// pickups, conversations and the continue offer.
void register_school_types(TypeRegistry& registry);

}  // namespace viza

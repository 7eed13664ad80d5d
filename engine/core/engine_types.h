#pragma once

namespace viza {

class TypeRegistry;

// Registers the engine's own component types (colliders, animators, widgets, ...) so scene files
// can name them. Called by every Engine; registering twice is harmless.
void register_engine_types(TypeRegistry& registry);

}  // namespace viza

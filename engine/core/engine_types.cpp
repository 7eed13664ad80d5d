/*
 * Pairs each built-in component class with the string the registry files it under, then passes the
 * same registry on so the UI widgets join it.
 */
#include "engine/core/engine_types.h"

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/type_registry.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/ui/ui_types.h"

namespace viza {

// The literal, not the C++ class name, is what gets registered, so renaming a class here leaves
// its registered name alone, while editing a literal changes it.
void register_engine_types(TypeRegistry& registry) {
    registry.add<Animator>("Animator");
    registry.add<SphereCollider>("SphereCollider");
    registry.add<CapsuleCollider>("CapsuleCollider");
    registry.add<BoxCollider>("BoxCollider");
    registry.add<MeshCollider>("MeshCollider");
    registry.add<Rigidbody>("Rigidbody");
    registry.add<NavMeshAgent>("NavMeshAgent");
    registry.add<AudioSource>("AudioSource");
    registry.add<Camera>("Camera");
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<Light>("Light");
    registry.add<ParticleEffect>("ParticleEffect");
    register_ui_types(registry);
}

}  // namespace viza

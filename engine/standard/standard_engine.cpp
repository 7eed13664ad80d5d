/*
 * Assembles a ready-to-run engine from the core and its services. The constructor lets the Engine
 * base take the config, then passes itself to add_standard_services, which registers the component
 * types and creates the services one by one. The sequence of add_service calls is behaviour, not
 * style: it fixes the order of the frame hooks and of destruction.
 */
#include "engine/standard/standard_engine.h"

#include <memory>

#include "engine/anim/animation_system.h"
#include "engine/audio/audio_system.h"
#include "engine/core/type_registry.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "engine/prefs/preferences.h"
#include "engine/render/render_system.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace viza {

StandardEngine::StandardEngine(EngineConfig config) : Engine(std::move(config)) {
    // The base is fully built here, so it can accept services; the config parameter has been moved
    // from, which is why they read engine.config() instead.
    add_standard_services(*this);
}

void register_standard_types(TypeRegistry& registry) {
    register_physics_types(registry);
    register_nav_types(registry);
    register_anim_types(registry);
    register_audio_types(registry);
    register_ui_types(registry);
    register_render_types(registry);
}

void add_standard_services(Engine& engine) {
    // Types go in before the SceneManager exists, so scene files can name them from the first
    // load.
    register_standard_types(TypeRegistry::global());
    const EngineConfig& config = engine.config();
    engine.add_service(
        std::make_unique<SceneManager>(engine, config.assets_dir / "scenes", config.build_list));
    engine.add_service(std::make_unique<Preferences>(config.profile_dir, engine.log()));
    engine.add_service(std::make_unique<Resources>(config.assets_dir / "resources", engine.log()));
    engine.add_service(std::make_unique<Application>(engine));
    engine.add_service(std::make_unique<AndroidBridge>(engine));
    engine.add_service(std::make_unique<UiSystem>(engine));
    engine.add_service(std::make_unique<PhysicsWorld>(engine));
    engine.add_service(std::make_unique<NavWorld>(engine));
    engine.add_service(std::make_unique<AnimationSystem>(engine));
    engine.add_service(std::make_unique<AudioSystem>(engine));
    engine.add_service(std::make_unique<RenderSystem>(engine));
}

}  // namespace viza

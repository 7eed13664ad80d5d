#pragma once

#include "engine/core/engine.h"

namespace viza {

class TypeRegistry;

// The standard engine: the core with every service of the engine, as the game, its runners and
// most tests use it. The core knows none of them; this is the one place that puts them together.
//
// Services, in the order they are added. Each frame phase calls its hook on every service in this
// order (a service added later comes after all of them), and at shutdown they are destroyed in
// the reverse order.
//
//   1. SceneManager     frame_end: carries out the scene change asked for during the frame.
//                       engine_stopping: cancels background loads before the scenes close.
//   2. Preferences      frame_end: saves a changed store, after the scene change (so what the
//                       new scene's awake wrote is saved in the same frame).
//                       engine_stopped: the last save, after every on_destroy.
//   3. Resources        no frame work.
//   4. Application      no frame work (quit goes to Engine::request_quit).
//   5. AndroidBridge    frame_start: the activity's own frame work, then the ad host's answers
//                       (before the touches, as on a device). A NullActivity until the app or a
//                       test installs another back end.
//   6. UiSystem         frame_start: delivers the touches queued since the last frame.
//   7. PhysicsWorld     fixed_step: moves bodies, reports triggers.
//                       scene_opened / scene_closed: the scene's level geometry.
//   8. NavWorld         update_phase: agents move along their paths.
//                       scene_opened (after physics, whose geometry the mesh is built from) /
//                       scene_closed.
//   9. AnimationSystem  update_phase: controllers advance and raise their events.
//  10. AudioSystem      update_phase: voices end, the mixer advances (null back end until the
//                       desktop front end sets the SDL one).
//  11. RenderSystem     render: fills the frame description and hands it to the presenter a
//                       front end installed (nothing without one).
//
// Adding a service: give it `static X& of(Engine&)` (engine.required_service<X>), add it to
// add_standard_services at the place its hooks must run, and write it into the list above.
class StandardEngine : public Engine {
public:
    explicit StandardEngine(EngineConfig config = {});
};

// Registers every component type of the engine's folders (register_physics_types, ...) so scene
// files can name them. Registering twice is harmless.
void register_standard_types(TypeRegistry& registry);

// Registers the standard types in TypeRegistry::global() and adds the services above to `engine`,
// in that order. For an engine that has none of them yet; StandardEngine calls it.
void add_standard_services(Engine& engine);

}  // namespace viza

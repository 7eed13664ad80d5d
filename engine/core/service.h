#pragma once

#include <nlohmann/json_fwd.hpp>

namespace viza {

struct Scene;

// A back-end service that takes part in the frame (scenes, preferences, physics, navigation,
// animation, input, audio, ...). The engine owns services and calls these hooks in frame order,
// each hook on every service in the order they were added (the standard order is written in
// engine/standard/standard_engine.h); every hook is optional.
class Service {
public:
    virtual ~Service() = default;
    // Before anything else in the frame (queued input and answers are delivered here).
    virtual void frame_start() {}
    // Inside each physics step, after fixed_update: move bodies, report triggers.
    virtual void fixed_step(float dt) { (void)dt; }
    // After the behaviours' update and the routines of the update phase (animation, agents).
    virtual void update_phase(float dt) { (void)dt; }
    virtual void render() {}
    // After the deferred destroys of the frame (the scene manager carries out a requested scene
    // change here, the preferences save after it).
    virtual void frame_end() {}
    // A scene file was loaded and its objects placed (their awake/on_enable done). `sections`
    // holds the file's top-level sections other than the objects ("navigation", ...).
    virtual void scene_opened(Scene& scene, const nlohmann::json& sections) {
        (void)scene;
        (void)sections;
    }
    // A scene was closed; its objects are gone already.
    virtual void scene_closed(Scene& scene) { (void)scene; }
    // The engine is shutting down: before its scenes close (background work stops here), and
    // after every scene has closed and every routine stopped (last saves). Services are then
    // destroyed in reverse order of addition.
    virtual void engine_stopping() {}
    virtual void engine_stopped() {}
};

}  // namespace viza

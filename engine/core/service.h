#pragma once

#include <nlohmann/json_fwd.hpp>

namespace viza {

struct Scene;

// A back-end service that takes part in the frame (physics, navigation, animation, input, audio).
// The engine owns services and calls these hooks in frame order; every hook is optional.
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
    // After deferred destroys and scene changes of the frame.
    virtual void frame_end() {}
    // A scene file was loaded and its objects placed (their awake/on_enable done). `sections`
    // holds the file's top-level sections other than the objects ("navigation", ...).
    virtual void scene_opened(Scene& scene, const nlohmann::json& sections) {
        (void)scene;
        (void)sections;
    }
    // A scene was closed; its objects are gone already.
    virtual void scene_closed(Scene& scene) { (void)scene; }
};

}  // namespace viza

#pragma once

#include <vector>

#include "engine/core/service.h"

namespace viza {

class Engine;
class Camera;

// What the renderer may draw: the cameras (and, with them, the shapes and effects) that are
// enabled now. Components register themselves while they are enabled and active, so finding the
// main camera never walks the scene. One per engine, added on first use by RenderSystem::of.
class RenderSystem : public Service {
public:
    RenderSystem() = default;
    static RenderSystem& of(Engine& engine);

    // The enabled camera with the highest depth (the first enabled of equal ones), or nullptr.
    // Cameras whose object is marked for destruction no longer count.
    Camera* main_camera() const;
    // Enabled cameras in the order they were enabled.
    const std::vector<Camera*>& cameras() const { return cameras_; }

    // Called by Camera::on_enable / on_disable.
    void add_camera(Camera& camera);
    void remove_camera(Camera& camera);

private:
    std::vector<Camera*> cameras_;
};

}  // namespace viza

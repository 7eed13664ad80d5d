#pragma once

#include <functional>
#include <vector>

#include "engine/core/service.h"
#include "engine/render/frame.h"
#include "engine/render/model_library.h"

namespace viza {

class Engine;
class Camera;
class TrailRenderer;
class TypeRegistry;

// The render phase of the frame, and the cameras that are enabled now. Cameras register
// themselves while enabled and active, so finding the main camera never walks the scene. One per
// engine (RenderSystem::of; std::logic_error when the engine was built without one).
//
// Headless runs install no presenter and the render phase costs nothing. A front end installs
// one: every frame's render phase then fills a Frame from the scene (build_frame) and hands it
// over, after late update and before the end-of-frame routines.
class RenderSystem : public Service {
public:
    using Presenter = std::function<void(const Frame&)>;

    explicit RenderSystem(Engine& engine);
    static RenderSystem& of(Engine& engine);

    // The enabled camera with the highest depth (the first enabled of equal ones), or nullptr.
    // Cameras whose object is marked for destruction no longer count.
    Camera* main_camera() const;
    // Enabled cameras in the order they were enabled.
    const std::vector<Camera*>& cameras() const { return cameras_; }

    // Called by Camera::on_enable / on_disable.
    void add_camera(Camera& camera);
    void remove_camera(Camera& camera);
    // Called by TrailRenderer::on_enable / on_disable; a frame that draws records them first.
    void add_trail(TrailRenderer& trail);
    void remove_trail(TrailRenderer& trail);

    // nullptr removes it.
    void set_presenter(Presenter presenter) { presenter_ = std::move(presenter); }
    void render() override;
    // The frame last handed to the presenter.
    const Frame& last_frame() const { return frame_; }

    // The models of this engine (ModelRenderer loads through it).
    ModelLibrary& models() { return models_; }

private:
    Engine& engine_;
    std::vector<Camera*> cameras_;
    std::vector<TrailRenderer*> trails_;
    Presenter presenter_;
    Frame frame_;
    ModelLibrary models_;
};

// Registers the render components (Camera, MeshRenderer, Light, ParticleEffect, ModelRenderer,
// BoneAttachment, WorldText, TrailRenderer) so scene files can name them; registering twice is
// harmless.
void register_render_types(TypeRegistry& registry);

}  // namespace viza

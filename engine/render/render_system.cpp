#include "engine/render/render_system.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/render/bone_attachment.h"
#include "engine/render/camera.h"
#include "engine/render/frame_builder.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/render/particle_effect.h"
#include "engine/render/trail_renderer.h"
#include "engine/render/world_text.h"

namespace viza {

RenderSystem::RenderSystem(Engine& engine)
    : engine_(engine), models_(engine.config().assets_dir, engine.log()) {}

RenderSystem& RenderSystem::of(Engine& engine) {
    return engine.required_service<RenderSystem>("RenderSystem");
}

void register_render_types(TypeRegistry& registry) {
    registry.add<Camera>("Camera");
    registry.add<MeshRenderer>("MeshRenderer");
    registry.add<Light>("Light");
    registry.add<ParticleEffect>("ParticleEffect");
    registry.add<WorldText>("WorldText");
    registry.add<TrailRenderer>("TrailRenderer");
    registry.add<ModelRenderer>("ModelRenderer");
    registry.add<BoneAttachment>("BoneAttachment");
}

Camera* RenderSystem::main_camera() const {
    Camera* best = nullptr;
    for (Camera* c : cameras_) {
        if (c->game_object().is_destroying()) {
            continue;  // marked for the end of the frame: already out of the picture
        }
        // The strict comparison keeps the earlier camera on a tie: of depths 0, 5, 5 the second
        // one wins.
        if (!best || c->depth > best->depth) {
            best = c;
        }
    }
    return best;
}

void RenderSystem::add_camera(Camera& camera) {
    // Adding a camera again leaves it at its old place, so ties in main_camera come out the same.
    if (std::find(cameras_.begin(), cameras_.end(), &camera) == cameras_.end()) {
        cameras_.push_back(&camera);
    }
}

void RenderSystem::remove_camera(Camera& camera) {
    std::erase(cameras_, &camera);
}

void RenderSystem::add_trail(TrailRenderer& trail) {
    if (std::find(trails_.begin(), trails_.end(), &trail) == trails_.end()) {
        trails_.push_back(&trail);
    }
}

void RenderSystem::remove_trail(TrailRenderer& trail) {
    std::erase(trails_, &trail);
}

void RenderSystem::render() {
    if (!presenter_) {
        return;
    }
    for (TrailRenderer* trail : trails_) {
        trail->record();
    }
    build_frame(engine_, frame_);
    presenter_(frame_);
}

}  // namespace viza

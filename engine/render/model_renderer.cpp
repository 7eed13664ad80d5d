#include "engine/render/model_renderer.h"

#include <algorithm>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_path.h"
#include "engine/core/transform.h"
#include "engine/model/model.h"
#include "engine/render/render_system.h"

namespace viza {

void ModelRenderer::describe(TypeInfo<ModelRenderer>& t) {
    t.field("model", &ModelRenderer::model)
        .field("color", &ModelRenderer::color)
        .field("hide_shapes", &ModelRenderer::hide_shapes);
}

const Model* ModelRenderer::loaded() {
    if (!looked_up_ || looked_up_path_ != model) {
        looked_up_ = true;
        looked_up_path_ = model;
        model_ = model.empty() ? nullptr : RenderSystem::of(engine()).models().load(model);
        far_looked_up_ = false;
        far_ = nullptr;
        posed_frame_ = -1;
        clip_index_.clear();
        if (model_) {
            rest_pose(*model_, rest_);
        }
    }
    return model_;
}

const Model* ModelRenderer::loaded_far() {
    const Model* full = loaded();
    if (full && !far_looked_up_) {
        far_looked_up_ = true;
        far_ = RenderSystem::of(engine()).models().far(model, *full);
    }
    return far_;
}

std::span<const glm::mat4> ModelRenderer::node_matrices() {
    if (!loaded()) {
        return {};
    }
    const std::int64_t frame = engine().time().frame_count();
    if (frame != posed_frame_) {
        posed_frame_ = frame;
        pose_now();
    }
    return world_;
}

void ModelRenderer::pose_now() {
    const Model& m = *model_;
    if (!animator_found_) {
        animator_found_ = true;
        animator_ = game_object().get_component<Animator>();
    }
    pose_ = rest_;
    PlayingClip playing[Animator::max_playing_clips];
    const int n = animator_ && animator_->enabled() ? animator_->playing_clips(playing) : 0;
    float so_far = 0;
    for (int i = 0; i < n; ++i) {
        const PlayingClip& p = playing[i];
        auto it = std::find_if(clip_index_.begin(), clip_index_.end(),
                               [&](const auto& e) { return e.first == p.clip; });
        if (it == clip_index_.end()) {
            const int index = m.find_clip(*p.clip);
            if (index < 0 && std::find(missing_clips_.begin(), missing_clips_.end(), *p.clip) ==
                                 missing_clips_.end()) {
                missing_clips_.push_back(*p.clip);
                engine().log().error(object_path(game_object()) + ": the model " + m.file +
                                     " has no clip \"" + *p.clip + "\"; that state stands at rest");
            }
            clip_index_.emplace_back(p.clip, index);
            it = clip_index_.end() - 1;
        }
        const ModelClip* clip =
            it->second >= 0 ? &m.clips[static_cast<std::size_t>(it->second)] : nullptr;
        clip_pose_ = rest_;
        if (clip) {
            sample_clip(*clip, p.phase * clip->duration, clip_pose_);
        }
        // Running mean: each clip takes its share of what has been mixed so far.
        so_far += p.weight;
        blend_pose(pose_, clip_pose_, so_far > 0 ? p.weight / so_far : 0.0f);
    }
    world_matrices(m, pose_, world_);
}

std::optional<glm::mat4> ModelRenderer::bone_world_matrix(std::string_view bone) {
    const auto matrices = node_matrices();
    if (matrices.empty()) {
        return std::nullopt;
    }
    const int node = model_->find_node(bone);
    if (node < 0) {
        return std::nullopt;
    }
    return object_world_matrix() * matrices[static_cast<std::size_t>(node)];
}

glm::mat4 ModelRenderer::object_world_matrix() const {
    return transform().local_to_world();
}

void ModelRenderer::flash(double seconds) {
    flash_.start(engine().time().time(), seconds);
}

float ModelRenderer::flash_amount() const {
    return flash_.amount(engine().time().time());
}

}  // namespace viza

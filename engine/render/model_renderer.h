#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"
#include "engine/model/pose.h"
#include "engine/render/flash.h"

namespace viza {

class Animator;
struct Model;

// Draws a model from a .glb file at its object ("ModelRenderer"), posed by the Animator on the
// same object: the clips its states name (Animator::playing_clips), cross-faded over its
// transitions. Without an Animator, or while no state names a clip the model has, the model
// stands at rest.
//
// Fields: "model", the file below the assets folder ("models/viza.glb"); "color", a tint that
// multiplies every material (default white); "hide_shapes" (default true): while the model
// draws, the MeshRenderers of this object and of its descendants draw nothing, except below a
// descendant that has a ModelRenderer or a BoneAttachment of its own. The model is loaded the
// first time something draws it or asks for a bone, through the engine's ModelLibrary; a model
// that is refused is one error line, and the object's shapes draw as if there were no model.
// Headless runs draw nothing and so load and pose nothing unless something asks for a bone.
//
// A clip a state names but the model lacks is one error line per clip name and model, and that
// state shows the rest pose.
class ModelRenderer : public Behaviour {
public:
    static void describe(TypeInfo<ModelRenderer>& t);

    std::string model;  // scene data: "model"
    Color color;        // scene data: "color"
    bool hide_shapes = true;

    // The model, loaded on the first call; nullptr when it is refused or no file is named.
    const Model* loaded();
    // Its far level of detail (ModelLibrary::far), looked up on the first call; nullptr when
    // there is none. Only drawing asks for it, so headless runs never load one.
    const Model* loaded_far();
    // Every node's matrix in the model's space, in the pose of the current frame (computed at
    // most once a frame). Empty without a model.
    std::span<const glm::mat4> node_matrices();
    // A node's matrix in world space (the object's world matrix times its node matrix); nothing
    // without a model or when the model has no node of that name.
    std::optional<glm::mat4> bone_world_matrix(std::string_view bone);
    // The object's world matrix (its transform's).
    glm::mat4 object_world_matrix() const;

    // Hit feedback: for `seconds` of game time the model is drawn whitened, fully at first and
    // fading back (as MeshRenderer::flash).
    void flash(double seconds);
    float flash_amount() const;

private:
    void pose_now();

    Flash flash_;

    const Model* model_ = nullptr;
    const Model* far_ = nullptr;
    bool far_looked_up_ = false;
    bool looked_up_ = false;
    std::string looked_up_path_;
    Animator* animator_ = nullptr;
    bool animator_found_ = false;
    std::int64_t posed_frame_ = -1;
    Pose pose_, clip_pose_, rest_;
    std::vector<glm::mat4> world_;
    // Clip indices by the controller's name pointers (stable while its controller is loaded).
    std::vector<std::pair<const std::string*, int>> clip_index_;
    std::vector<std::string> missing_clips_;
};

}  // namespace viza

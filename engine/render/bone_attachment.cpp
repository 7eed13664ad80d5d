#include "engine/render/bone_attachment.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_path.h"
#include "engine/core/transform.h"
#include "engine/render/model_renderer.h"

namespace viza {

void BoneAttachment::describe(TypeInfo<BoneAttachment>& t) {
    t.field("model", &BoneAttachment::model)
        .field("bone", &BoneAttachment::bone)
        .field("position", &BoneAttachment::position)
        .field("rotation", &BoneAttachment::rotation)
        .field("twin", &BoneAttachment::twin);
}

std::optional<glm::mat4> BoneAttachment::world_matrix() {
    GameObject* target = model.get();
    ModelRenderer* renderer = target ? target->get_component<ModelRenderer>() : nullptr;
    std::optional<glm::mat4> at;
    if (renderer && renderer->loaded()) {
        at = renderer->bone_world_matrix(bone);
    }
    if (!at) {
        if (!reported_) {
            reported_ = true;
            const std::string why = !target     ? "no model object"
                                    : !renderer ? "no ModelRenderer on " + object_path(*target)
                                    : !renderer->loaded()
                                        ? "no model loaded on " + object_path(*target)
                                        : "no bone \"" + bone + "\" in " + renderer->model;
            engine().log().error(object_path(game_object()) + ": BoneAttachment has " + why +
                                 "; drawn where its transform puts it");
        }
        return std::nullopt;
    }
    glm::mat4 offset =
        glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(math::euler(rotation));
    return *at * offset;
}

bool BoneAttachment::shown_now() {
    GameObject* stand_in_for = twin.get();
    if (!stand_in_for) {
        return true;
    }
    const Transform* parent = stand_in_for->transform().parent();
    if (!parent) {
        return !stand_in_for->active_in_hierarchy();
    }
    for (const Transform* sibling : parent->children()) {
        if (sibling->game_object().active_in_hierarchy()) {
            last_shown_ = &sibling->game_object();
        }
    }
    if (!last_shown_ && !parent->children().empty()) {
        last_shown_ = &parent->children().front()->game_object();
    }
    return !stand_in_for->active_in_hierarchy() && last_shown_ == stand_in_for;
}

}  // namespace viza

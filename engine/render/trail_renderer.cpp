#include "engine/render/trail_renderer.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/bone_attachment.h"
#include "engine/render/render_system.h"

namespace viza {

void TrailRenderer::describe(TypeInfo<TrailRenderer>& t) {
    t.field("base", &TrailRenderer::base)
        .field("tip", &TrailRenderer::tip)
        .field("time", &TrailRenderer::time)
        .field("color", &TrailRenderer::color)
        .field("emitting", &TrailRenderer::emitting);
}

void TrailRenderer::on_enable() {
    RenderSystem::of(engine()).add_trail(*this);
}

void TrailRenderer::on_disable() {
    RenderSystem::of(engine()).remove_trail(*this);
    moments_.clear();
}

void TrailRenderer::record() {
    const double now = engine().time().time();
    const double life = std::isfinite(time) && time > 0 ? time : 0.0;
    while (!moments_.empty() && now - moments_.back().at > life) {
        moments_.pop_back();
    }
    if (!emitting || life <= 0) {
        return;
    }
    glm::mat4 world = transform().local_to_world();
    if (auto* attached = game_object().get_component<BoneAttachment>()) {
        if (auto at = attached->world_matrix()) {
            world = *at;
        }
    }
    const Vec3 start = Vec3(world * Vec4(base, 1.0f));
    const Vec3 end = Vec3(world * Vec4(tip, 1.0f));
    if (!std::isfinite(start.x + start.y + start.z + end.x + end.y + end.z)) {
        return;
    }
    moments_.push_front({start, end, now});
    if (moments_.size() > max_moments) {
        moments_.pop_back();
    }
}

}  // namespace viza

#include "engine/render/trail_renderer.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/render_system.h"

namespace viza {

void TrailRenderer::describe(TypeInfo<TrailRenderer>& t) {
    t.field("tip", &TrailRenderer::tip)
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
    const Transform& t = transform();
    const Vec3 base = t.position();
    const Vec3 end = t.transform_point(tip);
    if (!std::isfinite(base.x + base.y + base.z + end.x + end.y + end.z)) {
        return;
    }
    moments_.push_front({base, end, now});
    if (moments_.size() > max_moments) {
        moments_.pop_back();
    }
}

}  // namespace viza

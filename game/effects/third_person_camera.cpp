#include "game/effects/third_person_camera.h"

#include <string>

#include "engine/core/engine.h"

namespace viza {

void ThirdPersonCamera::describe(TypeInfo<ThirdPersonCamera>& t) {
    t.field("target", &ThirdPersonCamera::target)
        .field("viewpoints", &ThirdPersonCamera::viewpoints)
        .field("lookHeight", &ThirdPersonCamera::lookHeight)
        .field("view", &ThirdPersonCamera::view)
        .operation("PressChangeView", &ThirdPersonCamera::PressChangeView);
}

void ThirdPersonCamera::start() {
    usable_view();
}

void ThirdPersonCamera::PressChangeView() {
    if (usable_view()) {
        view = (view + 1) % static_cast<int>(viewpoints.size());
    }
}

// Puts a bad index back on the first viewpoint; false when there is none at all. Each fault is
// reported once, not every frame.
bool ThirdPersonCamera::usable_view() {
    const auto report = [this](const std::string& why) {
        if (!reported_) {
            engine().log().error("ThirdPersonCamera on \"" + object_path(game_object()) +
                                 "\": " + why);
            reported_ = true;
        }
    };
    if (viewpoints.empty()) {
        report("no viewpoints to look from");
        return false;
    }
    if (view < 0 || view >= static_cast<int>(viewpoints.size())) {
        report("view " + std::to_string(view) + " is not one of the " +
               std::to_string(viewpoints.size()) + " viewpoints; using the first");
        view = 0;
    }
    return true;
}

void ThirdPersonCamera::late_update() {
    GameObject* to = target.get();
    if (!to || !usable_view()) {
        return;
    }
    const Transform& at = to->transform();
    const Vec3 origin = at.position();
    transform().set_position(origin + at.rotation() * viewpoints[static_cast<std::size_t>(view)]);
    const Vec3 focus = origin + at.rotation() * Vec3(0, lookHeight, 0);
    if (glm::length(focus - transform().position()) > math::epsilon) {
        transform().look_at(focus);
    }
}

}  // namespace viza

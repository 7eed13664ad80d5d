#include "game/progress/wardrobe_stand.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/ui/widget.h"

namespace viza {

namespace {
// The bounding rectangle, in pixels, of the shown widgets below `panel`.
UiRect shown_rect(const GameObject* panel) {
    UiRect all{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    if (!panel || !panel->active_in_hierarchy()) {
        return {};
    }
    for (const Widget* w : panel->get_components_in_children<Widget>(false)) {
        const UiRect r = w->screen_rect();
        if (r.empty()) {
            continue;
        }
        all.min = glm::min(all.min, r.min);
        all.max = glm::max(all.max, r.max);
    }
    return all.empty() ? UiRect{} : all;
}
}  // namespace

void WardrobeStand::describe(TypeInfo<WardrobeStand>& t) {
    t.field("camera", &WardrobeStand::camera)
        .field("leftPanel", &WardrobeStand::leftPanel)
        .field("rightPanel", &WardrobeStand::rightPanel)
        .field("distance", &WardrobeStand::distance)
        .field("turnSpeed", &WardrobeStand::turnSpeed);
}

float WardrobeStand::gap_middle(const UiRect& left, const UiRect& right, float width) {
    const float from = left.empty() ? 0.0f : std::max(left.max.x, 0.0f);
    const float to = right.empty() ? width : std::min(right.min.x, width);
    return to > from ? 0.5f * (from + to) : 0.5f * width;
}

void WardrobeStand::start() {
    home_position_ = transform().position();
    home_rotation_ = transform().rotation();
}

void WardrobeStand::late_update() {
    GameObject* eye = camera.get();
    const bool open = eye && eye->active_in_hierarchy();
    if (!open) {
        if (shown_) {
            go_home();
        }
        return;
    }
    if (!shown_) {
        shown_ = true;
        turned_ = 0;
    }
    // Game time, so the pause of a dialog's ad (time scale 0) holds her still too.
    turned_ = std::fmod(turned_ + turnSpeed * engine().time().delta_time(), 360.0f);
    place();
}

void WardrobeStand::place() {
    Camera* lens = camera ? camera->get_component<Camera>() : nullptr;
    const Application& app = Application::of(engine());
    const float width = static_cast<float>(app.screen_width());
    const float height = static_cast<float>(app.screen_height());
    if (!lens || !(width > 0) || !(height > 0)) {
        return;
    }
    const float x = gap_middle(shown_rect(leftPanel.get()), shown_rect(rightPanel.get()), width);
    const auto ray = lens->screen_point_to_ray({x, 0.5f * height});
    if (!ray) {
        return;
    }
    // Walk along the ray until it has covered `distance` on the ground, then stand on the floor.
    const float ground = std::hypot(ray->direction.x, ray->direction.z);
    if (!(ground > 1e-4f)) {
        return;
    }
    Vec3 at = ray->point_at(distance / ground);
    at.y = home_position_.y;
    transform().set_position(at);
    // Face the camera, then turn.
    Vec3 eye = lens->transform().position();
    eye.y = at.y;
    if (glm::length(eye - at) > math::epsilon) {
        transform().look_at(eye);
    }
    transform().rotate(Vec3(0, 1, 0), turned_, Space::world);
}

void WardrobeStand::go_home() {
    shown_ = false;
    transform().set_position(home_position_);
    transform().set_rotation(home_rotation_);
}

}  // namespace viza

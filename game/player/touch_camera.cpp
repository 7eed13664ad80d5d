#include "game/player/touch_camera.h"

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "game/common/hud_paths.h"

namespace viza {

TouchCamera* TouchCamera::Instance(Engine& engine) {
    GameObject* go = engine.find(hud::view_area.name());
    return go ? go->get_component<TouchCamera>() : nullptr;
}

Vec2 TouchCamera::Axis() {
    const Vec2 value = axis;
    axis = {0, 0};
    return value;
}

void TouchCamera::on_drag(Vec2 delta) {
    const float width = static_cast<float>(Application::of(engine()).screen_width());
    if (!(width > 0)) {
        engine().log().error("TouchCamera: the screen has no width; drag ignored");
        return;
    }
    // Dividing by the width makes the turn independent of resolution: 540 of 1080 pixels give 540
    // / (0.005 * 1080) = 100 degrees.
    axis = delta / (dragSpeed * width);
}

}  // namespace viza

/*
 * Orbits a camera rig around the player from touch drags. start finds the drag source and the
 * player and detaches the rig; each late tick then turns the drag into a limited pitch and a free
 * yaw, and places the rig from that rotation.
 */
#include "game/player/fancy_camera.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "game/common/actions.h"
#include "game/player/touch_camera.h"

namespace viza {

void FancyCamera::describe(TypeInfo<FancyCamera>& t) {
    t.field("MAX_DIST", &FancyCamera::MAX_DIST)
        .field("head", &FancyCamera::head)
        .field("cam", &FancyCamera::cam)
        .operation("FixCameraPosAtStart", &FancyCamera::FixCameraPosAtStart);
}

void FancyCamera::start() {
    touchCamera = TouchCamera::Instance(engine());
    GameObject* found = engine().find("Player");
    player = found ? &found->transform() : nullptr;
    if (!touchCamera || !player) {
        engine().log().error(
            std::string("FancyCamera on \"") + game_object().name() + "\": the scene has no " +
            (!touchCamera ? "\"TouchCamera\" with its TouchCamera" : "\"Player\""));
    }
    FixCameraPosAtStart();
    // A handle, not `this`: the deferred steps fail with a logged error if the rig is gone.
    const Ref<FancyCamera> self(this);
    start_routine(Actions::DelayCall([self] { self->FixCameraPosAtStart(); }, 0.1f));
    start_routine(Actions::DelayCall([self] { self->cam->set_enabled(true); }, 0.3f));
}

void FancyCamera::FixCameraPosAtStart() {
    transform().set_parent(nullptr, true);
}

void FancyCamera::late_update() {
    const float dt = engine().time().delta_time();
    // Tested before Axis() is read, so that a drag made during a pause is kept for later.
    if (dt == 0) {
        return;
    }
    Vec2 a = touchCamera->Axis();
    // From the limits, 60 + 119 = 179 stays below 180 and 300 - 119 = 181 stays above it, so the
    // bands below cannot be confused.
    a.y = std::clamp(a.y, -max_pitch_step, max_pitch_step);

    const Vec3 angles = transform().euler_angles();
    float p = angles.x - a.y;
    // Looking 10 degrees up reads as 350; a drag of -20 gives 370, held to 360, so that tick stops
    // level.
    if (p >= 0 && p < 180) {
        p = std::clamp(p, 0.0f, 60.0f);
    } else if (p < 0) {
        p = std::clamp(p, -60.0f, 0.0f);
    } else {
        p = std::clamp(p, 300.0f, 360.0f);
    }
    const float y = a.x + angles.y;
    const Quat r = math::euler(p, y, 0);

    const Vec3 centre = player->position() + Vec3{0, head->local_position().y, 0};
    transform().set_rotation(r);
    transform().set_position(centre - (r * vec3::forward) * MAX_DIST);
}

}  // namespace viza

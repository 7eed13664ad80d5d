/*
 * Pulls a camera in front of obstacles and lets it drift back when the line is clear. start
 * records the rest position and the focus as two marker objects, and update measures, casts and
 * moves the camera between them each frame.
 */
#include "game/player/control_collision.h"

#include "engine/core/engine.h"
#include "engine/render/camera.h"

namespace viza {

void ControlCollision::describe(TypeInfo<ControlCollision>& t) {
    t.field("focusPoint", &ControlCollision::focusPoint)
        .field("detectionRadius", &ControlCollision::detectionRadius);
}

void ControlCollision::start() {
    // Pulled in front of walls, the camera comes close to the focus: a short near clip keeps the
    // player's head from being cut open.
    if (auto* camera = game_object().get_component<Camera>()) {
        camera->near_clip = 0.01f;
    } else {
        engine().log().error("ControlCollision on \"" + game_object().name() +
                             "\": no Camera on this object");
    }
    Transform* parent = transform().parent();
    GameObject& spot = engine().create_object("CameraSpot", parent);
    spot.transform().set_position(transform().position());
    camSpot = &spot;
    GameObject& follow = engine().create_object("CameraFollow", parent);
    follow.transform().set_position(focusPoint->position());
    // Aims the marker's forward axis at the rest position, which is the direction update casts in.
    follow.transform().look_at(transform().position());
    camFollow = &follow;
}

void ControlCollision::update() {
    Transform& from = camFollow->transform();
    const Vec3 origin = from.position();
    const Vec3 forward = from.forward();
    const float dt = engine().time().delta_time();
    const float d_spot = glm::distance(origin, camSpot->transform().position());
    const float d_cam = glm::distance(origin, transform().position());

    // The length is the distance to the rest spot, not to the camera, so an obstacle still counts
    // after the camera has been pulled in front of it.
    hit = PhysicsWorld::of(engine()).sphere_cast(origin, detectionRadius, forward, d_spot);
    if (hit) {
        hit->collider = nullptr;
        const float d_hit = glm::distance(origin, hit->point);
        // With the camera 5 units out and a head-on hit at 3, the target is 2 units out and, as 3
        // < 5, is taken at once.
        const Vec3 target = d_cam > 1 ? hit->point - forward : origin;
        if (d_hit < d_cam) {
            transform().set_position(target);
        } else {
            transform().set_position(math::move_towards(transform().position(), target, 1 * dt));
        }
    } else {
        transform().set_position(
            math::move_towards(transform().position(), camSpot->transform().position(), 5 * dt));
    }
}

}  // namespace viza

/*
 * Lets game code set a body's velocities while the physics world does the moving. Enabling and
 * disabling tell PhysicsWorld that the object's bodies changed; the setters only store a value and
 * raise a flag, which PhysicsWorld reads as a friend class.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace viza {

namespace {
// One bad component condemns the whole vector: (0, NaN, 3) is refused, not partly applied.
bool finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void Rigidbody::describe(TypeInfo<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass)
        .field("use_gravity", &Rigidbody::use_gravity)
        .field("is_kinematic", &Rigidbody::is_kinematic)
        .field("freeze_rotation_x", &Rigidbody::freeze_rotation_x)
        .field("freeze_rotation_y", &Rigidbody::freeze_rotation_y)
        .field("freeze_rotation_z", &Rigidbody::freeze_rotation_z)
        .field("drag", &Rigidbody::drag)
        .field("angular_drag", &Rigidbody::angular_drag);
}

void Rigidbody::on_enable() {
    live_ = true;
    // live_ is already true here, so a world that looks at this body during the call sees its new
    // state.
    PhysicsWorld::of(engine()).bodies_changed(game_object());
}

void Rigidbody::on_disable() {
    live_ = false;
    // Unlike on_enable, this allows for an engine that has no physics world.
    if (auto* world = engine().service<PhysicsWorld>()) {
        world->bodies_changed(game_object());
    }
}

void Rigidbody::set_velocity(Vec3 v) {
    if (!finite(v)) {
        engine().log().error("Rigidbody::set_velocity on \"" + object_path(game_object()) +
                             "\": non-finite velocity refused");
        return;
    }
    velocity_ = v;
    // The flag marks a request even when the value is unchanged, such as setting zero on a body
    // whose velocity_ is zero.
    velocity_set_ = true;
}

void Rigidbody::set_angular_velocity(Vec3 w) {
    if (!finite(w)) {
        engine().log().error("Rigidbody::set_angular_velocity on \"" + object_path(game_object()) +
                             "\": non-finite velocity refused");
        return;
    }
    angular_velocity_ = w;
    angular_velocity_set_ = true;
}

}  // namespace viza

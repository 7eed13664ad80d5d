#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"
#include "engine/math/math.h"

namespace viza {

class PhysicsWorld;
class Collider;

// Makes its object's first enabled solid (non-trigger) collider a rigid body. Other colliders on
// the object and on its descendants keep following their transforms on their own, and none of
// them ever touches the body or each other: a weapon held by the player never shoves her. Their
// triggers still report pairs with everything outside the hierarchy. A descendant with a rigid
// body of its own starts a hierarchy of its own. Without a solid collider the body does nothing.
//
// Dynamic (the default): moved by the physics step (gravity, contacts, velocity) and writes its
// pose back to the transform after each step; it is blocked by every solid collider and slides
// along them (see Collider::friction). Moving the transform from outside teleports the body.
// Kinematic: follows the transform like a plain collider and pushes dynamic bodies; its
// velocity is derived from its motion.
class Rigidbody : public Behaviour {
public:
    static void describe(TypeInfo<Rigidbody>& t);

    float mass = 1.0f;  // kg; 0, negative or non-finite counts as 1
    bool use_gravity = true;
    bool is_kinematic = false;
    bool freeze_rotation_x = false;
    bool freeze_rotation_y = false;
    bool freeze_rotation_z = false;
    float drag = 0.0f;           // linear damping, 0..1 of velocity lost per second
    float angular_drag = 0.05f;  // the same for rotation

    // m/s in world axes, as of the last physics step (or as last set).
    Vec3 velocity() const { return velocity_; }
    // Takes effect at the next physics step, replacing the body's whole velocity.
    void set_velocity(Vec3 v);
    // Radians per second about world axes.
    Vec3 angular_velocity() const { return angular_velocity_; }
    void set_angular_velocity(Vec3 w);
    // A force in newtons applied during the next physics step (dynamic bodies only).
    void add_force(Vec3 force) { force_ += force; }

protected:
    void on_enable() override;
    void on_disable() override;

private:
    friend class PhysicsWorld;
    Vec3 velocity_{0, 0, 0};
    Vec3 angular_velocity_{0, 0, 0};
    Vec3 force_{0, 0, 0};
    bool velocity_set_ = false;
    bool angular_velocity_set_ = false;
    bool live_ = false;          // between on_enable and on_disable
    Collider* shape_ = nullptr;  // the collider that is this body, while there is one
};

}  // namespace viza

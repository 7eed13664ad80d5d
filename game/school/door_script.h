#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class Collider;

// A plain door on the students' routes ("DoorScript"): it opens while a character tagged "NPC"
// stands in its volume and closes when one leaves. The player never opens it.
//
// The door's object carries an animation controller with the bool "Open" (the leaves' swing is
// animation data) and a trigger volume. Nobody is counted: the first "NPC" that leaves closes
// the door, and the next physics step in which another is still inside opens it again.
class DoorScript : public Behaviour {
protected:
    void start() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Ref<Animator> anim;
};

}  // namespace viza

#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace viza {

class Animator;
class Collider;

// A classroom door ("ClassRoomDoorScript"): open for anyone (the door's own
// leaves excepted). Every physics step in which any
// collider stays in the volume sets "Open"; any collider leaving clears it, even with another
// still inside (which opens it again at the next step).
class ClassRoomDoorScript : public Behaviour {
protected:
    void start() override;
    void on_trigger_stay(Collider& other) override;
    void on_trigger_exit(Collider& other) override;

private:
    Ref<Animator> anim;
};

}  // namespace viza

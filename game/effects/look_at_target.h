#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/type_registry.h"

namespace viza {

// Keeps its object facing `target` every late tick (after everything moved in the frame), for
// heads and signs that follow the player. With `level` it turns about the vertical only. No
// target, or a target at the object's own place, leaves the rotation as it is.
class LookAtTarget : public Behaviour {
public:
    static void describe(TypeInfo<LookAtTarget>& t);

    Ref<GameObject> target;
    bool level = false;

protected:
    void late_update() override;
};

}  // namespace viza
